/*
 * Shows the name and kind of the output that the host has selected. The name has an editor and a
 * read-only twin on the same parameter, while the kind has a single choice box. bindOutput moves
 * the controls to the host's current output, updateEditState picks editor or twin, and rebind does
 * both for a new host.
 */
#include "editors/signals/OutChanTypeView.h"

#include "editors/signals/OutputSignalEdit.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/VfyEditLineView.h"

CV_REGISTER(OutChanTypeView, CtrlGroupBox)

OutChanTypeView::OutChanTypeView() = default;

OutChanTypeView::OutChanTypeView(OutputSignalEdit* host, QWidget* parent, int width, int height)
    : CtrlGroupBox(4402, VFrame::fromSize(width, height), parent), host_(host)
{
    nameCaption_ = new StrTextBox(4403, VFrame::fractions(0.01, 0.29, 0.295, 0.3), this);
    typeCaption_ = new StrTextBox(4404, VFrame::fractions(0.01, 0.62, 0.295, 0.3), this);
    nameLine_ = new VfyEditLineView(host ? host->getOutputNameParm() : nullptr,
                                    VFrame::fractions(0.35, 0.27, 0.625, 0.3), this);
    nameTwin_ = ReadOnlyTwin(nameLine_);
    typeBox_ = new ChoiceBox(host ? host->getOutputTypeList() : nullptr,
                             VFrame::fractions(0.35, 0.62, 0.625, 0.3), this);
    updateEditState(0);
}

OutChanTypeView::~OutChanTypeView() = default;

void OutChanTypeView::bindOutput(OutputSignalEdit* host)
{
    host_ = host;
    // Without a host the controls keep their earlier bindings; without controls there is nothing
    // to bind.
    if (!host_ || !nameLine_)
        return;
    nameLine_->setupText(host_->getOutputNameParm());
    nameTwin_.twin()->setupText(host_->getOutputNameParm());
    typeBox_->setup(host_->getOutputTypeList());
}

void OutChanTypeView::updateEditState(int)
{
    if (!host_ || !nameLine_)
        return;
    // The kind choice is never hidden: the slot's list decides what it offers.
    nameTwin_.showReadOnly(host_->testsRunning() != 0);
}

bool OutChanTypeView::rebind(VObject* model)
{
    auto* host = cvCast<OutputSignalEdit>(model);
    if (!host || !nameLine_)
        return false;
    bindOutput(host);
    // Binding does not change which of editor and twin shows, and the new host's tests may be in
    // another state.
    updateEditState(0);
    return true;
}
