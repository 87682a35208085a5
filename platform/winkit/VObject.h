#pragma once
// Root of every registered class: the class word, the class test, equality and
// the archive record operations.

#include "platform/winkit/VClass.h"

#include <new>

class VArchiver;

class VObject
{
public:
    VObject() = default;
    VObject(const VObject&) = default;
    VObject& operator=(const VObject&) = default;
    // An archive being read forgets the object (VArchiver::objectGone).
    virtual ~VObject();

    // The class word: the class object of this object's class.
    virtual const VClass* iam() const;
    static const VClass& classInfo();

    // Class test: this object's class is `target` or derives from it.
    bool isA(const VClass* target) const { return iam()->isA(target); }
    bool isA(const VClass& target) const { return iam()->isA(&target); }
    template <class T> bool isA() const { return isA(&T::classInfo()); }
    bool isA(std::string_view targetName) const { return iam()->isA(targetName); }

    // Nonzero when `other` holds the same value; here: the same object.
    virtual int isEqual(const VObject* other) const { return other == this; }

    // The object's archive record. The base writes and reads nothing.
    virtual void putTo(VArchiver& archiver);
    virtual void getFrom(VArchiver& archiver);

    virtual void deleteSelf() { delete this; }
};

// Class test on a possibly null pointer, giving the object as T or none.
template <class T> T* cvCast(VObject* object)
{
    return object && object->isA<T>() ? static_cast<T*>(object) : nullptr;
}
template <class T> const T* cvCast(const VObject* object)
{
    return object && object->isA<T>() ? static_cast<const T*>(object) : nullptr;
}

// Declares the class operations in a registered class's body.
#define CV_CLASS(Cls)                                                                                        \
public:                                                                                                      \
    static const VClass& classInfo();                                                                        \
    const VClass* iam() const override;                                                                      \
                                                                                                             \
private:

// Registers a class from its source file, next to the class: one line per class.
// CV_REGISTER for classes that can be created by name (default-constructible),
// CV_REGISTER_ABSTRACT for the others.
#define CV_REGISTER_IMPL(Cls, Base, construct)                                                               \
    const VClass& Cls::classInfo()                                                                           \
    {                                                                                                        \
        static const VClass info(#Cls, &Base::classInfo(), construct, sizeof(Cls));                          \
        return info;                                                                                         \
    }                                                                                                        \
    const VClass* Cls::iam() const { return &classInfo(); }                                                  \
    namespace {                                                                                              \
    [[maybe_unused]] const VClass& cvRegistered##Cls = Cls::classInfo();                                     \
    }

#define CV_REGISTER(Cls, Base)                                                                               \
    CV_REGISTER_IMPL(Cls, Base, []() -> VObject* { return new (std::nothrow) Cls(); })
#define CV_REGISTER_ABSTRACT(Cls, Base) CV_REGISTER_IMPL(Cls, Base, nullptr)
