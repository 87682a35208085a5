/*
 * Follows a chain of selections: the channel choice gives a slot, the slot its held channel, the
 * channel its mode slots, and the mode choice the slot whose held mode is edited. Picks, list
 * changes and replacements enter the chain at their own level and work downwards; modeReplaced()
 * at its end rebuilds the labels and refreshes the views. The follow functions move the
 * replacement callbacks from the old holder to the new one. A full record stores the chain, but
 * loading derives it again from the selections of the two choices.
 */
#include "editors/control/CtrlModeEdit.h"

#include "control/ControlChannel.h"
#include "control/ControlMode.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "editors/control/ControlWindowText.h"
#include "editors/control/CtrlModeTypeView.h"
#include "platform/parameters/GenList.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(CtrlModeEdit, ControlEditor)

namespace {
using ChannelReplacedCB = SystemControlChannel::ChannelReplacedCB;
using ModeReplacedCB = SystemControlMode::ModeReplacedCB;
using FeedbackCB = ControlMode::FeedbackChangeCB;
} // namespace

CtrlModeEdit::CtrlModeEdit()
{
    initialize();
    connectChoices();
}

CtrlModeEdit::CtrlModeEdit(System* system, ApplicationViewManager* views, const VFont* viewFont,
                           VMenuItem* menuItem, VButton* button)
    : ControlEditor(system, views, menuItem, button)
{
    initialize();
    storeViewFont(viewFont);
    // The callbacks are connected before systemAdopted() gives the channel choice its list, so a
    // selection made by setList() can reach this editor.
    connectChoices();
    systemAdopted();
}

CtrlModeEdit::~CtrlModeEdit()
{
    // The window goes first, while the choices its bars are bound to still exist. The choices'
    // callbacks come off next, so releasing the lists below cannot call back into this editor.
    disconnectSystem();
    destroyWindow();
    unlocked(channelChoice_, [&] { channelChoice_.clearSelectCB(); });
    unlocked(modeChoice_, [&] { modeChoice_.clearSelectCB(); });
    channelChoice_.disconSetupChangeCB(this, &CtrlModeEdit::choiceChanged);
    modeChoice_.disconSetupChangeCB(this, &CtrlModeEdit::choiceChanged);
    // A null holder runs down the whole chain: it disconnects the channel slot, then through
    // channelReplaced() the mode slot and the mode's feedback callback.
    followChannelHolder(nullptr);
    modeChoice_.releaseList();
    channelChoice_.releaseList();
    modeNames_.follow(nullptr);
    channelNames_.follow(nullptr);
}

void CtrlModeEdit::initialize()
{
    ControlWindowText::initialize(*this, ControlWindowText::kCtrlModeEdit);
    channel_ = nullptr;
    channelHolder_ = nullptr;
    mode_ = nullptr;
    modeHolder_ = nullptr;
    buildFlag_ = 1;
}

void CtrlModeEdit::connectChoices()
{
    // A pick arrives through the select callback, a selection moved by a list change through the
    // setup callback, so each choice needs both.
    unlocked(modeChoice_, [&] { modeChoice_.setSelectCB(this, &CtrlModeEdit::modeChosen); });
    unlocked(channelChoice_, [&] { channelChoice_.setSelectCB(this, &CtrlModeEdit::channelChosen); });
    channelChoice_.conSetupChangeCB(this, &CtrlModeEdit::choiceChanged);
    modeChoice_.conSetupChangeCB(this, &CtrlModeEdit::choiceChanged);
}

void CtrlModeEdit::systemAdopted()
{
    // Without a System or its hardware list the choice keeps what it has. The names are filled in
    // before the choice takes them over.
    if (system_ && system_->channelHardwareList) {
        channelNames_.follow(system_->channelHardwareList);
        channelChoice_.setList(&channelNames_);
    }
}

TextParm* CtrlModeEdit::getNameParm() const
{
    return mode_ ? &mode_->getNameParm() : nullptr;
}

OneOfList* CtrlModeEdit::getTypeChoice() const
{
    return modeHolder_ ? &modeHolder_->getTypeChoice() : nullptr;
}

// ---- Following the channel, its mode slot and the mode ----

int CtrlModeEdit::channelChosen(ListItem& item, MStatus*)
{
    followChannelHolder(cvCast<SystemControlChannel>(item.getObject()));
    return 1;
}

void CtrlModeEdit::followChannelHolder(SystemControlChannel* holder)
{
    // The old slot is disconnected while channelHolder_ still names it. Following the same slot
    // again is harmless to the callbacks: one disconnect and one connect leave a single
    // connection.
    if (channelHolder_)
        channelHolder_->disconChannelReplacedCB(ChannelReplacedCB(this, &CtrlModeEdit::channelReplaced));
    channelHolder_ = holder;
    channelReplaced(holder ? holder->getHeldChannel() : nullptr);
    if (channelHolder_)
        channelHolder_->conChannelReplacedCB(ChannelReplacedCB(this, &CtrlModeEdit::channelReplaced));
}

int CtrlModeEdit::channelReplaced(ControlChannel* channel)
{
    channel_ = channel;
    // A new channel shows its first mode slot.
    if (channel_ && channel_->modeSlots && channel_->modeSlots->getCount() > 0) {
        modeNames_.follow(channel_->modeSlots);
        modeChoice_.setList(&modeNames_, 0);
    } else {
        // The choice releases the names before they are emptied, so their removal does not move
        // its selection. The mode slot is then dropped directly.
        modeChoice_.releaseList();
        modeNames_.follow(nullptr);
        followModeHolder(nullptr);
    }
    return 1;
}

int CtrlModeEdit::choiceChanged(Parameter& choice, MStatus*)
{
    // The System changed a list under a choice: the choice moved without a pick.
    if (&choice == &channelChoice_) {
        auto* holder = cvCast<SystemControlChannel>(channelChoice_.getSelectedObject());
        // Without this comparison a list change that leaves the selected slot alone would follow
        // the channel anew and put the mode choice back on its first slot.
        if (holder != channelHolder_)
            followChannelHolder(holder);
    } else if (&choice == &modeChoice_) {
        auto* holder = cvCast<SystemControlMode>(modeChoice_.getSelectedObject());
        if (holder != modeHolder_)
            followModeHolder(holder);
    }
    return 1;
}

int CtrlModeEdit::modeChosen(ListItem& item, MStatus*)
{
    followModeHolder(cvCast<SystemControlMode>(item.getObject()));
    return 1;
}

void CtrlModeEdit::followModeHolder(SystemControlMode* holder)
{
    // The same order as in followChannelHolder(), one level down. A null holder reaches
    // modeReplaced() as a null mode, which leaves the label choice empty and locked.
    if (modeHolder_)
        modeHolder_->disconModeReplacedCB(ModeReplacedCB(this, &CtrlModeEdit::modeReplaced));
    modeHolder_ = holder;
    modeReplaced(holder ? holder->getHeldMode() : nullptr);
    if (modeHolder_)
        modeHolder_->conModeReplacedCB(ModeReplacedCB(this, &CtrlModeEdit::modeReplaced));
}

void CtrlModeEdit::unfollowMode()
{
    if (mode_)
        mode_->disconFeedbackChangeCB(FeedbackCB(this, &CtrlModeEdit::feedbackChanged));
    mode_ = nullptr;
}

int CtrlModeEdit::modeReplaced(ControlMode* mode)
{
    // The old mode is disconnected before mode_ changes, and the labels are rebuilt before
    // refreshViews(), so the views find choices that belong to the new mode.
    unfollowMode();
    mode_ = mode;
    rebuildLabelList();
    if (mode_)
        mode_->conFeedbackChangeCB(FeedbackCB(this, &CtrlModeEdit::feedbackChanged));
    refreshViews();
    return 1;
}

int CtrlModeEdit::feedbackChanged(const Text&, const Text&)
{
    // The arguments are not used; the labels are built from the dimension and type name the mode
    // itself holds.
    rebuildLabelList();
    return 1;
}

void CtrlModeEdit::rebuildLabelList()
{
    auto labels = std::make_unique<GenList>();
    // An earlier mode without a feedback dimension may have left the choice locked.
    labelChoice_.unlock();
    if (!mode_ || mode_->feedbackDimension.isEmpty()) {
        // Without a feedback dimension there is no label to choose.
        installLabels(std::move(labels), Text());
        labelChoice_.lock(1);
        return;
    }
    for (int i = 0; i < kLabelLetters; ++i) {
        // With the dimension "Force" and the type name "PIDF", i = 0 gives "Force A PIDF" and i =
        // 19 gives "Force T PIDF".
        const char16_t letter[] = {u' ', static_cast<char16_t>(u'A' + i), u' ', 0};
        labels->addItem(mode_->feedbackDimension + Text(letter) + mode_->typeName, nullptr);
    }
    // The filtering must come before installLabels(), which takes ownership of the list. A mode
    // with no channel is offered all twenty labels.
    if (ControlChannel* owner = mode_->channel)
        owner->removeUsedModeLabels(*labels, mode_->label);
    installLabels(std::move(labels), mode_->label);
}

int CtrlModeEdit::applyLabel(ListItem& item, MStatus* status)
{
    return mode_ ? mode_->setLabel(item, status) : 0;
}

// ---- The window ----

void CtrlModeEdit::buildContents()
{
    OrderedView* w = window();
    // Without a window the flag stays 1, so a later call can still build the rows; once built,
    // further calls do nothing.
    if (!w || buildFlag_ != 1)
        return;
    buildFlag_ = 0;
    // Over File > Open the rows the window kept are bound to this editor's choices and
    // mode in place.
    w->insertControlAt(w->keptOr<SelectorBar>(&channelChoice_, [&] {
        return new SelectorBar(&channelChoice_, 7402, VFrame::fromSize(290, 24), w);
    }), 0, 0);
    w->insertControlAt(w->keptOr<SelectorBar>(&modeChoice_, [&] {
        return new SelectorBar(&modeChoice_, 7403, VFrame::fromSize(290, 24), w);
    }), 1, 0);
    // This row number must agree with typeRow().
    w->insertControlAt(w->keptOr<CtrlModeTypeView>(this, [&] { return new CtrlModeTypeView(this, w, 290, 58); }), 2, 0);
    refreshViews();
}

QWidget* CtrlModeEdit::makeModelView(QWidget* parent)
{
    return mode_ ? mode_->makeView(parent, ControlMode::ViewDefinition) : nullptr;
}

// ---- Record ----

void CtrlModeEdit::putTo(VArchiver& a)
{
    a.putLong(kRecordVersion);
    ViewManager::putTo(a);
    // What the window looks at (the object picked, the page shown, its rebuild state)
    // is no setting: an image compared for changes to save ends here.
    if (a.isImage())
        return;
    // getFrom() reads these fields in exactly this order, so a change here needs the same change
    // there and a new record version.
    a.putLong(buildFlag_);
    a.putObject(system_);
    a.putObject(&channelChoice_, 1);
    a.putObject(channelHolder_);
    a.putObject(channel_);
    a.putObject(&modeChoice_, 1);
    a.putObject(modeHolder_);
    a.putObject(mode_);
    a.putObject(&labelChoice_, 1);
}

void CtrlModeEdit::getFrom(VArchiver& a)
{
    if (!ControlWindowText::readVersion(a, classInfo(), kRecordVersion, kRecordVersion))
        return;
    ViewManager::getFrom(a);
    buildFlag_ = a.getLong() ? 1 : 0;
    adoptSystem(a.getReferenceAs<System>());
    // The select callback is off while the choice is read, so restoring a selection is not taken
    // for a pick; the holder is followed explicitly afterwards.
    unlocked(channelChoice_, [&] { channelChoice_.clearSelectCB(); });
    a.getObject(&channelChoice_);
    unlocked(channelChoice_, [&] { channelChoice_.setSelectCB(this, &CtrlModeEdit::channelChosen); });
    // This must precede reading the mode choice: following a channel selects its first mode slot,
    // which would overwrite the stored mode selection.
    if (a.ok())
        followChannelHolder(cvCast<SystemControlChannel>(channelChoice_.getSelectedObject()));
    readAndDrop(a); // the holder and channel: the choice's selection tells them again
    readAndDrop(a);
    unlocked(modeChoice_, [&] { modeChoice_.clearSelectCB(); });
    a.getObject(&modeChoice_);
    unlocked(modeChoice_, [&] { modeChoice_.setSelectCB(this, &CtrlModeEdit::modeChosen); });
    readAndDrop(a); // the holder and mode: the choice's selection tells them again
    readAndDrop(a);
    OneOfList storedLabels; // offered afresh from the mode's own label
    a.getObject(&storedLabels);
    // After a failed read the mode holder is not taken from the choice.
    if (a.ok())
        followModeHolder(cvCast<SystemControlMode>(modeChoice_.getSelectedObject()));
}

int CtrlModeEdit::isEqual(const VObject* other) const
{
    // The label choice is compared by its selected name alone, since its list is derived from the
    // mode.
    const auto* o = cvCast<CtrlModeEdit>(other);
    return o && ViewManager::isEqual(other) && o->system_ == system_ && o->buildFlag_ == buildFlag_ &&
                   o->channelChoice_.isEqual(&channelChoice_) && o->modeChoice_.isEqual(&modeChoice_) &&
                   o->channelHolder_ == channelHolder_ && o->modeHolder_ == modeHolder_ &&
                   o->mode_ == mode_ && o->labelChoice_.getSelectedName() == labelChoice_.getSelectedName()
               ? 1
               : 0;
}
