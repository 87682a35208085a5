/*
 * Shows and edits the constant that one slot holds. The constructor makes the controls, with
 * read-only twins for name, dimension and value; bindConstant later points the same controls at
 * another slot, and rebind checks the model before calling it. Constructor and bindConstant both
 * end in updateEditState, which picks editor or twin from the flags of the System that owns the
 * constant.
 */
#include "editors/signals/CalcVarDefView.h"

#include "core/system/System.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/TextList.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "signals/CalculatedConstant.h"
#include "signals/SystemCalculatedConstant.h"

CV_REGISTER(CalcVarDefView, CtrlGroupBox)

namespace {

// Folds two empty cases, no slot and a slot without a constant, into one null that the callers
// turn into null bindings.
CalculatedConstant* constantOf(SystemCalculatedConstant* slot)
{
    return slot ? slot->getConstant() : nullptr;
}

// The constant's used-by list (the users' tags), which the list shows.
GenList* usersOf(CalculatedConstant* constant)
{
    return constant ? const_cast<GenList*>(&constant->getUsers()) : nullptr;
}

VFrame caption(double y)
{
    // Captions end at 0.01 + 0.315 = 0.325, which leaves a small gap before the controls that
    // start at 0.35.
    return VFrame::fractions(0.01, y, 0.315, 0.13);
}

} // namespace

CalcVarDefView::CalcVarDefView() = default;

CalcVarDefView::CalcVarDefView(SystemCalculatedConstant* slot, QWidget* parent, int width, int height)
    : CtrlGroupBox(3412, VFrame::fromSize(width, height), parent), slot_(slot)
{
    CalculatedConstant* c = constantOf(slot);
    nameCaption_ = new StrTextBox(3413, caption(0.15), this);
    dimensionCaption_ = new StrTextBox(3414, caption(0.28), this);
    unitsCaption_ = new StrTextBox(3415, caption(0.42), this);
    valueCaption_ = new StrTextBox(3416, caption(0.58), this);
    referencedCaption_ = new StrTextBox(3417, caption(0.71), this);
    calculationCaption_ = new StrTextBox(3418, caption(0.84), this);
    nameLine_ = new VfyEditLineView(c ? &c->getNameParm() : nullptr,
                                    VFrame::fractions(0.35, 0.13, 0.625, 0.13), this);
    // A twin is made from an editor that already exists. It has its own binding, so bindConstant
    // must set both.
    nameTwin_ = ReadOnlyTwin(nameLine_);
    dimensionBox_ =
        new ChoiceBox(c ? &c->dimensionList : nullptr, VFrame::fractions(0.35, 0.27, 0.625, 0.13), this);
    dimensionTwin_ = ReadOnlyTwin(dimensionBox_);
    unitChoice_ = new ChoiceBox(c ? &c->unitList : nullptr, VFrame::fractions(0.35, 0.41, 0.625, 0.13), this);
    valueLine_ =
        new VfyEditLineView(c ? &c->valueNumber : nullptr, VFrame::fractions(0.35, 0.56, 0.25, 0.13), this);
    valueTwin_ = ReadOnlyTwin(valueLine_);
    // Repeats the unit beside the value from the same list that unitChoice_ edits, so the two must
    // be rebound together.
    unitBox_ = new TextBxView(c ? &c->unitList : nullptr, VFrame::fractions(0.62, 0.58, 0.35, 0.13), this);
    referenceList_ = new TextList(usersOf(c), VFrame::fractions(0.35, 0.71, 0.625, 0.25), this);
    updateEditState(0);
}

CalcVarDefView::~CalcVarDefView() = default;

void CalcVarDefView::bindConstant(SystemCalculatedConstant* slot)
{
    slot_ = slot;
    // nameLine_ stands for the whole set of controls. It is null after the default constructor,
    // and then the slot is merely remembered.
    if (!nameLine_)
        return;
    CalculatedConstant* c = constantOf(slot);
    nameLine_->setupText(c ? &c->getNameParm() : nullptr);
    nameTwin_.twin()->setupText(c ? &c->getNameParm() : nullptr);
    dimensionBox_->setup(c ? &c->dimensionList : nullptr);
    dimensionTwin_.twin()->setupOneOfList(c ? &c->dimensionList : nullptr);
    unitChoice_->setup(c ? &c->unitList : nullptr);
    unitBox_->setupOneOfList(c ? &c->unitList : nullptr);
    valueLine_->setupNumber(c ? &c->valueNumber : nullptr);
    valueTwin_.twin()->setupNumber(c ? &c->valueNumber : nullptr);
    referenceList_->setup(usersOf(c));
    updateEditState(0);
}

void CalcVarDefView::updateEditState(int)
{
    if (!nameLine_)
        return;
    CalculatedConstant* c = constantOf(slot_);
    System* system = c ? c->getOwner() : nullptr;
    const bool testsRunning = system && system->testsRunning;
    const bool hydraulicsOn = system && system->hydraulicsOn;
    // With hydraulics on and no test running, the name stays editable while dimension and value
    // turn read-only; a running test locks all three. No constant or no owner counts as both flags
    // off. The unit choice has no twin and is left alone.
    nameTwin_.showReadOnly(testsRunning);
    dimensionTwin_.showReadOnly(testsRunning || hydraulicsOn);
    valueTwin_.showReadOnly(testsRunning || hydraulicsOn);
}

bool CalcVarDefView::rebind(VObject* model)
{
    auto* slot = cvCast<SystemCalculatedConstant>(model);
    // Null is accepted only while slot_ is null as well. A view without controls refuses
    // everything.
    if (!nameLine_ || (!slot && (model || slot_)))
        return false;
    bindConstant(slot);
    return true;
}
