#pragma once
// System: the configuration root. This is its core: the system states with their
// callback lists that every named object joins, the lost-link reports, the owned
// dispatcher and the fixed objects the object model refers to. The lists,
// counts, profile settings and record of a whole configuration build on it.

#include "core/objects/KRMObject.h"
#include "platform/parameters/CallbackList.h"

class HardwareSlot;
class LoadPathStiffness;
class SystemDispatch;
class ValidTimerGenList;

class System : public KRMObject
{
    CV_CLASS(System)
public:
    using StateCB = Callback1Ptr<int, long>;

    System();
    ~System() override;

    // State callbacks (long value). Adding keeps one of equal callbacks; both return 1.
    int conRunStateCB(const Callback& cb);
    int disconRunStateCB(const Callback& cb);
    int conHydraulicsOnCB(const Callback& cb);
    int disconHydraulicsOnCB(const Callback& cb);
    int conTestsRunningCB(const Callback& cb);
    int disconTestsRunningCB(const Callback& cb);
    int conControllerLostCB(const Callback& cb);
    int disconControllerLostCB(const Callback& cb);
    int conObjMgrLostCB(const Callback& cb);
    int disconObjMgrLostCB(const Callback& cb);

    void notifyRunState(long state);
    void notifyHydraulicsOn(long on);
    void notifyTestsRunning(long running);

    // A lost link is announced once: window updates go off and the list fires.
    void setControllerLost(long lost);
    void setObjMgrLost(long lost);

    // Switches the polling of the timer lists on or off.
    void enableWindowUpdates(long on);

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    // Fields read directly by the model classes.
    long runState = 0;       // 0 Stop, 1 Hold, 2 Run
    long hydraulicsOn = 0;   // 1 while hydraulics are on
    long testsRunning = 0;   // 1 while a test application runs
    long controllerLost = 0; // set once
    long objMgrLost = 0;     // set once
    long frameType = 1;      // 0 servomotor frame ("918"), 1 hydraulic power supply frame
    long windowUpdatesEnabled = 1;

    CallbackList<long> runStateCallbacks;
    CallbackList<long> hydraulicsOnCallbacks;
    CallbackList<long> testsRunningCallbacks;
    CallbackList<long> controllerLostCallbacks;
    CallbackList<long> objMgrLostCallbacks;

    // Owned.
    SystemDispatch* dispatch = nullptr;
    LoadPathStiffness* loadPathStiffness = nullptr;
    HardwareSlot* disconnectSlot = nullptr; // "Disconnect": the none object of every hardware slot
    // Owned timer lists (polling of inputs, panes, channels and meters).
    ValidTimerGenList* inputValidList = nullptr;
    ValidTimerGenList* paneValidList = nullptr;
    ValidTimerGenList* channelValidList = nullptr;
    ValidTimerGenList* meterValidList = nullptr;
};
