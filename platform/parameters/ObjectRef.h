#pragma once
// ObjectRef<T>: how one object names another that it does not own (a channel its
// current, pod and auto-tuning modes; a mode its feedback and command source; a detector
// its signal and actions; a meter, pane line, scope channel or readout its signal).
//
// The named object keeps a list of the references to it. When it goes (deleted,
// replaced in its slot, reset after a load, released with its configuration), every
// reference to it is cleared before any of its memory is freed, and each holder that
// asked is told (`onGone`). A reference can never be pointed at an object that is
// already going: it stays empty instead. So a holder reads either a live object or
// nothing, never freed memory.
//
// An object's owner is not named through a reference: the owner's references are
// cleared as it starts to go, before it deletes what it owns, and what it owns may need
// it to the end (a detector its input, to take its events off the controller). Such a
// member stays a plain pointer marked "// owner", as an owned one is marked "// owned".
//
// A reference reads like a pointer (`ref->x`, `if (ref)`, `ref == other`); it is set
// by assignment. Copies name the same object without the original's handler.

#include <functional>
#include <utility>

class Parameter;

class ObjectRefBase
{
public:
    using GoneHandler = std::function<void()>;

    // The holder's reaction when the named object goes: called after the reference is
    // cleared, while the object is still whole in memory. It may point the reference
    // at another object (one not going).
    void onGone(GoneHandler handler) { gone_ = std::move(handler); }

protected:
    ObjectRefBase() = default;
    ObjectRefBase(const ObjectRefBase& other) { attach(other.target_, other.typed_); }
    ObjectRefBase& operator=(const ObjectRefBase& other)
    {
        if (this != &other)
            attach(other.target_, other.typed_);
        return *this;
    }
    ~ObjectRefBase() { detach(); }

    // Names `target` (seen as `typed` by the holder), or nothing. A target that is
    // already going is not named.
    void attach(Parameter* target, void* typed);
    void detach();

    Parameter* target_ = nullptr;
    void* typed_ = nullptr;

private:
    friend class Parameter;
    // Called by the named object as it goes.
    void targetGone();

    ObjectRefBase* prev_ = nullptr;
    ObjectRefBase* next_ = nullptr;
    GoneHandler gone_;
};

template <class T> class ObjectRef : public ObjectRefBase
{
public:
    ObjectRef() = default;
    ObjectRef(std::nullptr_t) {}
    ObjectRef(T* object) { set(object); }
    ObjectRef(const ObjectRef&) = default;
    ObjectRef& operator=(const ObjectRef&) = default;
    ObjectRef& operator=(T* object)
    {
        set(object);
        return *this;
    }
    ObjectRef& operator=(std::nullptr_t)
    {
        detach();
        return *this;
    }

    T* get() const { return static_cast<T*>(typed_); }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return typed_ != nullptr; }

private:
    void set(T* object)
    {
        if (object)
            attach(object, const_cast<void*>(static_cast<const void*>(object)));
        else
            detach();
    }
};
