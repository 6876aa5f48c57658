#!/usr/bin/env bash
# Fails when a part of the timeline below its view (the layers, gestures and menus, the
# context and its types, the geometry and the hit tests) includes the view's header: they
# reach the view through its context, so that the view may include them. Argument: the root.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
cd "$root/ui/timeline"

[ -f TimelineView.h ] && [ -f TimelineContext.h ] || { echo "ui/timeline/TimelineView.h or TimelineContext.h is missing"; exit 1; }

failures=0
while IFS= read -r f; do
    if grep -nE '^\s*#\s*include\s*"ui/timeline/TimelineView\.h"' "$f" >/dev/null; then
        echo "ui/timeline/${f#./} includes the timeline view; it takes a TimelineContext"
        failures=$((failures + 1))
    fi
done < <(find layers gestures menus -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort;
         ls TimelineContext.* TimelineTypes.h TimelineGeometry.cpp TimelineHit.cpp 2>/dev/null)
exit $((failures > 0))
