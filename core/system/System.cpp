#include "core/system/System.h"

#include "core/objects/HardwareSlot.h"
#include "core/objects/LoadPathStiffness.h"
#include "core/objects/ValidTimerGenList.h"
#include "core/system/SystemDispatch.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(System, KRMObject)

System::System()
{
    systemArchiveVersion = 2;
}

System::~System()
{
    setDeletingFlag();
    // The owned objects go while the System is whole: they leave its state lists.
    auto release = [](auto*& p) {
        if (p) {
            auto* q = p;
            p = nullptr;
            q->deleteSelf();
        }
    };
    release(inputValidList);
    release(paneValidList);
    release(channelValidList);
    release(meterValidList);
    release(loadPathStiffness);
    release(disconnectSlot);
    release(dispatch);
}

int System::conRunStateCB(const Callback& cb)
{
    runStateCallbacks.add(cb);
    return 1;
}

int System::disconRunStateCB(const Callback& cb)
{
    runStateCallbacks.disconnect(cb);
    return 1;
}

int System::conHydraulicsOnCB(const Callback& cb)
{
    hydraulicsOnCallbacks.add(cb);
    return 1;
}

int System::disconHydraulicsOnCB(const Callback& cb)
{
    hydraulicsOnCallbacks.disconnect(cb);
    return 1;
}

int System::conTestsRunningCB(const Callback& cb)
{
    testsRunningCallbacks.add(cb);
    return 1;
}

int System::disconTestsRunningCB(const Callback& cb)
{
    testsRunningCallbacks.disconnect(cb);
    return 1;
}

int System::conControllerLostCB(const Callback& cb)
{
    controllerLostCallbacks.add(cb);
    return 1;
}

int System::disconControllerLostCB(const Callback& cb)
{
    controllerLostCallbacks.disconnect(cb);
    return 1;
}

int System::conObjMgrLostCB(const Callback& cb)
{
    objMgrLostCallbacks.add(cb);
    return 1;
}

int System::disconObjMgrLostCB(const Callback& cb)
{
    objMgrLostCallbacks.disconnect(cb);
    return 1;
}

void System::notifyRunState(long state)
{
    runStateCallbacks.fire(state);
}

void System::notifyHydraulicsOn(long on)
{
    hydraulicsOnCallbacks.fire(on);
}

void System::notifyTestsRunning(long running)
{
    testsRunningCallbacks.fire(running);
}

void System::setControllerLost(long lost)
{
    if (controllerLost || !lost)
        return;
    controllerLost = 1;
    enableWindowUpdates(0);
    controllerLostCallbacks.fire(lost);
}

void System::setObjMgrLost(long lost)
{
    if (objMgrLost || !lost)
        return;
    objMgrLost = 1;
    enableWindowUpdates(0);
    objMgrLostCallbacks.fire(lost);
}

void System::enableWindowUpdates(long on)
{
    windowUpdatesEnabled = on;
    for (ValidTimerGenList* list : {inputValidList, paneValidList, channelValidList, meterValidList})
        if (list)
            list->setTimerEnabled(on);
}

int System::isEqual(const VObject* other) const
{
    const System* o = cvCast<System>(other);
    return o && (o == this || KRMObject::isEqual(other));
}

void System::putTo(VArchiver& archiver)
{
    KRMObject::putTo(archiver);
    archiver.putLong(1);
}

void System::getFrom(VArchiver& archiver)
{
    KRMObject::getFrom(archiver);
    if (archiver.getLong() != 1)
        reportInvalidVersion(archiver, System::classInfo());
}
