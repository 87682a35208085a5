#pragma once
// A list of callbacks called together: CallbackList<Args...> holds CallbackOf<int, Args...>
// copies, e.g. CallbackList<Parameter&, MStatus*> for setup changes or CallbackList<int>
// for a controller event id. The results of the callbacks are ignored.
//
// Adding: an equal callback (same object and member) already in the list is
// returned and nothing changes; otherwise a copy is appended and returned. When the list
// refuses the copy, "Failed to add callback to OrdCollect." (status number 1, severity 4)
// goes to the operator; the list is marked changed all the same.
//
// Firing: a firing that starts inside another firing of the same list first
// clears every called mark; the nesting count goes up; unless the list is off, the walk
// calls every callback not marked called and marks it, and starts again from the first
// callback when the list changed during a call (so a callback added by a callback is
// called in the same firing, and none already called is called twice); the marks are
// cleared after the walk. A running callback is not entered again (Callback).
//
// Removing during a firing is safe: the removed copy is set aside and freed when the
// outermost firing ends; removing marks the list changed, so the walk restarts and the
// called marks skip what was already called. Destroying a list while it fires is not
// allowed.
//
// The changed mark is a change count that
// each walk compares with the count it saw, instead of a flag that every walk clears at
// its start. With the flag, a nested firing clears the mark set by a removal in the
// outer call, and the outer walk then runs on with a stale count past the list's end.
//
// Cheap: an empty list is three words and a few flags; firing one costs two branches.
// A long list (every named object joins the system's state lists) finds an equal
// callback through an index by object, so adding and removing stay cheap however
// many callbacks it holds.

#include "platform/parameters/Callback.h"

#include <cstddef>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

class CallbackListBase
{
public:
    // Makes the next add on any list refuse its copy, as when memory runs out (tests).
    static void refuseNextAddForTesting() { refuseNext_ = true; }

protected:
    // Tells the operator "Failed to add callback to OrdCollect." (status number 1).
    static void reportRefusedAdd();
    static bool takeRefusal()
    {
        bool r = refuseNext_;
        refuseNext_ = false;
        return r;
    }

private:
    static inline bool refuseNext_ = false;
};

template <class... Args> class CallbackList : public CallbackListBase
{
public:
    using Entry = CallbackOf<int, Args...>;

    CallbackList() = default;
    CallbackList(const CallbackList&) = delete;
    CallbackList& operator=(const CallbackList&) = delete;
    ~CallbackList() = default;

    // Adds a copy of `callback` (see above) and returns the callback now in the list.
    Entry* add(const Entry& callback)
    {
        if (Entry* found = find(callback))
            return found;
        Entry* copy = nullptr;
        bool refused = takeRefusal();
        std::unique_ptr<Entry> made(new (std::nothrow) Entry(callback));
        copy = made.get();
        if (!refused && made) {
            try {
                items_.push_back(std::move(made));
                indexAdded(copy);
            } catch (const std::bad_alloc&) {
                refused = true;
                if (!items_.empty() && items_.back().get() == copy)
                    made = std::move(items_.back()), items_.pop_back();
                dropIndex();
            }
        } else {
            refused = true;
        }
        if (refused) {
            if (made)
                extra().refused.push_back(std::move(made)); // kept alive: it is returned
            reportRefusedAdd();
        }
        ++changes_;
        return copy;
    }
    // The same for a callback given by its base: refused (none) when its signature is
    // not this list's.
    Entry* add(const Callback& callback)
    {
        if (callback.signature() != Entry::signatureTag())
            return nullptr;
        return add(static_cast<const Entry&>(callback));
    }
    template <class Obj, class MemPtr> Entry* add(Obj* object, MemPtr member)
    {
        return add(Entry(object, member));
    }

    // Removes the callback equal to `callback`; 1 when one was removed.
    int disconnect(const Callback& callback)
    {
        if (Entry* found = indexed() ? find(callback) : nullptr) {
            for (std::size_t i = items_.size(); i-- > 0;)
                if (items_[i].get() == found) {
                    removeAt(i);
                    return 1;
                }
        }
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (items_[i]->isEqual(callback)) {
                removeAt(i);
                return 1;
            }
        }
        return 0;
    }
    template <class Obj, class MemPtr> int disconnect(Obj* object, MemPtr member)
    {
        return disconnect(Entry(object, member));
    }

    // Removes every callback.
    void removeAll()
    {
        while (!items_.empty())
            removeAt(items_.size() - 1);
    }

    // The callback equal to `callback`, or none.
    Entry* find(const Callback& callback) const
    {
        if (indexed()) {
            auto [first, last] = extra_->byObject.equal_range(callback.getObject());
            for (; first != last; ++first)
                if (first->second->isEqual(callback))
                    return first->second;
            return nullptr;
        }
        for (const auto& item : items_)
            if (item->isEqual(callback))
                return item.get();
        return nullptr;
    }
    int includes(const Callback& callback) const { return find(callback) ? 1 : 0; }

    // Calls the callbacks (see above).
    void fire(Args... args)
    {
        if (items_.empty() && nesting_ == 0)
            return;
        if (nesting_ > 0)
            clearSetCalled();
        ++nesting_;
        if (!off_) {
            // The changed mark is a change count: a nested firing must not hide from this
            // walk that the list changed under it.
            unsigned seen = changes_;
            std::size_t count = items_.size();
            for (std::size_t i = 0; i < count && i < items_.size();) {
                Entry* cb = items_[i].get();
                if (!cb->isSetCalled()) {
                    cb->invoke(args...);
                    cb->setCalled(1); // cb stays alive even when removed meanwhile (set aside)
                }
                ++i;
                if (changes_ != seen) {
                    seen = changes_;
                    count = items_.size();
                    i = 0;
                }
            }
            clearSetCalled();
        }
        if (nesting_ == 1 && extra_ && !extra_->aside.empty())
            extra_->aside.clear();
        --nesting_;
    }
    void operator()(Args... args) { fire(args...); }

    // Clears every callback's called mark.
    void clearSetCalled()
    {
        for (auto& item : items_)
            item->setCalled(0);
    }

    // 0 switches the whole list off: firing then calls nothing.
    void callbackOn(int on) { off_ = (on == 0); }
    int isOn() const { return off_ ? 0 : 1; }

    int getCount() const { return static_cast<int>(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    Entry* at(int index) const
    {
        return index >= 0 && index < getCount() ? items_[static_cast<std::size_t>(index)].get() : nullptr;
    }
    int isFiring() const { return nesting_ > 0 ? 1 : 0; }

private:
    // A list this long finds its callbacks through the index by object.
    static constexpr std::size_t kIndexFrom = 32;

    struct Extra
    {
        std::vector<std::unique_ptr<Entry>> aside;   // removed while firing
        std::vector<std::unique_ptr<Entry>> refused; // copies the list refused
        std::unordered_multimap<const void*, Entry*> byObject; // the items by object
        bool indexed = false;
    };
    bool indexed() const { return extra_ && extra_->indexed; }
    // An item was appended: entered in the index, which is made once the list is long.
    void indexAdded(Entry* entry)
    {
        if (indexed()) {
            extra_->byObject.emplace(entry->getObject(), entry);
        } else if (items_.size() >= kIndexFrom) {
            Extra& e = extra();
            e.byObject.reserve(items_.size() * 2);
            for (const auto& item : items_)
                e.byObject.emplace(item->getObject(), item.get());
            e.indexed = true;
        }
    }
    void dropIndex()
    {
        if (extra_) {
            extra_->byObject.clear();
            extra_->indexed = false;
        }
    }
    Extra& extra()
    {
        if (!extra_)
            extra_ = std::make_unique<Extra>();
        return *extra_;
    }
    void removeAt(std::size_t i)
    {
        if (indexed()) {
            auto [first, last] = extra_->byObject.equal_range(items_[i]->getObject());
            for (; first != last; ++first)
                if (first->second == items_[i].get()) {
                    extra_->byObject.erase(first);
                    break;
                }
        }
        std::unique_ptr<Entry> removed = std::move(items_[i]);
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
        if (nesting_ > 0)
            extra().aside.push_back(std::move(removed));
        ++changes_;
    }

    std::vector<std::unique_ptr<Entry>> items_;
    std::unique_ptr<Extra> extra_;
    int nesting_ = 0;
    unsigned changes_ = 0;
    bool off_ = false;
};
