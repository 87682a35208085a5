/*
 * Stacks two fixed choice rows and, beneath them, the compensator editors of one Controller
 * channel. The constructor records the channel type and the compensator classes; rebind() compares
 * a new channel with that record and, on a match, points the existing widgets at it instead of
 * building new ones. A state watch on the channel's owner calls applyLockState(), which switches
 * both choices between editable and read-only.
 */
#include "editors/control/CtrlCtrlEditView.h"

#include "control/Compensator.h"
#include "control/ControllerCtrlChan.h"
#include "core/objects/MutexGenList.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"

CV_REGISTER(CtrlCtrlEditView, CtrlContainer)

namespace {
// A null item adds a null class, so positions here match positions in the compensator list and
// rebind() notices a gap.
std::vector<const VClass*> compensatorClasses(ControllerCtrlChan* channel)
{
    std::vector<const VClass*> classes;
    if (channel->compensators)
        for (int i = 0; i < channel->compensators->getCount(); ++i) {
            VObject* item = channel->compensators->getItemAt(i);
            classes.push_back(item ? item->iam() : nullptr);
        }
    return classes;
}
} // namespace

CtrlCtrlEditView::CtrlCtrlEditView() = default;

CtrlCtrlEditView::CtrlCtrlEditView(ControllerCtrlChan* channel, QWidget* parent, int width, int height)
    : CtrlContainer(VFrame::fromSize(width, height), parent), channel_(channel)
{
    if (channel_)
        states_.watch(channel_->getOwner(), [this] { applyLockState(); });

    // The compensators that have an editor, in the order of the channel's list.
    if (channel_) {
        channelType_ = channel_->channelType;
        compensatorClasses_ = compensatorClasses(channel_);
    }
    // An item that is no Compensator, or whose view is no VWindow, gets no row. With editors for
    // items 0 and 2 only, rowCompensators_ is {0, 2}.
    if (channel_ && channel_->compensators)
        for (int i = 0; i < channel_->compensators->getCount(); ++i)
            if (auto* comp = cvCast<Compensator>(channel_->compensators->getItemAt(i)))
                if (auto* view = dynamic_cast<VWindow*>(comp->makeView(this, Compensator::ViewEnable))) {
                    compensators_.push_back(view);
                    rowCompensators_.push_back(i);
                }
    const int n = static_cast<int>(compensators_.size());
    // Three editors give 16 * 3 + 16 * 2 = 80, which replaces the height passed in.
    height_ = kRowHeight * n + kRowHeight * kChoiceRows;
    const double h = height_;
    setFrame(VFrame::fromSize(width, height_));

    auto caption = [&](double top) { return VFrame::fractions(0.01, (top + 1.6) / h, 0.44, 12.8 / h); };
    auto editor = [&](double top) { return VFrame::fractions(0.47, (top + 1.6) / h, 0.505, 12.8 / h); };
    driveTypeCaption_ = new StrTextBox(7460, caption(0), this);
    driveTypeBox_ = new ChoiceBox(channel_ ? &channel_->driveTypeChoice : nullptr, editor(0), this);
    autoTuneCaption_ = new StrTextBox(7461, caption(kRowHeight), this);
    autoTuneBox_ =
        new ChoiceBox(channel_ ? &channel_->autoTuneModeChoice : nullptr, editor(kRowHeight), this);
    driveTypeTwin_ = ReadOnlyTwin(driveTypeBox_);
    autoTuneTwin_ = ReadOnlyTwin(autoTuneBox_);

    // Without a compensator editor there is no compensator area to divide.
    for (int i = 0; i < n; ++i) {
        VWindow* view = compensators_[static_cast<std::size_t>(i)];
        // The editors share what the choice rows leave: with n = 3 and h = 80 each is (1 - 32 /
        // 80) / 3 = 0.2 high, starting at 0.4, 0.6 and 0.8.
        view->setFrame(VFrame::fractions(0.0, (kRowHeight * i + kRowHeight * kChoiceRows) / h, 1.0,
                                         (1.0 - kRowHeight * kChoiceRows / h) / n));
        view->show();
    }
    applyLockState();
}

CtrlCtrlEditView::~CtrlCtrlEditView()
{
    states_.stop();
}

bool CtrlCtrlEditView::rebind(VObject* model)
{
    // The checks precede the first assignment, so a false return leaves the view on its old
    // channel.
    auto* channel = cvCast<ControllerCtrlChan>(model);
    if (!channel || !channel_ || channel->channelType != channelType_ ||
        compensatorClasses(channel) != compensatorClasses_)
        return false;
    channel_ = channel;
    states_.watch(channel_->getOwner(), [this] { applyLockState(); });
    driveTypeBox_->setup(&channel_->driveTypeChoice);
    autoTuneBox_->setup(&channel_->autoTuneModeChoice);
    driveTypeTwin_.rebindTwin();
    autoTuneTwin_.rebindTwin();
    // The same compensator classes in the same order: the same rows, each bound to the
    // compensator in its place.
    for (std::size_t row = 0; row < compensators_.size(); ++row)
        compensators_[row]->rebind(channel_->compensators->getItemAt(rowCompensators_[row]));
    applyLockState();
    return true;
}

void CtrlCtrlEditView::applyLockState()
{
    // The boxes are null in a default-constructed view and until the constructor has made them.
    if (!driveTypeBox_)
        return;
    const bool readOnly = states_.eitherSet();
    driveTypeTwin_.showReadOnly(readOnly);
    autoTuneTwin_.showReadOnly(readOnly);
}
