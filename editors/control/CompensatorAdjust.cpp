/*
 * Fits the shared channel-and-object adjust window to compensators. The base class asks these
 * overrides for the channels to offer, for the objects of the picked channel and for the group to
 * show, which the compensator makes itself through the view factory filled by registerAll. The
 * record functions add this window's own part to the state kept by ViewManager.
 */
#include "editors/control/CompensatorAdjust.h"

#include "control/Compensator.h"
#include "control/ControlChannel.h"
#include "core/objects/CtrlerVGenList.h"
#include "core/objects/ValidGenList.h"
#include "core/system/System.h"
#include "editors/control/ControlEditorViews.h"
#include "platform/parameters/MStatus.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(CompensatorAdjust, ChannelAdjustWindow)

CompensatorAdjust::CompensatorAdjust()
{
    ControlEditorViews::registerAll();
}

CompensatorAdjust::CompensatorAdjust(System* system, ApplicationViewManager* views, const VFont* viewFont,
                                     VMenuItem* menuItem, VButton* button)
    : ChannelAdjustWindow(system, views, viewFont, menuItem, button)
{
    ControlEditorViews::registerAll();
    // The list is set here because a virtual call from the base constructor would not reach this
    // class's channelList.
    if (system)
        channelChoice().setList(channelList(*system));
}

CompensatorAdjust::~CompensatorAdjust()
{
    // The window goes while this class's overrides can still be called; in a base destructor they
    // no longer could.
    destroyWindow();
}

Compensator* CompensatorAdjust::shownCompensator() const
{
    return cvCast<Compensator>(shownObject());
}

GenList* CompensatorAdjust::channelList(System& system) const
{
    return system.channelControllerList;
}

GenList* CompensatorAdjust::objectList(ControlChannel& channel) const
{
    return channel.validCompensators;
}

VWindow* CompensatorAdjust::makeGroup(VObject* object, VWindow* window)
{
    auto* compensator = cvCast<Compensator>(object);
    return compensator ? dynamic_cast<VWindow*>(compensator->makeView(window, 1)) : nullptr;
}

void CompensatorAdjust::putTo(VArchiver& a)
{
    // The version stands ahead of the window state, and getFrom must read in that order.
    a.putLong(1);
    ViewManager::putTo(a);
    // What the window looks at (the object picked, the page shown, its rebuild state)
    // is no setting: an image compared for changes to save ends here.
    if (a.isImage())
        return;
    putOwnPart(a);
}

void CompensatorAdjust::getFrom(VArchiver& a)
{
    if (!MStatus::readVersion(a, classInfo(), 1))
        return;
    ViewManager::getFrom(a);
    getOwnPart(a);
}

int CompensatorAdjust::isEqual(const VObject* other) const
{
    const auto* o = cvCast<CompensatorAdjust>(other);
    return o && ViewManager::isEqual(other) && ownPartEqual(*o) ? 1 : 0;
}
