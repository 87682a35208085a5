/*
 * Lays out three rows of caption and editor, binds the editors to the parameters its manager hands
 * out, and pairs each editor with a read-only twin. Rebinding moves editors and twins to the new
 * manager's parameters, then the lock state decides how each pair shows. The running states are
 * read from the manager whenever applyLockState is called; nothing here connects to them.
 */
#include "editors/control/TypeGroupView.h"

#include "editors/control/ControlEditor.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VfyEditLineView.h"

CV_REGISTER(TypeGroupView, CtrlGroupBox)

namespace {
constexpr double kNameY = 0.20, kTypeY = 0.47, kLabelY = 0.72;
} // namespace

TypeGroupView::TypeGroupView() = default;

// Without a manager the controls are still made, bound to null parameters. The manager's class is
// kept for the check in rebind.
TypeGroupView::TypeGroupView(ControlEditor* manager, QWidget* parent, int width, int height,
                             const Texts& texts)
    : CtrlGroupBox(texts.title, VFrame::fromSize(width, height), parent), manager_(manager),
      managerClass_(manager ? manager->iam() : nullptr)
{
    auto caption = [&](double y) { return VFrame::fractions(0.01, y, 0.44, texts.rowHeight); };
    auto editor = [&](double y) { return VFrame::fractions(0.47, y, 0.505, texts.rowHeight); };
    nameCaption_ = new StrTextBox(texts.name, caption(kNameY), this);
    typeCaption_ = new StrTextBox(texts.type, caption(kTypeY), this);
    labelCaption_ = new StrTextBox(texts.label, caption(kLabelY), this);
    nameLine_ = new VfyEditLineView(manager ? manager->getNameParm() : nullptr, editor(kNameY), this);
    typeBox_ = new ChoiceBox(manager ? manager->getTypeChoice() : nullptr, editor(kTypeY), this);
    labelBox_ = new ChoiceBox(manager ? manager->getLabelChoice() : nullptr, editor(kLabelY), this);
    nameTwin_ = ReadOnlyTwin(nameLine_);
    typeTwin_ = ReadOnlyTwin(typeBox_);
    labelTwin_ = ReadOnlyTwin(labelBox_);
    applyLockState();
}

TypeGroupView::~TypeGroupView() = default;

void TypeGroupView::bindModel(ControlEditor* manager)
{
    manager_ = manager;
    // A default-constructed group has no controls at all; nameLine_ stands for the whole set,
    // since the other constructor makes them together.
    if (!manager_ || !nameLine_)
        return;
    nameLine_->setupText(manager_->getNameParm());
    typeBox_->setup(manager_->getTypeChoice());
    labelBox_->setup(manager_->getLabelChoice());
    // Each twin has a binding of its own and would otherwise go on showing the former object.
    nameTwin_.twin()->setupText(manager_->getNameParm());
    typeTwin_.twin()->setupOneOfList(manager_->getTypeChoice());
    labelTwin_.twin()->setupOneOfList(manager_->getLabelChoice());
}

bool TypeGroupView::rebind(VObject* model)
{
    auto* manager = cvCast<ControlEditor>(model);
    // Refused before anything changes, so the group keeps showing its present manager.
    if (!manager || manager->iam() != managerClass_)
        return false;
    bindModel(manager);
    // The new manager may report other states than the former one.
    applyLockState();
    return true;
}

void TypeGroupView::applyLockState()
{
    if (!manager_ || !nameLine_)
        return;
    const bool testsRunning = manager_->isTestsRunning() != 0;
    const bool hydraulicsOn = manager_->isHydraulicsOn() != 0;
    nameTwin_.showReadOnly(testsRunning);
    typeTwin_.showReadOnly(testsRunning || hydraulicsOn);
    labelTwin_.showReadOnly(testsRunning);
}
