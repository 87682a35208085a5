#pragma once
// Parameter: the base of every parameter, every list and every model object:
// name and description (each a Text with a TextParm face made on first use), lock state,
// modified flag, deletion flag and the setup-change callbacks.
//
// Setup-change callbacks (Parameter&, MStatus*) are fired on every change of value, list
// or lock state, and once when the parameter is being deleted (`setDeletingFlag`, called
// by the destructors before they take anything apart, so the callbacks see the object
// whole and can drop it).
//
// The lock is for views (a locked parameter is shown read-only) and for mapping: a
// parameter refuses to have a callback mapped while it is locked (the models lift the lock
// for the mapping and restore it); unmapping is always allowed, so that a
// destructor never leaves a callback to a dead object behind. Setting a value is not
// refused by the lock.

#include "platform/parameters/CallbackList.h"
#include "platform/parameters/Text.h"

#include <memory>

class MStatus;
class ObjectRefBase;
class TextParm;

class Parameter : public VObject
{
    CV_CLASS(Parameter)
public:
    using SetupChangeCB = Callback2Ptr<int, Parameter&, MStatus*>;

    Parameter();
    explicit Parameter(const Text& name);
    Parameter(const Text& name, const Text& description);
    ~Parameter() override;
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;

    // Virtual operations in their fixed slot order.
    virtual const Text& getParmName() const;
    virtual void setParmName(const Text& name);
    virtual TextParm* getNameTextParm();
    virtual const Text& getDescription() const;
    virtual void setDescription(const Text& description);
    virtual TextParm* getDescTextParm();
    virtual int isLocked() const;
    virtual void lock();
    virtual void lock(int locked);
    virtual void unlock();
    virtual int isModified() const;
    virtual void setModified(int modified = 1);
    virtual void dispatchSetupChanges(MStatus* status = nullptr);
    virtual int isDeleting() const;
    virtual SetupChangeCB* conSetupChangeCB(const Callback& callback);
    virtual void disconSetupChangeCB(const Callback& callback);
    virtual int isAChildModified() const;
    virtual void clearModifiedInChildren();

    template <class Obj, class MemPtr> SetupChangeCB* conSetupChangeCB(Obj* object, MemPtr member)
    {
        return conSetupChangeCB(SetupChangeCB(object, member));
    }
    template <class Obj, class MemPtr> void disconSetupChangeCB(Obj* object, MemPtr member)
    {
        disconSetupChangeCB(SetupChangeCB(object, member));
    }

    // Marks the parameter as being deleted, fires the setup-change callbacks once, then
    // clears every reference naming it (telling their holders).
    void setDeletingFlag();

    // The same class, and equal name and description (or the same object).
    int isEqual(const VObject* other) const override;
    // Record (version 1): version, name, description, lock state. Every class of the
    // library writes its version first, then its base's record, then its own fields,
    // and refuses a version it does not know ("Invalid version of object <Class>.").
    // Callbacks and bindings to other parameters (a Number's range, a choice's list)
    // are not stored: the models bind them again after reading.
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    // Fires the setup-change callbacks after a change: marks the parameter modified.
    void changed(MStatus* status = nullptr)
    {
        modified_ = true;
        dispatchSetupChanges(status);
    }
    // Nobody is told of this parameter's changes any more (what followed it let go
    // of it, or is going with it).
    void dropSetupChangeCallbacks() { setupChanges_.removeAll(); }

private:
    int nameTextSetCB(Text& proposed, MStatus* status);
    int nameTextGetCB(Text& out, MStatus* status);
    int descTextSetCB(Text& proposed, MStatus* status);
    int descTextGetCB(Text& out, MStatus* status);

    Text name_;
    Text description_;
    std::unique_ptr<TextParm> nameParm_;
    std::unique_ptr<TextParm> descParm_;
    CallbackList<Parameter&, MStatus*> setupChanges_;
    bool locked_ = false;
    bool modified_ = false;
    bool deleting_ = false;
    // The references naming this object (ObjectRef), cleared as it goes.
    friend class ObjectRefBase;
    ObjectRefBase* refs_ = nullptr;
    void clearReferences();
};

// Maps a parameter's set handler on `object` with its lock lifted meanwhile; gives the
// handler the mapping made.
template <class Parm, class Obj, class MemPtr> auto mapUnlocked(Parm& parm, Obj* object, MemPtr member)
{
    const int locked = parm.isLocked();
    parm.lock(0);
    auto* handler = parm.mapSetCB(object, member);
    parm.lock(locked);
    return handler;
}
