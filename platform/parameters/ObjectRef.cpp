/*
 * Links references into a doubly linked list headed at the target's refs_, so one can be unlinked
 * without a search.
 */
#include "platform/parameters/ObjectRef.h"

#include "platform/parameters/Parameter.h"

void ObjectRefBase::attach(Parameter* target, void* typed)
{
    if (target == target_)
        return;
    detach();
    // The old link is already gone here, so a null or deleting target leaves the reference empty.
    if (!target || target->isDeleting())
        return;
    target_ = target;
    typed_ = typed;
    next_ = target->refs_;
    if (next_)
        next_->prev_ = this;
    target->refs_ = this;
}

void ObjectRefBase::detach()
{
    if (!target_)
        return;
    if (prev_)
        prev_->next_ = next_;
    else
        target_->refs_ = next_;
    if (next_)
        next_->prev_ = prev_;
    prev_ = next_ = nullptr;
    target_ = nullptr;
    typed_ = nullptr;
}

void ObjectRefBase::targetGone()
{
    // Unlinking comes first, so that a new target attached by the handler is not cleared
    // afterwards.
    detach();
    if (gone_) {
        // The handler may be replaced or the holder reset while it runs.
        const GoneHandler handler = gone_;
        handler();
    }
}
