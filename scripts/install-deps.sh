#!/usr/bin/env bash
# Installs what the build, the program and the tests need: the Debian packages listed in
# scripts/packages.txt that are missing (as root directly, through sudo otherwise), then
# ONNX Runtime's library for the stem separation beside the program and the test binaries
# of the build folder (./build, or QUILLORY_BUILD_DIR as scripts/build.sh reads it).
# Anything already in place is left alone, so a second run does nothing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"

install_packages() {
    local wanted missing present pkg
    mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$here/packages.txt")

    # Installed packages and what they provide: npm, for one, may come inside another
    # distribution's nodejs package, which then conflicts with Debian's npm.
    present="$(dpkg-query -W -f='${db:Status-Abbrev}|${Package}|${Provides}\n' 2>/dev/null |
        awk -F'|' '$1 ~ /^ii/ { print $2; n = split($3, p, ","); for (i = 1; i <= n; i++) { sub(/^ +/, "", p[i]); sub(/ .*/, "", p[i]); if (p[i] != "") print p[i] } }')" || true

    missing=()
    for pkg in "${wanted[@]}"; do
        if ! grep -qxF -- "$pkg" <<<"$present"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    # As root there is no prefix; otherwise sudo, which keeps the environment set here
    # only when asked, so it goes through env.
    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        as_root=(sudo)
    fi

    echo "Installing: ${missing[*]}"
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# ONNX Runtime 1.23.2: the Linux x64 library of npm's onnxruntime-node package, fetched with
# `npm pack` (which runs none of the package's scripts) and kept only with this digest.
ort_package="onnxruntime-node@1.23.2"
ort_member="package/bin/napi-v6/linux/x64/libonnxruntime.so.1"
ort_sha256="733854c3d7ce45256cc1c22cd4a30373247e1f7b7de8f40beab24211ef8e2a76"

is_runtime() {
    [ -f "$1" ] && [ "$(sha256sum "$1" | cut -d ' ' -f 1)" = "$ort_sha256" ]
}

install_runtime() {
    local build="${QUILLORY_BUILD_DIR:-build}"
    case "$build" in /*) ;; *) build="$root/$build" ;; esac
    local lib="$build/libonnxruntime.so.1" tests_lib="$build/tests/libonnxruntime.so.1"

    if ! is_runtime "$lib"; then
        local work
        work="$(mktemp -d)"
        # shellcheck disable=SC2064 # the folder is known now
        trap "rm -rf '$work'" EXIT
        echo "Fetching ONNX Runtime ($ort_package) with npm"
        (cd "$work" && npm pack "$ort_package" --ignore-scripts --silent --pack-destination "$work" >/dev/null)
        local tarballs=("$work"/*.tgz)
        tar -xzf "${tarballs[0]}" -C "$work" "$ort_member"
        if ! is_runtime "$work/$ort_member"; then
            echo "The ONNX Runtime library of $ort_package does not have the expected SHA-256 digest" >&2
            return 1
        fi
        mkdir -p "$build"
        cp "$work/$ort_member" "$lib.part"
        mv -f "$lib.part" "$lib"
        rm -rf "$work"
    fi

    if ! cmp -s "$lib" "$tests_lib"; then
        mkdir -p "$build/tests"
        ln -f "$lib" "$tests_lib.part" 2>/dev/null || cp "$lib" "$tests_lib.part"
        mv -f "$tests_lib.part" "$tests_lib"
    fi
}

install_packages
install_runtime
