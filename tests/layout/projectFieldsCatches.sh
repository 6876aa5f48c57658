#!/usr/bin/env bash
# The project-field check on small trees written here: a clean one passes, and each write
# planted outside model/ fails with its own message. Argument: the check script.
set -euo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

plant() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/model" "$work/tree/ui/panel" "$work/tree/tests"
    cat >"$work/tree/model/SessionSettings.h" <<'H'
struct SessionSettings
{
    int tcFormat = 0;
    juce::int64 exportIn = -1, exportOut = -1;
};

struct Other
{
    int key = 0;
};
H
    cat >"$work/tree/model/Project.h" <<'H'
class Project : public SessionSettings
{
public:
    struct Nested
    {
        int inner = 0;
    };

    void setRange (juce::int64 start, juce::int64 end,
                   int firstTrack, int lastTrack);
    int addCycle (juce::int64 start, juce::int64 end, const juce::String& name);

    std::set<juce::int64> selectedClips;
    int currentTrack = -1;
    Session session;

private:
    int nextPointId = 1;
};
H
    # Reads, setters, other objects' fields of the same names and the tests' writes pass.
    cat >"$work/tree/ui/panel/Panel.cpp" <<'H'
void f (Project& project, Palette& p, Thing& other)
{
    const auto in = project.exportIn, out = project.exportOut;
    if (project.currentTrack == 3 || project.tcFormat != 1)
        project.setRange (in, out, 0, 1);
    other.currentTrack = 2;
    p.inner = 1;
    p.key = 4;
    p.name = "x";
    auto end = project.session.tracks.size();
    const auto& clips = project.selectedClips;
}
H
    printf 'void t (Project& p) { p.currentTrack = 5; }\n' >"$work/tree/tests/T.cpp"
}

source "$(dirname "${BASH_SOURCE[0]}")/expectOnTree.sh"

plant
expect pass ""

while IFS='|' read -r line message; do
    plant
    printf '%s\n' "$line" >>"$work/tree/ui/panel/Panel.cpp"
    expect fail "$message"
done <<'CASES'
void g (Project& project) { project.currentTrack = 4; }|ui/panel/Panel.cpp:13 writes the project field currentTrack outside model/
void g (Project* project) { project->exportIn = project->exportOut = -1; }|ui/panel/Panel.cpp:13 writes the project field exportIn outside model/
void g (Project& p) { p.tcFormat += 1; }|ui/panel/Panel.cpp:13 writes the project field tcFormat outside model/
void g (Project& p) { p.selectedClips.insert (7); }|ui/panel/Panel.cpp:13 writes the project field selectedClips outside model/
void g (Main& m) { m.getProject().session.tracks[0].name = "a"; }|ui/panel/Panel.cpp:13 writes the project field session outside model/
void g (Project& owner) { owner.nextPointId++; }|ui/panel/Panel.cpp:13 writes the project field nextPointId outside model/
void g (Project& project) { auto& in = project.exportIn; in = 3; }|ui/panel/Panel.cpp:13 writes the project field exportIn outside model/
CASES

plant   # an upward hook in the project
sed -i 's|^    int currentTrack = -1;|    int currentTrack = -1;\n    std::function<void (std::shared_ptr<const Session>)>\n        onPublished;|' \
    "$work/tree/model/Project.h"
expect fail "model/Project.h: a std::function member for a layer above to fill"

[ "$failures" -eq 0 ] && echo "the project-field check catches every planted write"
exit "$failures"
