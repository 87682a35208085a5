/*
 * Lays out five captioned editors for the signal that the host has selected, taking every
 * parameter and list from the host. bindSignal points the editors and their twins at what the host
 * holds now, and updateEditState then chooses which of each pair shows. A change of type first
 * passes through confirmTypeChange, which follows the users of the signal to list what would be
 * lost and lets the operator cancel.
 */
#include "editors/signals/InChanTypeView.h"

#include "core/system/SystemParts.h"
#include "editors/signals/SignalEdit.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/ModalDriver.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "signals/CalculatedInput.h"

#include <algorithm>
#include <vector>

CV_REGISTER(InChanTypeView, CtrlGroupBox)

namespace {
constexpr double kCaptionX = 0.01, kCaptionWidth = 0.315;
constexpr double kEditorX = 0.35, kEditorWidth = 0.625;
constexpr double kRowHeight = 0.14;
constexpr double kNameY = 0.10, kTypeY = 0.28, kDimensionY = 0.46, kUnitY = 0.64, kLabelY = 0.82;

VFrame captionAt(double y)
{
    return VFrame::fractions(kCaptionX, y, kCaptionWidth, kRowHeight);
}

VFrame editorAt(double y)
{
    return VFrame::fractions(kEditorX, y, kEditorWidth, kRowHeight);
}
} // namespace

InChanTypeView::InChanTypeView() = default;

InChanTypeView::InChanTypeView(SignalEdit* host, QWidget* parent, int width, int height)
    : CtrlGroupBox(3402, VFrame::fromSize(width, height), parent), host_(host)
{
    nameCaption_ = new StrTextBox(3403, captionAt(kNameY), this);
    dimensionCaption_ = new StrTextBox(3405, captionAt(kDimensionY), this);
    labelCaption_ = new StrTextBox(3407, captionAt(kLabelY), this);
    typeCaption_ = new StrTextBox(3404, captionAt(kTypeY), this);
    unitCaption_ = new StrTextBox(3406, captionAt(kUnitY), this);

    nameLine_ = new VfyEditLineView(host ? host->getSignalNameParm() : nullptr, editorAt(kNameY), this);
    dimensionBox_ = new ChoiceBox(host ? host->getDimensionList() : nullptr, editorAt(kDimensionY), this);
    labelBox_ = new ChoiceBox(host ? host->getLabelList() : nullptr, editorAt(kLabelY), this);
    typeBox_ = new ChoiceBox(host ? host->getSignalTypeList() : nullptr, editorAt(kTypeY), this);
    unitBox_ = new ChoiceBox(host ? host->getUnitList() : nullptr, editorAt(kUnitY), this);

    // The unit box gets no twin, because it stays editable in every state.
    nameTwin_ = ReadOnlyTwin(nameLine_);
    dimensionTwin_ = ReadOnlyTwin(dimensionBox_);
    labelTwin_ = ReadOnlyTwin(labelBox_);
    typeTwin_ = ReadOnlyTwin(typeBox_);
    typeBox_->setConfirm([this](int) { return confirmTypeChange(); });
    updateEditState(0);
}

bool InChanTypeView::confirmTypeChange()
{
    InputSignal* signal = host_ ? host_->getCurrentSignal() : nullptr;
    if (!signal)
        return true;
    // The new signal replaces this one: every calculated input whose equation names
    // it loses its equation, and so do those that name them in turn.
    std::vector<KRMSysObject*> lost;
    std::vector<KRMSysObject*> named{signal};
    // The list grows during the walk, so it is read by index: push_back may move the storage and
    // would break an iterator. If B uses A and C uses B, named grows from {A} to {A, B} to {A, B,
    // C}, and lost ends as {B, C}.
    for (size_t i = 0; i < named.size(); ++i) {
        const GenList& users = named[i]->getUsers();
        for (int u = 0; u < users.getCount(); ++u) {
            auto* calculated = cvCast<CalculatedInput>(users.getItemAt(u));
            // A calculation that is not defined has no equation to lose. Skipping the signal
            // itself and whatever is already in lost also ends the walk when equations name each
            // other in a ring.
            if (!calculated || !calculated->isDefined() || calculated == signal ||
                std::find(lost.begin(), lost.end(), calculated) != lost.end())
                continue;
            lost.push_back(calculated);
            named.push_back(calculated);
        }
    }
    // Everything else that loses the signal or one of those calculations: its users
    // (meters, control modes, detectors, outputs) and what the subsystems find (scope
    // traces, pane lines, the input's own acting limits).
    std::vector<Text> others;
    auto note = [&](const Text& line) {
        // A user of both the signal and a lost calculation is listed once. The comparison is by
        // text, so two objects of the same name share a line.
        if (std::find(others.begin(), others.end(), line) == others.end())
            others.push_back(line);
    };
    for (KRMSysObject* gone : named) {
        const GenList& users = gone->getUsers();
        for (int u = 0; u < users.getCount(); ++u) {
            auto* user = dynamic_cast<KRMSysObject*>(users.getItemAt(u));
            // Calculated inputs are left out here because the first pass has dealt with them.
            if (user && !cvCast<CalculatedInput>(user))
                note(user->getName());
        }
        std::vector<Text> found;
        for (SystemParts::SignalUseFinder find : SystemParts::get().signalUseFinders)
            find(signal->getOwner(), gone, found);
        for (const Text& line : found)
            note(line);
    }
    // With nothing to lose, the change goes ahead without a question.
    if (lost.empty() && others.empty())
        return true;
    // The first sentence depends on whether anything besides calculations is lost. With lost {B}
    // and others {M}, the message is text 3437, a blank line, B, M, a blank line and text 3436.
    Text text = Text::resource(others.empty() ? 3429 : 3437) + Text(u"\n");
    for (KRMSysObject* c : lost)
        text += Text(u"\n") + c->getName();
    for (const Text& line : others)
        text += Text(u"\n") + line;
    text += Text(u"\n\n") + Text::resource(3436);
    return Modal::messageBox(window(), text, Text::resource(3400),
                             MessageBoxFlags::OkCancel | MessageBoxFlags::IconExclamation) == MessageBoxResult::Ok;
}

InChanTypeView::~InChanTypeView() = default;

void InChanTypeView::bindSignal(SignalEdit* host)
{
    // A null host is stored too: the controls then keep their earlier bindings, and
    // updateEditState does nothing.
    host_ = host;
    if (!host_ || !nameLine_)
        return;
    nameLine_->setupText(host_->getSignalNameParm());
    // A twin has its own binding, so it must move along with its editor or it would go on showing
    // the earlier parameter.
    nameTwin_.twin()->setupText(host_->getSignalNameParm());
    typeBox_->setup(host_->getSignalTypeList());
    dimensionBox_->setup(host_->getDimensionList());
    unitBox_->setup(host_->getUnitList());
    labelBox_->setup(host_->getLabelList());
    typeTwin_.twin()->setupOneOfList(host_->getSignalTypeList());
    dimensionTwin_.twin()->setupOneOfList(host_->getDimensionList());
    labelTwin_.twin()->setupOneOfList(host_->getLabelList());
}

void InChanTypeView::updateEditState(int)
{
    if (!host_ || !nameLine_)
        return;
    const bool testsRunning = host_->testsRunning() != 0;
    const bool hydraulicsOn = host_->hydraulicsOn() != 0;
    // Running tests freeze all but the units; hydraulics alone only what the
    // controller's feedback depends on (type and dimension).
    nameTwin_.showReadOnly(testsRunning);
    labelTwin_.showReadOnly(testsRunning);
    // With hydraulics on and no tests running, type and dimension are read-only while name and
    // label can still be edited.
    typeTwin_.showReadOnly(testsRunning || hydraulicsOn);
    dimensionTwin_.showReadOnly(testsRunning || hydraulicsOn);
    unitBox_->show();
}

bool InChanTypeView::rebind(VObject* model)
{
    auto* host = cvCast<SignalEdit>(model);
    if (!host || !nameLine_)
        return false;
    bindSignal(host);
    updateEditState(0);
    return true;
}
