/*
 * Edits the control channel held by a hardware slot of the System. The picked slot is holder_ and
 * the channel in it channel_; followHolder and channelReplaced are the way both change, whether by
 * a pick, a changed list, a replaced channel or a slot's deletion. Each such change offers new
 * labels and refreshes the rows. The record keeps the choice, from which slot and channel are
 * found again on reading.
 */
#include "editors/control/CtrlChanEdit.h"

#include "control/ControlChannel.h"
#include "control/SystemControlChannel.h"
#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "editors/control/ControlWindowText.h"
#include "editors/control/CtrlChanTypeView.h"
#include "platform/parameters/GenList.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(CtrlChanEdit, ControlEditor)

namespace {
using ReplacedCB = SystemControlChannel::ChannelReplacedCB;
// The stems of the offered labels, in the order in which they are listed.
const char16_t* const kLabelStems[] = {u"Axial", u"Torsional", u"Pressure", u"Generic"};
} // namespace

CtrlChanEdit::CtrlChanEdit()
{
    initialize();
    connectChoice();
}

CtrlChanEdit::CtrlChanEdit(System* system, ApplicationViewManager* views, const VFont* viewFont,
                           VMenuItem* menuItem, VButton* button)
    : ControlEditor(system, views, menuItem, button)
{
    initialize();
    storeViewFont(viewFont);
    // The callbacks must be in place before systemAdopted sets the list, or its first selection
    // would not reach followHolder.
    connectChoice();
    // Called here because the base constructor already took the System, so adoptSystem would do
    // nothing, and a base constructor cannot call this override.
    systemAdopted();
}

CtrlChanEdit::~CtrlChanEdit()
{
    // Stops the state callbacks before the window they update goes. The base destructor repeats
    // the call, which then finds nothing connected.
    disconnectSystem();
    destroyWindow();
    unlocked(channelChoice_, [&] { channelChoice_.clearSelectCB(); });
    channelChoice_.disconSetupChangeCB(this, &CtrlChanEdit::channelChoiceChanged);
    // With the choice's callbacks gone, nothing can select a slot again after this one is dropped.
    followHolder(nullptr);
    channelChoice_.releaseList();
    channelNames_.follow(nullptr);
}

void CtrlChanEdit::initialize()
{
    ControlWindowText::initialize(*this, ControlWindowText::kCtrlChanEdit);
    channel_ = nullptr;
    holder_ = nullptr;
    buildFlag_ = 1;
}

void CtrlChanEdit::connectChoice()
{
    unlocked(channelChoice_, [&] { channelChoice_.setSelectCB(this, &CtrlChanEdit::channelChosen); });
    // The select callback reports picks; this one reports changes of the list under the choice.
    channelChoice_.conSetupChangeCB(this, &CtrlChanEdit::channelChoiceChanged);
}

void CtrlChanEdit::systemAdopted()
{
    // Giving the choice its list picks the first slot: the window is bound to it
    // before it is ever shown.
    if (system_ && system_->channelHardwareList) {
        channelNames_.follow(system_->channelHardwareList);
        channelChoice_.setList(&channelNames_);
    }
}

TextParm* CtrlChanEdit::getNameParm() const
{
    return channel_ ? &channel_->getNameParm() : nullptr;
}

OneOfList* CtrlChanEdit::getTypeChoice() const
{
    return holder_ ? &holder_->getTypeChoice() : nullptr;
}

// ---- Following the slot and its channel ----

int CtrlChanEdit::channelChosen(ListItem& item, MStatus*)
{
    // An item whose object is no slot gives null, which leaves the editor showing no channel.
    followHolder(cvCast<SystemControlChannel>(item.getObject()));
    return 1;
}

void CtrlChanEdit::followHolder(SystemControlChannel* holder)
{
    // The old slot is disconnected while holder_ still points to it, so that it cannot call this
    // editor later.
    if (holder_) {
        holder_->disconChannelReplacedCB(ReplacedCB(this, &CtrlChanEdit::channelReplaced));
        holder_->disconSetupChangeCB(this, &CtrlChanEdit::holderChanged);
    }
    holder_ = holder;
    // Shows the channel already in the slot, since the callback connected below tells only of
    // later replacements. holder_ is set before this because the definition group takes its type
    // choice from it.
    channelReplaced(holder ? holder->getHeldChannel() : nullptr);
    if (holder_) {
        holder_->conChannelReplacedCB(ReplacedCB(this, &CtrlChanEdit::channelReplaced));
        holder_->conSetupChangeCB(this, &CtrlChanEdit::holderChanged);
    }
}

int CtrlChanEdit::channelReplaced(ControlChannel* channel)
{
    channel_ = channel;
    // The labels come before the views, so the definition group is bound to a choice that already
    // holds the new channel's list.
    rebuildLabelList();
    refreshViews();
    return 1;
}

int CtrlChanEdit::channelChoiceChanged(Parameter&, MStatus*)
{
    // The System changed the list under the choice: the choice moved without a pick.
    auto* holder = cvCast<SystemControlChannel>(channelChoice_.getSelectedObject());
    // A change that leaves the same slot selected must not rebuild the labels and rows.
    if (holder != holder_)
        followHolder(holder);
    return 1;
}

int CtrlChanEdit::holderChanged(Parameter& holder, MStatus*)
{
    // A slot that goes takes its channel along: neither is shown any longer.
    if (&holder == holder_ && holder.isDeleting())
        followHolder(nullptr);
    return 1;
}

void CtrlChanEdit::rebuildLabelList()
{
    // Without a channel or a System the list stays empty and the label choice has no selection.
    auto labels = std::make_unique<GenList>();
    Text own;
    if (channel_ && system_) {
        const int n = system_->numControlChannels;
        for (const char16_t* stem : kLabelStems) {
            labels->addItem(Text(stem), nullptr);
            // The first label of a stem has no number. With n = 3 the list starts Axial, Axial_2,
            // Axial_3, Torsional and has 4 x 3 = 12 entries before the used ones are removed; with
            // n = 1 it is just the four stems.
            for (int k = 2; k <= n; ++k)
                labels->addItem(Text(stem) + Text(u"_") + Text::number(static_cast<long>(k)), nullptr);
        }
        own = channel_->channelLabel;
        system_->removeUsedChannelLabels(*labels, own);
    }
    // own is selected only if it is still in the list; installLabels does not write it back to the
    // channel.
    installLabels(std::move(labels), own);
}

int CtrlChanEdit::applyLabel(ListItem& item, MStatus* status)
{
    return channel_ ? channel_->setLabel(item, status) : 0;
}

// ---- The window ----

void CtrlChanEdit::buildContents()
{
    OrderedView* w = window();
    // Builds once per request: createWindow sets the flag, and clearing it below makes a repeated
    // call do nothing.
    if (!w || buildFlag_ != 1)
        return;
    buildFlag_ = 0;
    // Over File > Open the rows the window kept are bound to this editor's choice and
    // channel in place.
    w->insertControlAt(w->keptOr<SelectorBar>(&channelChoice_, [&] {
        return new SelectorBar(&channelChoice_, 7402, VFrame::fromSize(290, 24), w);
    }), 0, 0);
    w->insertControlAt(w->keptOr<CtrlChanTypeView>(this, [&] { return new CtrlChanTypeView(this, w, 290, 58); }), 1, 0);
    // The selector bar and definition group are in rows 0 and 1; this adds the channel's editor
    // after them.
    refreshViews();
}

QWidget* CtrlChanEdit::makeModelView(QWidget* parent)
{
    return channel_ ? channel_->makeView(parent, ControlChannel::ViewEditor) : nullptr;
}

// ---- Record ----

void CtrlChanEdit::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    // What the window looks at (the object picked, the page shown, its rebuild state)
    // is no setting: an image compared for changes to save ends here.
    if (a.isImage())
        return;
    a.putLong(kRecordVersion);
    // getFrom must read these values in exactly this order, including those it throws away.
    a.putLong(buildFlag_);
    a.putObject(system_);
    a.putObject(&channelChoice_, 1);
    a.putObject(holder_);
    a.putObject(channel_);
    a.putObject(&labelChoice_, 1);
}

void CtrlChanEdit::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    const long version = ControlWindowText::readVersion(a, classInfo(), 1, kRecordVersion);
    if (!version)
        return;
    buildFlag_ = a.getLong() ? 1 : 0;
    // Comes before the choice is read, because adopting a System gives the choice its list and a
    // first selection, which the stored one then replaces. An editor that already has a System
    // keeps it.
    adoptSystem(a.getReferenceAs<System>());
    // The select callback is off while the choice is read, so a half-read record does not switch
    // the slot; the last step follows the restored selection instead.
    unlocked(channelChoice_, [&] { channelChoice_.clearSelectCB(); });
    a.getObject(&channelChoice_);
    connectChoice();
    readAndDrop(a); // the slot and channel: the choice's selection tells them again
    readAndDrop(a);
    // The stored choice must still be read to move the stream on; it ends in a local that is
    // dropped.
    OneOfList storedLabels; // the labels are offered afresh from the channel's own
    a.getObject(&storedLabels);
    // Version 1 records hold four more objects here, which are skipped.
    if (version == 1) {
        for (int i = 0; i < 4; ++i)
            readAndDrop(a);
    }
    // After a failed read the restored selection is not followed.
    if (a.ok())
        followHolder(cvCast<SystemControlChannel>(channelChoice_.getSelectedObject()));
}

int CtrlChanEdit::isEqual(const VObject* other) const
{
    const auto* o = cvCast<CtrlChanEdit>(other);
    // System, slot and channel must be the same objects. The label is compared by name, because
    // each editor builds its own label list.
    return o && ViewManager::isEqual(other) && o->system_ == system_ && o->buildFlag_ == buildFlag_ &&
                   o->channelChoice_.isEqual(&channelChoice_) && o->holder_ == holder_ &&
                   o->channel_ == channel_ &&
                   o->labelChoice_.getSelectedName() == labelChoice_.getSelectedName()
               ? 1
               : 0;
}
