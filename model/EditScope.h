#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

class EditScope;

/** What an EditScope works on: the undo frame of a session's owner (the project). The
    project's parts end their edits through it, as the project's own methods do. */
class EditFrame
{
public:
    virtual ~EditFrame() = default;

    /** Pushes an undo copy of the session; inside an open EditScope, joins it. */
    virtual void pushUndo() = 0;

    /** Ends an edit: modified, selection repaired, published, change message. Inside an
        open EditScope, the scope commits at its end instead. */
    virtual void commit() = 0;

    /** Ends a mixer-only change: modified outside the quiet period after a load. */
    virtual void markModified() = 0;

    /** Ends a change of view flags: modified, change message, nothing published. */
    virtual void commitViewState() = 0;

    /** Drops selected clips that are gone and repairs the current track. */
    virtual void pruneSelection() = 0;

    /** Hands a copy of the session to the session's listener. */
    virtual void publish() = 0;

    /** A change message to the owner's listeners, nothing else. */
    virtual void announceChange() = 0;

protected:
    EditFrame() = default;

    /** The outermost open edit scope, which the others join. */
    EditScope* openEdit = nullptr;

private:
    friend class EditScope;

    /** Pushes the undo copy of the session as it is now. */
    virtual void pushUndoCopy() = 0;
};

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

    Scopes nest as juce::UndoManager's transactions do: a scope opened while another is
    open joins it, and so do pushUndo() and commit() called inside one, so that the
    outermost scope makes the whole action one undo step and commits once at its end.

    Message thread. */
class EditScope
{
public:
    explicit EditScope (EditFrame& frame) noexcept;
    ~EditScope();

    /** Call before changing the session; the first call pushes the undo copy. */
    void change();

    /** True once change() has been called. */
    bool hasChanged() const noexcept { return changed; }

private:
    friend class Project;

    /** Asks the outermost scope to commit at its end (a commit() inside it). */
    void commitAtEnd() noexcept { commitAsked = true; }

    EditFrame& owner;
    const bool outermost;
    bool changed = false, commitAsked = false;

    JUCE_DECLARE_NON_COPYABLE (EditScope)
};

} // namespace vesk
