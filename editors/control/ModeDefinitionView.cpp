/*
 * Lays out captioned choices of a control mode and switches each between its choice box and its
 * read-only twin. The watch on the mode's owner calls applyLockState, which reads the watched
 * states and passes one answer to the twins. rebindMode keeps the controls and points them at
 * another mode.
 */
#include "editors/control/ModeDefinitionView.h"

#include "control/ControlMode.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"

CV_REGISTER(ModeDefinitionView, CtrlGroupBox)

namespace {
// The order is that on the screen, not that of Row: Feedback is 0 in Row, but its height is
// kRowY[1]. Index this array by position, not by a Row.
constexpr double kRowY[3] = {0.20, 0.47, 0.72}; // command source, feedback, third row
constexpr double kRowHeight = 0.23;
constexpr int kCommandSourceCaption = 7421;
} // namespace

ModeDefinitionView::ModeDefinitionView() = default;

ModeDefinitionView::ModeDefinitionView(ControlMode* mode, OneOfList* third, QWidget* parent, int width,
                                       int height, const Texts& texts)
    : CtrlGroupBox(texts.title, VFrame::fromSize(width, height), parent), mode_(mode)
{
    if (mode_)
        states_.watch(mode_->getOwner(), [this] { applyLockState(); });
    auto caption = [](double y) { return VFrame::fractions(0.01, y, 0.44, kRowHeight); };
    auto editor = [](double y) { return VFrame::fractions(0.47, y, 0.505, kRowHeight); };
    captions_[CommandSource] = new StrTextBox(kCommandSourceCaption, caption(kRowY[0]), this);
    captions_[Feedback] = new StrTextBox(texts.feedbackCaption, caption(kRowY[1]), this);
    captions_[Third] = new StrTextBox(texts.thirdCaption, caption(kRowY[2]), this);
    boxes_[CommandSource] =
        new ChoiceBox(mode_ ? &mode_->commandSourceChoice : nullptr, editor(kRowY[0]), this);
    boxes_[Feedback] = new ChoiceBox(mode_ ? &mode_->feedbackChoice : nullptr, editor(kRowY[1]), this);
    boxes_[Third] = new ChoiceBox(third, editor(kRowY[2]), this);
    // Each twin is made from its box, so the boxes have to exist first.
    for (Row row : {CommandSource, Feedback, Third})
        twins_[row] = ReadOnlyTwin(boxes_[row]);
    applyLockState();
}

ModeDefinitionView::~ModeDefinitionView()
{
    // The watch's callback captures this and uses twins_, so it is stopped before the members go.
    states_.stop();
}

void ModeDefinitionView::rebindMode(ControlMode* mode, OneOfList* third)
{
    mode_ = mode;
    states_.watch(mode_ ? mode_->getOwner() : nullptr, [this] { applyLockState(); });
    boxes_[CommandSource]->setup(mode_ ? &mode_->commandSourceChoice : nullptr);
    boxes_[Feedback]->setup(mode_ ? &mode_->feedbackChoice : nullptr);
    boxes_[Third]->setup(third);
    // The twins follow once their boxes hold the new choices, and the lock state is then applied
    // for the new owner.
    for (ReadOnlyTwin& twin : twins_)
        twin.rebindTwin();
    applyLockState();
}

int ModeDefinitionView::testsRunningCB(long)
{
    return applyLockState();
}

int ModeDefinitionView::hydraulicsOnCB(long)
{
    return applyLockState();
}

int ModeDefinitionView::applyLockState()
{
    const bool readOnly = states_.eitherSet();
    for (ReadOnlyTwin& twin : twins_)
        twin.showReadOnly(readOnly);
    return 1;
}
