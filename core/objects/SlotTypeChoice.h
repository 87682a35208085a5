#pragma once
// SlotTypeChoice: the list of type names that a slot holder's type choice offers,
// owned by the holder. Filling the choice is not a pick of the operator's: the
// choice's select callback is cleared and its lock lifted while the list goes in
// (the holder connects its callback again when it is ready).

#include "platform/parameters/GenList.h"

#include <functional>
#include <memory>

class OneOfList;

class SlotTypeChoice
{
public:
    // Puts `list` into `choice` through `select` (the holder's `setList` call, which
    // chooses the entry it keeps), then releases the list shown before.
    void show(OneOfList& choice, std::unique_ptr<GenList> list, const std::function<void(GenList&)>& select);
    // Takes the owned list out of `choice` (while it still shows it) and releases it.
    void release(OneOfList& choice);
    GenList* get() const { return list_.get(); }

private:
    std::unique_ptr<GenList> list_;
};
