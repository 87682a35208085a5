#pragma once
// ChannelWindow: the common part of the detector adjust windows that show one
// defined control channel at a time: the channel choice over the System's valid
// channel list, the window's validity (a defined channel exists), its building and
// its closing when the last channel goes, and disabling while the list is locked.
// A window adds its own rows and what it shows of the selected channel.

#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/OneOfList.h"
#include "platform/viewutil/ViewManager.h"

class ControlChannel;
class OrderedView;
class System;

class ChannelWindow : public ViewManager
{
    CV_CLASS(ChannelWindow)
public:
    ~ChannelWindow() override;

    int isViewValid() override;
    int createWindow() override;
    int viewClosed() override;
    void destroyWindow() override;

    // Setup change of the channel choice (its list, selection or lock).
    int channelListChanged(Parameter& choice, MStatus* status);
    // Selection change of the channel choice.
    virtual int channelSelected(OneOfList& choice, MStatus* status) = 0;

    System* getSystem() const { return system_; }
    OneOfList& channelChoice() { return channelChoice_; }
    ControlChannel* getSelectedChannel() const { return selectedChannel_; }

protected:
    ChannelWindow();
    ChannelWindow(System* system, ApplicationViewManager* views, const VFont* viewFont, VMenuItem* menuItem,
                  VButton* button);

    // Gives the choice the System's valid channel list; the full constructors of the
    // windows call it last, once every callback has somewhere to go.
    void bindChannelList();
    // After a good read: the choice bound to the list again at its stored entry,
    // which is selected again as after a pick.
    void rebindAfterReading(System* system);
    OrderedView* window() const;
    ControlChannel* chosenChannel() const;

    // The window's rows are all to be built at the next creation.
    virtual void setRowsPending() = 0;
    // Builds the rows of the channel half when they are pending.
    virtual void buildChannelRows() = 0;
    // The last channel went: nothing is shown any more.
    virtual void forgetSelection() { selectedChannel_ = nullptr; }

    ObjectRef<System> system_;
    OneOfList channelChoice_;
    ObjectRef<ControlChannel> selectedChannel_;

private:
    void connectChoice();
};
