/*
 * Joins nested edits of one frame into a single undo step: the first scope registers itself in
 * openEdit, and inner ones forward their changes to it.
 */
#include "model/EditScope.h"

namespace vesk
{

EditScope::EditScope (EditFrame& frame) noexcept
    : owner (frame), outermost (frame.openEdit == nullptr)
{
    if (outermost)
        owner.openEdit = this;
}

EditScope::~EditScope()
{
    if (! outermost)
        return;

    // Cleared before commit(), which would otherwise defer to this ending scope.
    owner.openEdit = nullptr;
    if (changed || commitAsked)
        owner.commit();
}

void EditScope::change()
{
    if (! outermost)
    {
        owner.openEdit->change();
        changed = true;
        return;
    }

    if (changed)
        return;

    owner.pushUndoCopy();
    changed = true;
}

} // namespace vesk
