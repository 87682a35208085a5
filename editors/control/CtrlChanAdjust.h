#pragma once
// CtrlChanAdjust: the "Adjust Tuning" window. The operator picks a defined control
// channel and one of its defined control modes; below the two selector bars the
// mode's tuning group (PIDF, PIDF with auto tuning, CASC, CLC; none for the other
// kinds). The group is built anew when the mode's command source changes the kind
// of group it needs, and when a CLC's limit channel changes; never while the group
// runs auto tuning (it waits for the run's end).
//
// Record (version 1): the window-state record, the version, the bars-pending flag,
// the System, the channel choice.

#include "editors/control/ChannelAdjustWindow.h"

class ControlMode;

class CtrlChanAdjust : public ChannelAdjustWindow
{
    CV_CLASS(CtrlChanAdjust)
public:
    CtrlChanAdjust();
    CtrlChanAdjust(System* system, ApplicationViewManager* views, const VFont* viewFont,
                   VMenuItem* menuItem = nullptr, VButton* button = nullptr);
    ~CtrlChanAdjust() override;

    OneOfList& modeChoice() { return objectChoice(); }
    ControlMode* shownMode() const;

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

protected:
    GenList* channelList(System& system) const override;
    GenList* objectList(ControlChannel& channel) const override;
    int objectTitleId() const override { return 7403; }
    VWindow* makeGroup(VObject* object, VWindow* window) override;
    bool groupBusy(VWindow* group) const override;
    void shownObjectChanged() override;

private:
    // The shown mode's command source or limit channel changed.
    void modeSourcesChanged();

    // A choice that goes (its mode is being deleted) asks for nothing.
    ParmBinding sourceWatch_{[this] {
        if (sourceWatch_.get())
            modeSourcesChanged();
    }};
    ParmBinding limitWatch_{[this] {
        if (limitWatch_.get())
            modeSourcesChanged();
    }};
};
