#pragma once
// The record of a window's embedded choice: the choice is written whole (its
// selection), and after reading it is bound to its System list again at the index
// read, the first entry when that index is no longer in the list.

#include "platform/parameters/GenList.h"
#include "platform/parameters/OneOfList.h"
#include "platform/winkit/VArchiver.h"

namespace ChoiceRecord {

inline void put(VArchiver& a, OneOfList& choice) { a.putObject(&choice); }

inline bool get(VArchiver& a, OneOfList& choice)
{
    a.getObject(&choice);
    return a.ok();
}

inline void rebind(OneOfList& choice, GenList* list)
{
    int index = choice.getSelectedIndex();
    if (!list)
        return;
    if (index < 0 || index >= list->getCount())
        index = 0;
    choice.setList(list, index);
}

} // namespace ChoiceRecord
