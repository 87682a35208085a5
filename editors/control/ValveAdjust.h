#pragma once
// ValveAdjust: the manager of the "Adjust Drive" window. The operator picks a defined
// Controller channel on the selector bar (row 0); the window shows the adjust panel
// its valve driver builds (row 1) and, after the panel's Setup button, the driver's
// setup container (row 2). It follows the channel list, the selected channel's
// drive-type choice and its valve driver; a drive-type change drops both rows and
// shows the new driver's panel.
//
// The window never keeps a channel, drive-type choice or driver that is going: it
// stops watching and forgets them when the channel leaves the list or they report
// that they are being deleted, and it stops watching whenever its window goes (by
// closing or by being destroyed).

#include "core/system/SystemBound.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/OneOfList.h"
#include "platform/viewutil/ViewManager.h"

class ControlChannel;
class OrderedView;
class System;
class Trigger;
class ValveDriver;
class VFont;

class ValveAdjust : public ViewManager, public SystemBound
{
    CV_CLASS(ValveAdjust)
public:
    static constexpr long kRecordVersion = 1;

    ValveAdjust();
    ValveAdjust(System* system, ApplicationViewManager* views, const VFont* viewFont,
                VMenuItem* menuItem = nullptr, VButton* button = nullptr);
    ~ValveAdjust() override;

    void initialize();
    void bindSystem(System* system) override;

    // Callbacks.
    int channelListChanged(Parameter& choice, MStatus* status);
    int channelSelected(OneOfList& choice, MStatus* status);
    int watchDriveType(Parameter& choice, MStatus* status);
    int driverChanged(OneOfList& choice, MStatus* status);
    int setupRequested(Trigger& trigger, MStatus* status);
    int driverSetupChanged(Parameter& driver, MStatus* status);

    int createWindow() override;
    int viewClosed() override;
    void destroyWindow() override;
    int isViewValid() override { return hasChannels(); }
    int hasChannels() const;

    OneOfList& channelChoice() { return channelChoice_; }
    ControlChannel* getSelectedChannel() const { return selectedChannel_; }
    OneOfList* getDriveTypeChoice() const { return driveTypeChoice_; }
    ValveDriver* getValveDriver() const { return valveDriver_; }
    int isSelectorBarPending() const { return selectorBarPending_; }
    System* getSystem() const { return system_; }

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    OrderedView* window() const;
    void watchChannelChoice();
    void unwatchChannelChoice();
    void unwatchDriveType();
    void unwatchDriver();
    // Stops watching the drive-type choice and the driver and forgets them and the channel.
    void forgetChannel();
    void buildSelectorBar();
    void dropRows(int from);
    void setContentsEnabled(bool on);

    ObjectRef<System> system_;
    OneOfList channelChoice_;
    ObjectRef<OneOfList> driveTypeChoice_;
    ObjectRef<ControlChannel> selectedChannel_;
    ObjectRef<ValveDriver> valveDriver_;
    int selectorBarPending_ = 1;
};
