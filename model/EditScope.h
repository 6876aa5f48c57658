#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

class Project;

/** One undoable edit of a project, held for the length of a scope.

    change() is called before each change of the session; the first call pushes the undo
    copy. When the scope ends it commits (modified, selection repaired, published, change
    message), and only if change() was called, so an edit that finds nothing to do leaves
    neither an undo step nor a change message:

        EditScope edit (*this);
        for (auto& clip : clips)
            if (wanted (clip))
            {
                edit.change();
                clip.muted = true;
            }

    Message thread. */
class EditScope
{
public:
    explicit EditScope (Project& project) noexcept : owner (project) {}
    ~EditScope();

    /** Call before changing the session; the first call pushes the undo copy. */
    void change();

    /** True once change() has been called. */
    bool hasChanged() const noexcept { return changed; }

private:
    Project& owner;
    bool changed = false;

    JUCE_DECLARE_NON_COPYABLE (EditScope)
};

} // namespace vesk
