#pragma once
// PaneVTGenList: the polling list of the hand-held display panes: each tick redraws
// every pane; switching the list on or off blanks every pane.

#include "core/objects/ValidTimerGenList.h"

class PaneVTGenList : public ValidTimerGenList
{
    CV_CLASS(PaneVTGenList)
public:
    PaneVTGenList() = default;
    explicit PaneVTGenList(System* owner) : ValidTimerGenList(owner) {}
    ~PaneVTGenList() override;

    void setTimerEnabled(long on) override;
    void timerTick() override;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
};
