# Sourced by the layout checks' own tests: expect pass|fail TEXT runs the check "$check" on
# the tree planted in "$work/tree" and counts in "failures" each outcome not as expected (a
# failing run must say TEXT).
failures=0
expect() {
    local want="$1" text="$2" out rc=0
    out="$(bash "$check" "$work/tree" 2>&1)" || rc=$?
    if [ "$want" = pass ] && [ "$rc" -ne 0 ]; then
        echo "FAIL: a clean tree failed: $out"; failures=$((failures + 1))
    elif [ "$want" = fail ] && { [ "$rc" -eq 0 ] || ! grep -qF -- "$text" <<<"$out"; }; then
        echo "FAIL: expected \"$text\", got (exit $rc): $out"; failures=$((failures + 1))
    fi
}
