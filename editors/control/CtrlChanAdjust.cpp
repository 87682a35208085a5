/*
 * Fits the shared channel-and-object adjust window to control modes and keeps the tuning group
 * suited to the mode shown. When the shown object changes, shownObjectChanged binds two watches,
 * to the mode's command source and to a CLC's limit channel. A change of either runs
 * modeSourcesChanged, which compares the group with what the mode now needs and rebuilds it only
 * if they differ. An auto tuning group reports its run through groupBusy and its end through
 * groupIdle.
 */
#include "editors/control/CtrlChanAdjust.h"

#include "control/CLC.h"
#include "control/ControlChannel.h"
#include "control/PIDF.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/ValidGenList.h"
#include "core/system/System.h"
#include "editors/control/ClcTuneView.h"
#include "editors/control/ControlEditorViews.h"
#include "editors/control/PidfSGTuneView.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/winkit/VArchiver.h"
#include "signals/Signal.h"

#include <QPointer>

CV_REGISTER(CtrlChanAdjust, ChannelAdjustWindow)

CtrlChanAdjust::CtrlChanAdjust()
{
    ControlEditorViews::registerAll();
}

CtrlChanAdjust::CtrlChanAdjust(System* system, ApplicationViewManager* views, const VFont* viewFont,
                               VMenuItem* menuItem, VButton* button)
    : ChannelAdjustWindow(system, views, viewFont, menuItem, button)
{
    ControlEditorViews::registerAll();
    if (system)
        channelChoice().setList(channelList(*system));
}

CtrlChanAdjust::~CtrlChanAdjust()
{
    // The window goes first, while this class's overrides still work; then the watches, whose
    // callbacks capture this object, let go.
    destroyWindow();
    sourceWatch_.release();
    limitWatch_.release();
}

ControlMode* CtrlChanAdjust::shownMode() const
{
    return cvCast<ControlMode>(shownObject());
}

GenList* CtrlChanAdjust::channelList(System& system) const
{
    return system.channelValidList;
}

GenList* CtrlChanAdjust::objectList(ControlChannel& channel) const
{
    return channel.validModes;
}

VWindow* CtrlChanAdjust::makeGroup(VObject* object, VWindow* window)
{
    auto* mode = cvCast<ControlMode>(object);
    auto* group = mode ? dynamic_cast<VWindow*>(mode->makeView(window, ControlMode::ViewTuning)) : nullptr;
    if (auto* tuning = cvCast<PidfSGTuneView>(group)) {
        // A rebuild that came while the group ran auto tuning happens after the run.
        QPointer<VWindow> shownIn(window);
        // The window may be gone when the run ends. The QPointer turns null with it, and the
        // handler then does nothing.
        tuning->setRunEndHandler([this, shownIn] {
            if (shownIn)
                groupIdle();
        });
    }
    return group;
}

bool CtrlChanAdjust::groupBusy(VWindow* group) const
{
    auto* tuning = cvCast<PidfSGTuneView>(group);
    return tuning && tuning->isRunning();
}

void CtrlChanAdjust::shownObjectChanged()
{
    ControlMode* mode = shownMode();
    sourceWatch_.bind(mode ? &mode->commandSourceChoice : nullptr);
    auto* clc = cvCast<CLC>(mode);
    // Only a CLC has a limit channel; for another mode, or none, the watch is bound to nothing.
    limitWatch_.bind(clc ? &clc->getLimitChannelList() : nullptr);
}

void CtrlChanAdjust::modeSourcesChanged()
{
    ControlMode* mode = shownMode();
    VWindow* shown = group();
    // A mode shown without a group has nothing to compare, and one being deleted must not get a
    // new group.
    if (!mode || !shown || mode->isDeleting())
        return;
    bool fits = true;
    if (cvCast<PIDF>(mode)) {
        const bool wantsAutoTuning = mode->commandSourceIndex == ControlMode::SourceSegmentGenerator;
        // Example: the source becomes the segment generator while a plain PIDF group is shown. The
        // wish is true, the cast gives null, so true == false leaves fits false and the group is
        // rebuilt.
        fits = wantsAutoTuning == (cvCast<PidfSGTuneView>(shown) != nullptr);
    } else if (auto* clc = cvCast<CLC>(mode)) {
        // The unit boxes show the limit channel the group was built with; a box whose
        // signal went is bound to nothing.
        auto* view = cvCast<ClcTuneView>(shown);
        // The parameters are compared by address, so another signal with the same unit still
        // counts as a change.
        Signal* limit = clc->getLimitChannel();
        const Parameter* wanted = limit ? &limit->unitList : nullptr;
        fits = view && view->upperUnitBox() && view->upperUnitBox()->getParameter() == wanted;
    }
    if (!fits)
        rebuildGroup();
}

void CtrlChanAdjust::putTo(VArchiver& a)
{
    // The version follows the window state here, so an image ends before it; getFrom reads in the
    // same order.
    ViewManager::putTo(a);
    // What the window looks at (the object picked, the page shown, its rebuild state)
    // is no setting: an image compared for changes to save ends here.
    if (a.isImage())
        return;
    a.putLong(1);
    putOwnPart(a);
}

void CtrlChanAdjust::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    if (!MStatus::readVersion(a, classInfo(), 1))
        return;
    getOwnPart(a);
}

int CtrlChanAdjust::isEqual(const VObject* other) const
{
    const auto* o = cvCast<CtrlChanAdjust>(other);
    return o && ViewManager::isEqual(other) && ownPartEqual(*o) ? 1 : 0;
}
