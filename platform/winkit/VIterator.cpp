/*
 * Rechecks the count before each step, so objects appended later are still reached.
 */
#include "platform/winkit/VIterator.h"

#include "platform/winkit/VOrdCollect.h"

VObject* VIterator::next()
{
    if (index_ >= collection_->count())
        return nullptr;
    return collection_->at(index_++);
}
