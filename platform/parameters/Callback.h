#pragma once
// Member-function callbacks of the parameter library.
//
// A `Callback` names one member function of one object. It is type-safe where it is
// made (the member must be callable with the callback's arguments, after the
// adaptations below) and stored type-erased, so that lists of callbacks and the
// equality test need no knowledge of the target class.
//
//   CallbackOf<R, Args...>      a callback called with (Args...) giving R
//   Callback1Ptr<R, A1>         = CallbackOf<R, A1>          e.g. event ids: int(int)
//   Callback2Ptr<R, A1, A2>     = CallbackOf<R, A1, A2>      e.g. int(Parameter&, MStatus*)
//
//   Callback2Ptr<int, Parameter&, MStatus*> cb(this, &MyModel::rangeChangedCB);
//
// Adaptations from the call's arguments to the member's parameters, decided at compile
// time: any implicit conversion (int -> long, Derived& -> Base&, adding const); a
// reference to a pointer (X& -> X*) and back (X* -> X&; a null pointer is a failed
// adaptation); and a downcast between polymorphic classes (Parameter& -> KRMSysObject*,
// checked with dynamic_cast). When an adaptation fails the member is not called and
// the invocation gives R{} (0), as it does for a missing object or member.
//
// Flags: called mark (used by `CallbackList` while it fires), running
// (set while the member runs: a running callback is not entered again), off
// (`callbackOn(0)` sets it, `callbackOn(1)` clears it). Equality: the same object and
// the same member.

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace cvcallback {

// One address per type: identifies member types and call signatures.
template <class T> struct TypeTag
{
    static constexpr char id = 0;
};

template <class M> struct MemberTraits;
#define CV_MEMBER_TRAITS(QUALS)                                                                              \
    template <class R, class C, class... A> struct MemberTraits<R (C::*)(A...) QUALS>                        \
    {                                                                                                        \
        using Class = C;                                                                                     \
        using Result = R;                                                                                    \
        using Signature = R(A...);                                                                           \
    };
CV_MEMBER_TRAITS()
CV_MEMBER_TRAITS(const)
CV_MEMBER_TRAITS(noexcept)
CV_MEMBER_TRAITS(const noexcept)
#undef CV_MEMBER_TRAITS

// The member's parameter after adaptation: a pointer to the referent for reference
// parameters, the value itself otherwise.
template <class To> struct Adapted
{
    std::optional<To> value;
    To get() { return std::move(*value); }
    void set(To v) { value.emplace(std::move(v)); }
};
template <class To> struct Adapted<To&>
{
    To* ptr = nullptr;
    To& get() { return *ptr; }
    void set(To& v) { ptr = &v; }
};

template <class T> constexpr bool isPolymorphicClass = (std::is_class_v<T> && std::is_polymorphic_v<T>);

// Converts one call argument to the member's parameter type; false when it cannot.
template <class To, class From> bool adapt(From&& from, Adapted<To>& out)
{
    using F = std::remove_reference_t<From>;
    if constexpr (std::is_convertible_v<From&&, To>) {
        out.set(static_cast<To>(std::forward<From>(from)));
        return true;
    } else if constexpr (std::is_pointer_v<To> && !std::is_pointer_v<F>) {
        // X& -> X* (or a base's pointer), or a checked downcast.
        using U = std::remove_pointer_t<To>;
        if constexpr (std::is_convertible_v<F*, To>) {
            out.set(&from);
            return true;
        } else {
            static_assert(isPolymorphicClass<F> && isPolymorphicClass<std::remove_cv_t<U>>,
                          "callback: the member's parameter cannot take this argument");
            U* p = dynamic_cast<U*>(&from);
            if (!p)
                return false;
            out.set(p);
            return true;
        }
    } else if constexpr (std::is_pointer_v<F> && !std::is_pointer_v<std::remove_reference_t<To>>) {
        // X* -> X& or X (a null pointer fails).
        if (!from)
            return false;
        return adapt<To>(*from, out);
    } else if constexpr (std::is_pointer_v<F> && std::is_pointer_v<To>) {
        // Base* -> Derived*, checked; a null pointer stays null.
        using U = std::remove_pointer_t<To>;
        using V = std::remove_pointer_t<F>;
        static_assert(isPolymorphicClass<V> && isPolymorphicClass<std::remove_cv_t<U>>,
                      "callback: the member's parameter cannot take this argument");
        if (!from) {
            out.set(nullptr);
            return true;
        }
        U* p = dynamic_cast<U*>(from);
        if (!p)
            return false;
        out.set(p);
        return true;
    } else {
        // Base& -> Derived&, checked.
        using U = std::remove_reference_t<To>;
        static_assert(std::is_lvalue_reference_v<To> && isPolymorphicClass<F> &&
                          isPolymorphicClass<std::remove_cv_t<U>>,
                      "callback: the member's parameter cannot take this argument");
        U* p = dynamic_cast<U*>(&from);
        if (!p)
            return false;
        out.set(*p);
        return true;
    }
}

template <class R> R noResult()
{
    if constexpr (!std::is_void_v<R>)
        return R{};
}

template <class R, class MemPtr, class MemSig, class CallSig> struct Thunk;
template <class R, class MemPtr, class MR, class... MArgs, class... Args>
struct Thunk<R, MemPtr, MR(MArgs...), R(Args...)>
{
    static_assert(sizeof...(MArgs) == sizeof...(Args),
                  "callback: the member takes another number of arguments");
    using C = typename MemberTraits<MemPtr>::Class;

    static R call(void* object, const unsigned char* member, Args... args)
    {
        MemPtr m;
        std::memcpy(static_cast<void*>(&m), member, sizeof m);
        std::tuple<Adapted<MArgs>...> converted;
        return callWith(static_cast<C*>(object), m, converted, std::index_sequence_for<Args...>{},
                        std::forward<Args>(args)...);
    }

    template <std::size_t... I>
    static R callWith(C* object, MemPtr m, std::tuple<Adapted<MArgs>...>& converted,
                      std::index_sequence<I...>, Args... args)
    {
        if (!(adapt<MArgs>(std::forward<Args>(args), std::get<I>(converted)) && ...))
            return noResult<R>();
        if constexpr (std::is_void_v<R>)
            (object->*m)(std::get<I>(converted).get()...);
        else if constexpr (std::is_void_v<MR>) {
            (object->*m)(std::get<I>(converted).get()...);
            return R{};
        } else
            return static_cast<R>((object->*m)(std::get<I>(converted).get()...));
    }
};

} // namespace cvcallback

class Callback
{
public:
    Callback() = default;
    // A copy names the same object and member and keeps the off flag; its called mark
    // and running flag start cleared.
    Callback(const Callback& other) { copyFrom(other); }
    Callback& operator=(const Callback& other)
    {
        if (this != &other)
            copyFrom(other);
        return *this;
    }
    ~Callback() = default;

    void* getObject() const { return object_; }
    bool hasMember() const { return thunk_ != nullptr; }
    // Object and member both present.
    bool isValid() const { return object_ != nullptr && thunk_ != nullptr; }

    // Same object and same member.
    int isEqual(const Callback& other) const
    {
        return object_ == other.object_ && memberType_ == other.memberType_ &&
               std::memcmp(member_, other.member_, sizeof member_) == 0;
    }
    friend bool operator==(const Callback& a, const Callback& b) { return a.isEqual(b); }

    // 0 switches the callback off (invoking it then calls nothing), 1 on again.
    void callbackOn(int on) { off_ = (on == 0); }
    int isOn() const { return off_ ? 0 : 1; }
    int isRunning() const { return running_ ? 1 : 0; }
    int isSetCalled() const { return called_ ? 1 : 0; }
    void setCalled(int called) { called_ = called != 0; }

    // The identity of the call signature (CallbackOf<R, Args...>).
    const void* signature() const { return signature_; }

    // The largest member-function pointer stored (two words on the Itanium ABI).
    static constexpr std::size_t kMemberSize = 2 * sizeof(void*);

protected:
    using AnyThunk = void (*)();

    template <class Obj, class MemPtr> void bind(Obj* object, MemPtr member, AnyThunk thunk)
    {
        using C = typename cvcallback::MemberTraits<MemPtr>::Class;
        static_assert(std::is_base_of_v<C, std::remove_cv_t<Obj>>,
                      "callback: the object must be of the member's class");
        static_assert(sizeof(MemPtr) <= kMemberSize, "callback: member pointer too large");
        object_ = object ? static_cast<void*>(const_cast<C*>(static_cast<const C*>(object))) : nullptr;
        if (member) {
            std::memcpy(member_, static_cast<const void*>(&member), sizeof member);
            memberType_ = &cvcallback::TypeTag<MemPtr>::id;
            thunk_ = thunk;
        }
    }

    void* object_ = nullptr;
    alignas(void*) unsigned char member_[kMemberSize] = {};
    const void* memberType_ = nullptr;
    const void* signature_ = nullptr;
    AnyThunk thunk_ = nullptr;
    bool called_ = false;
    bool running_ = false;
    bool off_ = false;

private:
    void copyFrom(const Callback& other)
    {
        object_ = other.object_;
        std::memcpy(member_, other.member_, sizeof member_);
        memberType_ = other.memberType_;
        signature_ = other.signature_;
        thunk_ = other.thunk_;
        off_ = other.off_;
        called_ = false;
        running_ = false;
    }
};

template <class R, class... Args> class CallbackOf : public Callback
{
public:
    using Result = R;
    using Thunk = R (*)(void*, const unsigned char*, Args...);

    CallbackOf() { signature_ = signatureTag(); }

    // `object`'s member function `member`; either may be none (the callback then calls nothing).
    template <class Obj, class MemPtr, std::enable_if_t<std::is_member_function_pointer_v<MemPtr>, int> = 0>
    CallbackOf(Obj* object, MemPtr member)
    {
        using Sig = typename cvcallback::MemberTraits<MemPtr>::Signature;
        Thunk thunk = &cvcallback::Thunk<R, MemPtr, Sig, R(Args...)>::call;
        bind(object, member, reinterpret_cast<AnyThunk>(thunk));
        signature_ = signatureTag();
    }

    static const void* signatureTag() { return &cvcallback::TypeTag<CallbackOf>::id; }

    // Calls the member: R{} without a call when object or member is missing, when the
    // callback is off or while it is running.
    R invoke(Args... args)
    {
        if (!object_ || !thunk_ || off_ || running_)
            return cvcallback::noResult<R>();
        running_ = true;
        struct Clear
        {
            bool& flag;
            ~Clear() { flag = false; }
        } clear{running_};
        return reinterpret_cast<Thunk>(thunk_)(object_, member_, std::forward<Args>(args)...);
    }
    R operator()(Args... args) { return invoke(std::forward<Args>(args)...); }

    // Whether invoking now would call the member.
    bool wouldCall() const { return object_ && thunk_ && !off_ && !running_; }
};

template <class R> using Callback0Ptr = CallbackOf<R>;
template <class R, class A1> using Callback1Ptr = CallbackOf<R, A1>;
template <class R, class A1, class A2> using Callback2Ptr = CallbackOf<R, A1, A2>;

// The one mapped callback of a parameter (a set handler, a get callback, a select
// callback). Mapping keeps a copy and returns it, so the caller may switch it off and
// on. Unmapping or replacing it while it runs keeps the old copy alive until the call
// has returned.
template <class R, class... Args> class CallbackSlot
{
public:
    using Entry = CallbackOf<R, Args...>;

    CallbackSlot() = default;
    CallbackSlot(const CallbackSlot&) = delete;
    CallbackSlot& operator=(const CallbackSlot&) = delete;

    Entry* map(const Entry& callback)
    {
        release();
        cb_ = std::make_unique<Entry>(callback);
        return cb_.get();
    }
    void unmap() { release(); }
    Entry* get() const { return cb_.get(); }

    // True when a call now would reach the member (mapped, valid, on and not running).
    bool willCall() const { return cb_ && cb_->wouldCall(); }

    // Calls the mapped callback; when none would be called, `ifNone`.
    R call(R ifNone, Args... args)
    {
        if (!willCall())
            return ifNone;
        Entry* cb = cb_.get();
        ++depth_;
        struct Leave
        {
            CallbackSlot& slot;
            ~Leave()
            {
                if (--slot.depth_ == 0)
                    slot.aside_.clear();
            }
        } leave{*this};
        return cb->invoke(std::forward<Args>(args)...);
    }

private:
    void release()
    {
        if (!cb_)
            return;
        if (depth_ > 0)
            aside_.push_back(std::move(cb_));
        cb_.reset();
    }

    std::unique_ptr<Entry> cb_;
    std::vector<std::unique_ptr<Entry>> aside_;
    int depth_ = 0;
};
