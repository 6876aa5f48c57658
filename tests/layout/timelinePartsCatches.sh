#!/usr/bin/env bash
# The timeline parts' include check on small trees written here: a clean one passes, and a
# part that includes the view fails naming it. Argument: the check script.
set -euo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

plant() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/ui/timeline/layers" "$work/tree/ui/timeline/gestures" "$work/tree/ui/timeline/menus"
    printf '#include "ui/timeline/TimelineContext.h"\n' >"$work/tree/ui/timeline/TimelineView.h"
    printf '#include "ui/timeline/TimelineTypes.h"\n' >"$work/tree/ui/timeline/TimelineContext.h"
    # The view's own sources include it.
    printf '#include "ui/timeline/TimelineView.h"\n' >"$work/tree/ui/timeline/TimelineMouse.cpp"
    printf '#include "ui/timeline/TimelineContext.h"\n' >"$work/tree/ui/timeline/layers/Lane.cpp"
    printf '// not "ui/timeline/TimelineView.h"\n' >"$work/tree/ui/timeline/gestures/Drag.h"
}

source "$(dirname "${BASH_SOURCE[0]}")/expectOnTree.sh"

plant
expect pass ""

while IFS='|' read -r file message; do
    plant
    printf '#include "ui/timeline/TimelineView.h"\n' >>"$work/tree/ui/timeline/$file"
    expect fail "$message"
done <<'CASES'
layers/Lane.cpp|ui/timeline/layers/Lane.cpp includes the timeline view
gestures/Drag.h|ui/timeline/gestures/Drag.h includes the timeline view
menus/Menu.cpp|ui/timeline/menus/Menu.cpp includes the timeline view
TimelineContext.h|ui/timeline/TimelineContext.h includes the timeline view
TimelineHit.cpp|ui/timeline/TimelineHit.cpp includes the timeline view
CASES

[ "$failures" -eq 0 ] && echo "the timeline parts' include check catches every planted include"
exit "$failures"
