#include "editors/control/LPStiffDialog.h"

#include "core/objects/LoadPathStiffness.h"
#include "core/system/System.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/OneOfList.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/TextEntry.h"

CV_REGISTER(LPStiffDialog, VerifyModalDialog)

namespace {
constexpr int kWidth = 212;
constexpr int kHeight = 150;
} // namespace

LPStiffDialog::LPStiffDialog() = default;

LPStiffDialog::LPStiffDialog(const VFont* font, LoadPathStiffness* lps, QWidget* parent, int x, int y)
    : VerifyModalDialog(font, x, y, kWidth, kHeight, parent), lps_(lps)
{
    hide();
    buildControls();
}

LPStiffDialog::~LPStiffDialog()
{
    if (connected_) {
        if (System* s = system())
            s->disconTestsRunningCB(System::StateCB(this, &LPStiffDialog::testsRunningCB));
        if (choice_)
            choice_->disconSelectionChangeCB(this, &LPStiffDialog::dataSetChoiceCB);
    }
    // The controls go before the list they show.
    delete choiceBox_;
    delete choiceTwin_;
    delete descriptionEntry_;
    if (lps_)
        lps_->freeDataSetChoices();
}

System* LPStiffDialog::system() const { return lps_ ? lps_->getOwner() : nullptr; }

bool LPStiffDialog::testsRunning() const
{
    const System* s = system();
    return s && s->testsRunning != 0;
}

void LPStiffDialog::buildControls()
{
    setTitle(Text::resource(2150));
    // A set added to the controller since the last opening is offered now.
    choice_ = lps_ ? lps_->getDataSetChoices() : nullptr;
    heading_ = new StrTextBox(2151, VFrame::fractions(0.02, 0.04, 0.90, 0.08), this);
    choiceBox_ = new ChoiceBox(choice_, VFrame::fractions(0.02, 0.13, 0.96, 0.11), this);
    choiceTwin_ = new TextBxView(choice_, VFrame::fractions(0.02, 0.13, 0.96, 0.11), this);
    descriptionLabel_ = new StrTextBox(2152, VFrame::fractions(0.02, 0.25, 0.55, 0.08), this);
    // The description is the library's: nothing typed there would be kept, so the
    // entry shows it read-only.
    description_.lock(1);
    descriptionEntry_ = new TextEntry(&description_, VFrame::fractions(0.02, 0.33, 0.96, 0.53), this);
    if (choice_) {
        choice_->conSelectionChangeCB(this, &LPStiffDialog::dataSetChoiceCB);
        dataSetChoiceCB(*choice_, nullptr);
    }
    if (System* s = system())
        s->conTestsRunningCB(System::StateCB(this, &LPStiffDialog::testsRunningCB));
    connected_ = true;
    testsRunningCB(testsRunning() ? 1 : 0);
    setInitialFocusObj(choiceBox_);
}

int LPStiffDialog::dataSetChoiceCB(OneOfList& choice, MStatus* status)
{
    selectedName_ = choice.getSelectedName();
    Text text;
    MStatus local;
    if (lps_ && !lps_->getDataSetDescription(selectedName_, text, &local)) {
        // The operator is told at once, whether the dialog is being built or the
        // selection moved: a choice does not pass on what its followers report.
        local.display();
    }
    description_.puts(text);
    if (status)
        status->clear();
    return 1;
}

int LPStiffDialog::testsRunningCB(long running)
{
    choiceBox_->hideWindow(running ? 1 : 0);
    choiceTwin_->hideWindow(running ? 0 : 1);
    return 1;
}

int LPStiffDialog::applyChanges(MStatus* status)
{
    if (!lps_)
        return 1;
    if (choice_)
        selectedName_ = choice_->getSelectedName();
    if (testsRunning()) {
        // No set goes to the controller in the middle of a test: the held set stays.
        if (LoadPathStiffness::isNoCorrection(selectedName_) && LoadPathStiffness::isNoCorrection(lps_->getSelectedName()))
            return 1;
        if (selectedName_ == lps_->getSelectedName())
            return 1;
        MStatus::handleIt(MStatus(1372), status);
        return 0;
    }
    // A refusal (1370) is shown once, by the dialog's OK.
    return lps_->setDataSet(selectedName_, status);
}
