#!/usr/bin/env bash
# Runs scripts/install-deps.sh with stand-ins for apt-get, dpkg-query, sudo and id first on
# the PATH, as root and as a user, and checks what reaches apt-get.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"

cat >"$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get frontend=${DEBIAN_FRONTEND:-} via=${VIA_SUDO:-direct} $*" >>"$FAKE_LOG"
exit "${FAKE_APT_STATUS:-0}"
STUB
cat >"$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
pkg="${!#}"
if grep -qx "$pkg" "$FAKE_INSTALLED"; then printf 'install ok installed'; exit 0; fi
echo "dpkg-query: no packages found matching $pkg" >&2
exit 1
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

# run UID INSTALLED-PACKAGES... : runs the script, leaves its log in $work/log, returns its status
run() {
    local uid="$1"; shift
    printf '%s\n' "$@" >"$work/installed"
    : >"$work/log"
    env -u DEBIAN_FRONTEND FAKE_UID="$uid" FAKE_LOG="$work/log" FAKE_INSTALLED="$work/installed" PATH="$work/bin:$PATH" \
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

# A failing apt-get fails the script.
if FAKE_APT_STATUS=100 run 0; then
    fail "a failing apt-get is reported as success"
fi

if [ "$failures" -eq 0 ]; then
    echo "install-deps: all cases passed"
fi
exit $((failures > 0))
