/*
 * Swaps the type list behind a choice while keeping the shown list alive until its successor is in
 * place.
 */
#include "core/objects/SlotTypeChoice.h"

#include "platform/parameters/OneOfList.h"

void SlotTypeChoice::show(OneOfList& choice, std::unique_ptr<GenList> list,
                          const std::function<void(GenList&)>& select)
{
    const int locked = choice.isLocked();
    choice.lock(0);
    choice.clearSelectCB();
    select(*list);
    choice.lock(locked);
    // Comes after select, so the old list is not destroyed while the choice still shows it.
    release(choice);
    list_ = std::move(list);
}

void SlotTypeChoice::release(OneOfList& choice)
{
    if (!list_)
        return;
    if (choice.getList() == list_.get())
        choice.releaseList();
    list_.reset();
}
