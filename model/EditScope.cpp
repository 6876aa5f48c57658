#include "model/EditScope.h"

#include "model/Project.h"

namespace vesk
{

EditScope::~EditScope()
{
    if (changed)
        owner.commit();
}

void EditScope::change()
{
    if (changed)
        return;

    owner.pushUndo();
    changed = true;
}

} // namespace vesk
