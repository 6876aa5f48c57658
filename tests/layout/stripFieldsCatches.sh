#!/usr/bin/env bash
# The strip-field check on small trees written here: a clean one passes, and each write
# planted in ui/ or engine/surface/ fails with its own message. Argument: the check script.
set -euo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

plant() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/model" "$work/tree/ui/panel" "$work/tree/engine/surface" "$work/tree/engine/other"
    cat >"$work/tree/model/TrackLive.h" <<'H'
struct StripView
{
    std::atomic<int> height { 96 };
};

struct TrackLive
{
    TrackLive();

    std::atomic<float> volumeDb { 0.0f };
    std::atomic<bool> mute { false }, solo { false };
    TrackEq eq;
    StripMeters meters;
    StripView view;

    void setChain (std::shared_ptr<InsertChain> newChain);
};
H
    # Reads, the door, other objects' fields of the same names and writes below the
    # interface pass.
    cat >"$work/tree/ui/panel/Panel.cpp" <<'H'
void f (Project& project, TrackLive& live, Thing& other)
{
    const auto db = live.volumeDb.load();
    if (live.mute.load() && track.live->solo.load() == false)
        StripControl (project).set (7, stripRow ("mute"), 0.0);
    other.volumeDb = 2.0f;
    other.mute.store (true);
    const auto& band = live.eq.bands[0];
    meter.setLevels (StripMeters::take (live.meters.peakL), 0.0f);
    bool same = live.volumeDb == 0.0f;
}
H
    printf 'void e (TrackLive& live) { live.volumeDb = 1.0f; }\n' >"$work/tree/engine/other/E.cpp"
}

source "$(dirname "${BASH_SOURCE[0]}")/expectOnTree.sh"

plant
expect pass ""

while IFS='|' read -r file line message; do
    plant
    printf '%s\n' "$line" >>"$work/tree/$file"
    expect fail "$message"
done <<'CASES'
ui/panel/Panel.cpp|void g (TrackLive* live) { live->volumeDb = -6.0f; }|ui/panel/Panel.cpp:12 writes the strip field volumeDb outside StripControl
ui/panel/Panel.cpp|void g (Track& track) { track.live->mute.store (true); }|ui/panel/Panel.cpp:12 writes the strip field mute outside StripControl
ui/panel/Panel.cpp|void g (Tracks& tracks) { tracks[0].live->view.height.store (48); }|ui/panel/Panel.cpp:12 writes the strip field view outside StripControl
ui/panel/Panel.cpp|void g (TrackLive& live) { live.eq.bands[1].gain = 0.0f; }|ui/panel/Panel.cpp:12 writes the strip field eq outside StripControl
ui/panel/Panel.cpp|void g (TrackLive& strip) { strip.solo = ! strip.solo.load(); }|ui/panel/Panel.cpp:12 writes the strip field solo outside StripControl
ui/panel/Panel.cpp|void g (TrackLive& live) { live.volumeDb.exchange (1.0f); }|ui/panel/Panel.cpp:12 writes the strip field volumeDb outside StripControl
ui/panel/Panel.cpp|void g (TrackLive& live) { live.view.height.fetch_add (1); }|ui/panel/Panel.cpp:12 writes the strip field view outside StripControl
ui/panel/Panel.cpp|void g (TrackLive& live) { live.view.height++; }|ui/panel/Panel.cpp:12 writes the strip field view outside StripControl
ui/panel/Panel.cpp|void g (TrackLive& live) { (live.eq.*field) = 1.0f; }|ui/panel/Panel.cpp:12 writes the strip field eq outside StripControl
ui/panel/Panel.cpp|void g (Tracks& t) { auto& trim = t[0].live->volumeDb; }|ui/panel/Panel.cpp:12 writes the strip field volumeDb outside StripControl
ui/panel/Panel.cpp|void g (TrackLive& live) { for (auto& band : live.eq.bands) band.on = true; }|ui/panel/Panel.cpp:12 writes the strip field eq outside StripControl
ui/panel/Panel.cpp|void g (TrackLive& live) { toggles (button, live.mute); }|ui/panel/Panel.cpp:12 writes the strip field mute outside StripControl
engine/surface/Surface.cpp|void g (TrackLive& strip) { strip.volumeDb = 0.0f; }|engine/surface/Surface.cpp:1 writes the strip field volumeDb outside StripControl
CASES

plant   # the fields are read from the strip's own header
rm "$work/tree/model/TrackLive.h"
expect fail "model/TrackLive.h is missing"

[ "$failures" -eq 0 ] && echo "the strip-field check catches every planted write"
exit "$failures"
