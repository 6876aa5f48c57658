#!/usr/bin/env bash
# The hook check on small trees written here: a clean one passes, and each std::function
# member planted in the project, its context or a part fails with its own message.
# Argument: the check script.
set -euo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

plant() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/model"
    cat >"$work/tree/model/Project.h" <<'H'
class ProjectFiles;

class Project : public EditFrame
{
public:
    struct LoadResult
    {
        std::function<void (juce::String)> onDone;
    };

    void loadSession (const juce::File& file, std::function<void (juce::String)> onDone);
    std::function<void()> makeTask() const;

private:
    ProjectContext context;
};
H
    cat >"$work/tree/model/ProjectContext.h" <<'H'
class ProjectContext
{
public:
    void runAsync (JobLauncher::Work work,
                   std::function<void()> done);

    Session session;
};
H
    cat >"$work/tree/model/ProjectParts.h" <<'H'
class ProjectParts
{
public:
    void importFiles (juce::Array<juce::File> files, std::function<void (juce::StringArray)> done);

private:
    ProjectContext& context;
};
H
}

source "$(dirname "${BASH_SOURCE[0]}")/expectOnTree.sh"

plant
expect pass ""

while IFS='|' read -r file anchor line message; do
    plant
    sed -i "s|^$anchor\$|$anchor\n$line|" "$work/tree/model/$file"
    expect fail "$message"
done <<'CASES'
Project.h|    ProjectContext context;|    std::function<void (std::shared_ptr<const Session>)> onPublished;|model/Project.h: Project holds a std::function member
ProjectContext.h|    Session session;|    std::function<double()>\n        transportPosition;|model/ProjectContext.h: ProjectContext holds a std::function member
ProjectParts.h|    ProjectContext\& context;|    mutable std::function<bool (int)> askUser;|model/ProjectParts.h: ProjectParts holds a std::function member
CASES

[ "$failures" -eq 0 ] && echo "the hook check catches every planted member"
exit "$failures"
