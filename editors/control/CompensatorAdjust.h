#pragma once
// CompensatorAdjust: the "Adjust Compensators" window. The operator picks a
// controller channel and one of its defined compensators; below the two selector
// bars the compensator's adjust group (peak/valley: the convergence rate; PAC: the
// convergence rate and the limit; None: no group). Nothing is locked: compensators
// are adjusted while the stand runs.
//
// Record (version 1): the version, the window-state record, the System, the
// bars-pending flag, the channel choice.

#include "editors/control/ChannelAdjustWindow.h"

class Compensator;

class CompensatorAdjust : public ChannelAdjustWindow
{
    CV_CLASS(CompensatorAdjust)
public:
    CompensatorAdjust();
    CompensatorAdjust(System* system, ApplicationViewManager* views, const VFont* viewFont,
                      VMenuItem* menuItem = nullptr, VButton* button = nullptr);
    ~CompensatorAdjust() override;

    OneOfList& compensatorChoice() { return objectChoice(); }
    Compensator* shownCompensator() const;

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

protected:
    GenList* channelList(System& system) const override;
    GenList* objectList(ControlChannel& channel) const override;
    int objectTitleId() const override { return 8431; }
    VWindow* makeGroup(VObject* object, VWindow* window) override;
};
