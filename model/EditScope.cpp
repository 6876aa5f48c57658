#include "model/EditScope.h"

#include "model/Project.h"

namespace vesk
{

EditScope::EditScope (Project& project) noexcept
    : owner (project), outermost (project.openEdit == nullptr)
{
    if (outermost)
        owner.openEdit = this;
}

EditScope::~EditScope()
{
    if (! outermost)
        return;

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
