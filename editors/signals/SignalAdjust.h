#pragma once
// SignalAdjust: the manager of the "Adjust Input Signals" window, where the
// operator adjusts one defined input signal: the selector bar over the System's
// valid input signals (row 0), the limits group (row 1), and the groups the signal
// builds for adjustment (rows 2 and 3). The window answers the name buttons of the
// display rows: it listens to the name trigger of every defined signal and, when
// one fires, shows itself on that signal. It can be opened only while at least
// one input signal is defined.

#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/OneOfList.h"
#include "platform/viewutil/ViewManager.h"

#include <vector>

class AdjustLimitsView;
class ApplicationViewManager;
class InputSignal;
class MStatus;
class Parameter;
class System;
class Trigger;

class SignalAdjust : public ViewManager
{
    CV_CLASS(SignalAdjust)
public:
    SignalAdjust();
    SignalAdjust(System* system, ApplicationViewManager* views, const VFont* viewFont,
                 VMenuItem* menuItem = nullptr, VButton* button = nullptr);
    ~SignalAdjust() override;

    void initialize();

    int signalListChanged(Parameter& changed, MStatus* status);
    int signalSelected(OneOfList& choice, MStatus* status);
    int triggerFired(Trigger& trigger, MStatus* status);
    // A watched signal's setup changes: a signal announcing its deletion leaves at once.
    int watchedSignalChanged(Parameter& changed, MStatus* status);

    int createWindow() override;
    int viewClosed() override;
    int isViewValid() override;

    OneOfList& signalChoice() { return signalChoice_; }
    InputSignal* getCurrentSignal() const { return currentSignal_; }
    const std::vector<InputSignal*>& getWatchedSignals() const { return watchedSignals_; }
    int isContentsStale() const { return contentsStale_; }
    AdjustLimitsView* limitsView() const;

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    void followValidList();
    void removeTriggerCallbacks();
    void unwatch(InputSignal* signal);
    void buildContents();
    void removeSignalRows();

    ObjectRef<System> system_;
    int contentsStale_ = 1;
    ObjectRef<InputSignal> currentSignal_;
    std::vector<InputSignal*> watchedSignals_;
    OneOfList signalChoice_;
};
