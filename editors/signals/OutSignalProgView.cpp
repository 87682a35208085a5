/*
 * Offers a Programmable output the labels it may take and hands a pick to the output's setLabel,
 * whose result goes back to the choice. The choice and its list belong to the group, so the list
 * is built afresh for each output bound. The lock follows testsRunning of the output's System,
 * which is reached through the output itself.
 */
#include "editors/signals/OutSignalProgView.h"

#include "core/system/System.h"
#include "editors/signals/SignalWindowText.h"
#include "outputs/Programmable.h"
#include "platform/parameters/GenList.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"

CV_REGISTER(OutSignalProgView, CtrlGroupBox)

OutSignalProgView::OutSignalProgView() = default;

OutSignalProgView::OutSignalProgView(Programmable* output, QWidget* parent, int width, int height)
    : CtrlGroupBox(4420, VFrame::fromSize(width, height), parent), output_(output)
{
    connectCallbacks();
    buildLabelChoices();
    labelCaption_ = new StrTextBox(4421, VFrame::fractions(0.01, 0.4, 0.295, 0.5), this);
    labelBox_ = new ChoiceBox(&labelChoice_, VFrame::fractions(0.35, 0.4, 0.625, 0.5), this);
    updateLock();
}

// Callbacks go first so that none reaches a half-dismantled group. The box then lets go of the
// choice, and the choice of its list, because labels_ is declared after labelChoice_ and is
// therefore destroyed before it.
OutSignalProgView::~OutSignalProgView()
{
    disconnectSystem();
    labelChoice_.unlock();
    labelChoice_.clearSelectCB();
    if (labelBox_)
        labelBox_->setup(nullptr);
    labelChoice_.releaseList();
}

void OutSignalProgView::connectCallbacks()
{
    if (System* system = output_ ? output_->getOwner() : nullptr) {
        system->conTestsRunningCB(System::StateCB(this, &OutSignalProgView::testsRunningChanged));
        followsSystem_ = true;
    }
    SignalWindowText::unlocked(labelChoice_,
                               [&] { labelChoice_.setSelectCB(this, &OutSignalProgView::labelSelected); });
}

void OutSignalProgView::disconnectSystem()
{
    // The System is found through output_, so this must run while output_ is still the old output;
    // rebind keeps to that order. Clearing followsSystem_ makes a second call do nothing.
    if (followsSystem_ && output_ && output_->getOwner())
        output_->getOwner()->disconTestsRunningCB(
            System::StateCB(this, &OutSignalProgView::testsRunningChanged));
    followsSystem_ = false;
}

bool OutSignalProgView::rebind(VObject* model)
{
    auto* output = cvCast<Programmable>(model);
    if (!output || !output_ || !labelBox_)
        return false;
    disconnectSystem();
    output_ = output;
    if (System* system = output_->getOwner()) {
        system->conTestsRunningCB(System::StateCB(this, &OutSignalProgView::testsRunningChanged));
        followsSystem_ = true;
    }
    // The choice is the group's own: it takes the output's labels even while locked,
    // and is then locked by the output's System.
    SignalWindowText::unlocked(labelChoice_, [&] { buildLabelChoices(); });
    updateLock();
    return true;
}

void OutSignalProgView::buildLabelChoices()
{
    auto fresh = std::make_unique<GenList>();
    for (int n = 1; n <= Programmable::kSources; ++n)
        fresh->addItem(Programmable::labelOf(n), nullptr);
    if (output_)
        output_->removeUsedLabels(*fresh);
    // The output's own label is shown chosen. An output without one (or with one not
    // offered) takes the first free label at once, which connects it to that source.
    const Text current = output_ ? output_->label : Text();
    // The index is a position in the shortened list, not the label's number less one: with
    // Programmable1 and Programmable2 taken out, Programmable3 is at 0.
    const int index = current.isEmpty() ? -1 : fresh->getIndexOfName(current);
    // The choice refers to the old list until setList has switched it, so the old list is kept
    // alive to the end of this function.
    std::unique_ptr<GenList> kept = std::move(labels_);
    labels_ = std::move(fresh);
    quiet_ = true;
    labelChoice_.setList(labels_.get(), index);
    quiet_ = false;
    if (index < 0 && output_ && labels_->getCount() > 0) {
        MStatus failure;
        if (!labelChoice_.setSelectedIndex(0, &failure) && !failure.isOk())
            failure.display();
    }
}

int OutSignalProgView::labelSelected(ListItem& item, MStatus* status)
{
    // quiet_ is set while buildLabelChoices installs a list; accepting here without calling
    // setLabel keeps that from counting as a pick.
    if (quiet_)
        return 1;
    if (!output_)
        return 0;
    return output_->setLabel(item.getName(), status);
}

int OutSignalProgView::testsRunningChanged(long)
{
    updateLock();
    return 1;
}

void OutSignalProgView::updateLock()
{
    // The state is read from the System, not from the callback's argument, so construction and
    // rebind can use the same step. Without a System the choice is left unlocked.
    System* system = output_ ? output_->getOwner() : nullptr;
    labelChoice_.lock(system && system->testsRunning ? 1 : 0);
}
