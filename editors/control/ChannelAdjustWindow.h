#pragma once
// ChannelAdjustWindow: the window manager of an adjust window that picks a control
// channel on a first selector bar and one of that channel's objects (a control mode,
// a compensator) on a second, and shows below them the group that object builds
// for adjusting (its makeView of kind 1). Both choices follow their lists: while the
// channel list is being changed the window is disabled, while the object list is the
// second bar; afterwards the selection is derived again and the group rebuilt when
// the selected object changed. The window closes when no channel remains.
//
// The shown channel and object are watched: one that is being deleted is forgotten
// at once (never compared by a freed address), and the group goes with it.

#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/OneOfList.h"
#include "platform/viewutil/ParmBinding.h"
#include "platform/viewutil/ViewManager.h"

class ControlChannel;
class GenList;
class OrderedView;
class System;
class VArchiver;

class ChannelAdjustWindow : public ViewManager
{
    CV_CLASS(ChannelAdjustWindow)
public:
    // Rows of the window.
    enum : int { ChannelRow = 0, ObjectRow = 1, GroupRow = 2 };

    ~ChannelAdjustWindow() override;

    int viewClosed() override;
    int createWindow() override;
    // Valid while the channel choice offers a channel.
    int isViewValid() override;

    // A manager whose record could not be read has no System: it takes this one,
    // binds its channel choice to the System's list and selects the first channel.
    // A manager with a System keeps it.
    void attachSystem(System* system);
    System* getSystem() const { return system_; }

    OneOfList& channelChoice() { return channelChoice_; }
    OneOfList& objectChoice() { return objectChoice_; }
    ControlChannel* shownChannel() const { return shownChannel_; }
    VObject* shownObject() const { return shownObject_; }
    // The group shown in the window (none without one).
    VWindow* group() const;
    // 1 while the two selector bars have still to be built.
    long barsPending() const { return barsPending_; }

    static bool hasItems(const OneOfList& choice) { return choice.getCount() > 0; }

    // The four choice callbacks.
    int channelListChanged(Parameter& changed, MStatus* status);
    int channelSelected(OneOfList& choice, MStatus* status);
    int objectListChanged(Parameter& changed, MStatus* status);
    int objectSelected(OneOfList& choice, MStatus* status);

protected:
    ChannelAdjustWindow();
    ChannelAdjustWindow(System* system, ApplicationViewManager* views, const VFont* viewFont,
                        VMenuItem* menuItem, VButton* button);

    // What the kind adds.
    virtual GenList* channelList(System& system) const = 0;
    virtual GenList* objectList(ControlChannel& channel) const = 0;
    virtual int objectTitleId() const = 0;
    virtual VWindow* makeGroup(VObject* object, VWindow* window) = 0;
    // The group may not go now (it is running something on the stack); the window
    // rebuilds it once groupIdle is called.
    virtual bool groupBusy(VWindow*) const { return false; }
    // The shown object changed (none: it went); the kind watches what it needs.
    virtual void shownObjectChanged() {}

    // Builds the group anew for the selected object (the kind found that the
    // present group no longer fits its object).
    void rebuildGroup();
    // The group's business is done: a rebuild that waited for it runs.
    void groupIdle();

    OrderedView* orderedWindow() const;
    // The parts of the record: the System (reference), the bars-pending flag, the
    // channel choice; reading restores the selection and the callbacks.
    void putOwnPart(VArchiver& archiver);
    void getOwnPart(VArchiver& archiver);
    int ownPartEqual(const ChannelAdjustWindow& other) const;

private:
    void connectCallbacks();
    void disconnectCallbacks();
    void buildContents();
    void forgetShown();
    void removeGroup();
    void showObject(VObject* object);
    bool shownObjectGone() const;

    ObjectRef<System> system_;
    long barsPending_ = 1;
    OneOfList channelChoice_;
    OneOfList objectChoice_;
    ObjectRef<ControlChannel> shownChannel_;
    VObject* shownObject_ = nullptr;
    // A shown channel or object that is being deleted is forgotten at once.
    ParmBinding channelWatch_{[this] {
        if (!channelWatch_.get())
            shownChannel_ = nullptr;
    }};
    ParmBinding objectWatch_{[this] {
        if (shownObject_ && !objectWatch_.get())
            forgetShown();
    }};
    bool rebuildPending_ = false;
};
