#pragma once
// Trigger: a push-button parameter. `fire` runs the mapped set-fire callback (one;
// Trigger&, MStatus*; 0 refuses the press) and then every fire callback
// (`conTrigFireCB`; Trigger&, MStatus*) in the order of the list rules.

#include "platform/parameters/Parameter.h"

class Trigger : public Parameter
{
    CV_CLASS(Trigger)
public:
    using FireCB = Callback2Ptr<int, Trigger&, MStatus*>;

    Trigger();
    explicit Trigger(const Text& name);
    ~Trigger() override;

    // The press: 1 when it went through, 0 when the set-fire callback refused it.
    int fire(MStatus* status = nullptr);

    // Mapping is refused (none) while the trigger is locked.
    FireCB* mapSetFireCB(const Callback& callback);
    void unmapSetFireCB();
    template <class Obj, class MemPtr> FireCB* mapSetFireCB(Obj* object, MemPtr member)
    {
        return mapSetFireCB(FireCB(object, member));
    }

    FireCB* conTrigFireCB(const Callback& callback);
    void disconTrigFireCB(const Callback& callback);
    template <class Obj, class MemPtr> FireCB* conTrigFireCB(Obj* object, MemPtr member)
    {
        return conTrigFireCB(FireCB(object, member));
    }
    template <class Obj, class MemPtr> void disconTrigFireCB(Obj* object, MemPtr member)
    {
        disconTrigFireCB(FireCB(object, member));
    }

    // Record (version 1): version, the Parameter record.
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    CallbackSlot<int, Trigger&, MStatus*> setFireCB_;
    CallbackList<Trigger&, MStatus*> fireCallbacks_;
};
