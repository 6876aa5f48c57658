#!/usr/bin/env bash
# The check that the development notes name every layout and docs test, on small trees
# written here: a complete one passes, and each gap planted in it fails with its own
# message. Argument: the check script.
set -euo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Two layout tests (one over two lines), a docs test and another test, the first three described.
plant() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/tests" "$work/tree/docs"
    cat >"$work/tree/tests/CMakeLists.txt" <<'CM'
add_test(NAME layout.oneWay COMMAND bash one.sh)
add_test(NAME layout.oneWayCatches
    COMMAND bash catches.sh one.sh)
add_test(NAME docs.wordsDocumented COMMAND bash words.sh)
add_test(NAME app.runs COMMAND Quillory)
CM
    cat >"$work/tree/docs/development.md" <<'MD'
# Development

## Layout

The test `layout.oneWay` reads this table.

## Layout and document tests

- `layout.oneWay`: includes point one way (`layout.oneWayCatches`).
- `docs.wordsDocumented`: every word is described.

## Benchmarks
MD
}

source "$(dirname "${BASH_SOURCE[0]}")/../layout/expectOnTree.sh"

plant
expect pass ""

plant   # a registered test the section leaves out
sed -i 's/ (`layout.oneWayCatches`)//' "$work/tree/docs/development.md"
expect fail "the test layout.oneWayCatches is not described"

plant   # a test named only outside its section
sed -i '/^- `layout.oneWay`/d' "$work/tree/docs/development.md"
expect fail "the test layout.oneWay is not described"

plant   # a name left behind by a test that was renamed
sed -i 's/NAME docs.wordsDocumented/NAME docs.wordsListed/' "$work/tree/tests/CMakeLists.txt"
expect fail "names the test docs.wordsDocumented, which tests/CMakeLists.txt does not register"

plant   # a document without the section
sed -i 's/^## Layout and document tests$/## Other tests/' "$work/tree/docs/development.md"
expect fail "no section \"## Layout and document tests\""

[ "$failures" -eq 0 ] && echo "the check of the tests' descriptions catches every planted gap"
exit "$failures"
