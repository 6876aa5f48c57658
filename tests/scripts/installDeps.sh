#!/usr/bin/env bash
# Runs scripts/install-deps.sh with stand-ins for apt-get, dpkg-query, sudo, id and npm first
# on the PATH, as root and as a user, and checks what reaches apt-get and npm and where ONNX
# Runtime's library lands. The one argument is the real library as the install step placed
# it beside the program: the stand-in npm packs it (or another file) as the registry would.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
runtime="${1:?usage: installDeps.sh LIBONNXRUNTIME}"
if [ ! -f "$runtime" ]; then
    echo "FAIL: no ONNX Runtime library at $runtime (run scripts/install-deps.sh)"
    exit 1
fi
runtime="$(cd "$(dirname "$runtime")" && pwd)/$(basename "$runtime")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"

cat >"$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get frontend=${DEBIAN_FRONTEND:-} via=${VIA_SUDO:-direct} $*" >>"$FAKE_LOG"
exit "${FAKE_APT_STATUS:-0}"
STUB
# Lists the packages of $FAKE_INSTALLED, one a line: "name" is installed, "name provided,
# ..." also provides those, "-name" was removed with its configuration files left.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
while read -r pkg provides; do
    case "$pkg" in
        "") ;;
        -*) printf 'rc |%s|\n' "${pkg#-}" ;;
        *) printf 'ii |%s|%s\n' "$pkg" "$provides" ;;
    esac
done <"$FAKE_INSTALLED"
STUB
# npm pack: writes a tarball holding $FAKE_RUNTIME where the registry's package has the library.
cat >"$work/bin/npm" <<'STUB'
#!/usr/bin/env bash
scripts=run
dest=.
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
    [ "${args[i]}" = "--ignore-scripts" ] && scripts=none
    [ "${args[i]}" = "--pack-destination" ] && dest="${args[i + 1]}"
done
echo "npm $1 $2 scripts=$scripts" >>"$FAKE_LOG"
[ -n "${FAKE_NPM_STATUS:-}" ] && exit "$FAKE_NPM_STATUS"
tree="$(mktemp -d)"
mkdir -p "$tree/package/bin/napi-v6/linux/x64"
cp "$FAKE_RUNTIME" "$tree/package/bin/napi-v6/linux/x64/libonnxruntime.so.1"
echo '{"name":"onnxruntime-node","license":"MIT"}' >"$tree/package/package.json"
tar -czf "$dest/onnxruntime-node-1.23.2.tgz" -C "$tree" package
rm -rf "$tree"
echo "onnxruntime-node-1.23.2.tgz"
STUB
cat >"$work/bin/sudo" <<'STUB'
#!/usr/bin/env bash
echo "sudo $*" >>"$FAKE_LOG"
VIA_SUDO=sudo exec "$@"
STUB
cat >"$work/bin/id" <<'STUB'
#!/usr/bin/env bash
[ "${1:-}" = "-u" ] && { echo "$FAKE_UID"; exit 0; }
exec /usr/bin/id "$@"
STUB
chmod +x "$work/bin/"*

mapfile -t all < <(grep -v -E '^\s*(#|$)' "$root/scripts/packages.txt")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The build folder the script fills; the runtime is there unless a case takes it away.
build="$work/build"
place_runtime() {
    rm -rf "$build"
    mkdir -p "$build/tests"
    cp "$runtime" "$build/libonnxruntime.so.1"
    cp "$runtime" "$build/tests/libonnxruntime.so.1"
}

# run UID INSTALLED-PACKAGES... : runs the script, leaves its log in $work/log, returns its status
run() {
    local uid="$1"; shift
    printf '%s\n' "$@" >"$work/installed"
    : >"$work/log"
    env -u DEBIAN_FRONTEND FAKE_UID="$uid" FAKE_LOG="$work/log" FAKE_INSTALLED="$work/installed" \
        FAKE_RUNTIME="${FAKE_RUNTIME:-$runtime}" QUILLORY_BUILD_DIR="$build" PATH="$work/bin:$PATH" \
        bash "$root/scripts/install-deps.sh" >"$work/out" 2>&1
}

expect_log() {
    local name="$1"; shift
    local expected actual
    expected="$(printf '%s\n' "$@")"
    actual="$(cat "$work/log")"
    if [ "$expected" != "$actual" ]; then
        fail "$name"
        echo "  expected: $expected" | sed 's/^/  /'
        echo "  actual:   $actual" | sed 's/^/  /'
        sed 's/^/  output: /' "$work/out"
    fi
}

place_runtime

# As root: apt-get directly, no sudo, with the non-interactive front end for the install.
if run 0; then
    expect_log "root, nothing installed" \
        "apt-get frontend= via=direct update -qq" \
        "apt-get frontend=noninteractive via=direct install -y -qq --no-install-recommends ${all[*]}"
else
    fail "root, nothing installed: exit status $?"; cat "$work/out"
fi

# As a user: both calls through sudo, and the front end still reaches apt-get.
if run 1000 "${all[@]:1}"; then
    expect_log "user, one package missing" \
        "sudo apt-get update -qq" \
        "apt-get frontend= via=sudo update -qq" \
        "sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ${all[0]}" \
        "apt-get frontend=noninteractive via=sudo install -y -qq --no-install-recommends ${all[0]}"
else
    fail "user, one package missing: exit status $?"; cat "$work/out"
fi

# Everything present: nothing runs, as root or not.
for uid in 0 1000; do
    if run "$uid" "${all[@]}"; then
        expect_log "uid $uid, everything installed"
    else
        fail "uid $uid, everything installed: exit status $?"
    fi
done

# A package another one provides is there (npm inside another distribution's nodejs, which
# conflicts with Debian's npm); one removed with its configuration left is not.
without_npm=()
for pkg in "${all[@]}"; do [ "$pkg" = npm ] || without_npm+=("$pkg"); done
if run 0 "${without_npm[@]}" "nodejs nodejs-doc, npm"; then
    expect_log "npm provided by nodejs"
else
    fail "npm provided by nodejs: exit status $?"; cat "$work/out"
fi
if run 0 "${all[@]:1}" "-${all[0]}"; then
    expect_log "a removed package" \
        "apt-get frontend= via=direct update -qq" \
        "apt-get frontend=noninteractive via=direct install -y -qq --no-install-recommends ${all[0]}"
else
    fail "a removed package: exit status $?"; cat "$work/out"
fi

# A failing apt-get fails the script.
if FAKE_APT_STATUS=100 run 0; then
    fail "a failing apt-get is reported as success"
fi

# ONNX Runtime missing: npm pack runs no package scripts, the library lands beside the program
# and the tests, and nothing else is left in the build folder.
rm -rf "$build"
if run 0 "${all[@]}"; then
    expect_log "runtime missing" "npm pack onnxruntime-node@1.23.2 scripts=none"
    for lib in "$build/libonnxruntime.so.1" "$build/tests/libonnxruntime.so.1"; do
        cmp -s "$runtime" "$lib" || fail "runtime missing: $lib is not the library"
    done
    leftovers="$(find "$build" -type f ! -name libonnxruntime.so.1)"
    [ -z "$leftovers" ] || fail "runtime missing: left behind: $leftovers"
else
    fail "runtime missing: exit status $?"; cat "$work/out"
fi

# Everything there: nothing runs; the tests' copy alone missing comes back without npm.
if run 0 "${all[@]}"; then expect_log "runtime there"; else fail "runtime there: exit status $?"; fi
rm "$build/tests/libonnxruntime.so.1"
if run 1000 "${all[@]}"; then
    expect_log "the tests' copy missing"
    cmp -s "$runtime" "$build/tests/libonnxruntime.so.1" || fail "the tests' copy missing: not restored"
else
    fail "the tests' copy missing: exit status $?"
fi

# A library with another digest (a damaged copy, or not the package pinned) is never placed;
# nor is anything when npm fails.
nothing_placed() {
    if [ -e "$build/libonnxruntime.so.1" ] || [ -e "$build/tests/libonnxruntime.so.1" ]; then
        fail "$1: a library was placed"
    fi
}
echo "not the runtime" >"$work/other.so"
rm -rf "$build"
if FAKE_RUNTIME="$work/other.so" run 0 "${all[@]}"; then fail "another digest: reported as success"; fi
nothing_placed "another digest"
rm -rf "$build"
if FAKE_NPM_STATUS=1 run 0 "${all[@]}"; then fail "npm fails: reported as success"; fi
nothing_placed "npm fails"

if [ "$failures" -eq 0 ]; then
    echo "install-deps: all cases passed"
fi
exit $((failures > 0))
