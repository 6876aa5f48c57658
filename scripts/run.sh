#!/usr/bin/env bash
# Installs what is needed, builds, and starts Quillory with the given arguments.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" Quillory
exec "$root/build/Quillory" "$@"
