#include "monitors/MeterEdit.h"

#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "displays/Meter.h"
#include "displays/SystemMeter.h"
#include "monitors/MeterTypeView.h"
#include "monitors/MonitorWindow.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/winkit/VArchiver.h"

#include <algorithm>

CV_REGISTER(MeterEdit, ViewManager)

namespace {
constexpr long kRecordVersion = 1;
constexpr int kFixedRows = 2;
} // namespace

MeterEdit::MeterEdit()
{
    initialize();
}

MeterEdit::MeterEdit(System* system, ApplicationViewManager* views, const VFont* viewFont,
                     VMenuItem* menuItem, VButton* button)
    : ViewManager(views, menuItem, button)
{
    initialize();
    storeViewFont(viewFont);
    bindSystem(system);
}

MeterEdit::~MeterEdit()
{
    ViewManager::destroyWindow();
    disconnectChoiceCallbacks();
}

void MeterEdit::initialize()
{
    MonitorWindow::initialize(*this, "METER", 323, 5430, 2513);
    currentSlot_ = nullptr;
    rowsPending_ = 1;
    // Connected before the choice is bound: binding selects the first slot, so the
    // slot is known before any window exists.
    meterChoice_.conSelectionChangeCB(this, &MeterEdit::meterSelectedCB);
    meterChoice_.conSetupChangeCB(this, &MeterEdit::selectionSetupCB);
}

void MeterEdit::bindSystem(System* system)
{
    system_ = system;
    if (system && system->meterHardwareList)
        meterChoice_.setList(system->meterHardwareList);
    setValidity();
}

void MeterEdit::adoptModel(VObject* model)
{
    if (!system_)
        bindSystem(cvCast<System>(model));
}

void MeterEdit::disconnectChoiceCallbacks()
{
    followSlot(nullptr);
    meterChoice_.disconSelectionChangeCB(this, &MeterEdit::meterSelectedCB);
    meterChoice_.disconSetupChangeCB(this, &MeterEdit::selectionSetupCB);
}

void MeterEdit::followSlot(SystemMeter* slot)
{
    if (currentSlot_)
        currentSlot_->disconMeterReplacedCB(SystemMeter::MeterReplacedCB(this, &MeterEdit::meterReplacedCB));
    currentSlot_ = slot;
}

int MeterEdit::isViewValid()
{
    return meterChoice_.getCount() > 0 ? 1 : 0;
}

OrderedView* MeterEdit::window() const
{
    return dynamic_cast<OrderedView*>(getWindow());
}

MeterTypeView* MeterEdit::typeView() const
{
    OrderedView* w = window();
    return w ? dynamic_cast<MeterTypeView*>(w->controlAt(1, 0)) : nullptr;
}

OneOfList* MeterEdit::getMeterTypeList() const
{
    return currentSlot_ ? &currentSlot_->getTypeList() : nullptr;
}

OneOfList* MeterEdit::getDisplayState() const
{
    Meter* meter = currentSlot_ ? currentSlot_->getHeldMeter() : nullptr;
    return meter ? &meter->enabledList : nullptr;
}

int MeterEdit::createWindow()
{
    if (!isViewValid())
        return 0;
    auto* w = OrderedView::forManager<OrderedView>(this, getFrame(), 0, getViewFont());
    setWindow(w);
    initWindowParms();
    rowsPending_ = 1;
    selectionSetupCB(meterChoice_, nullptr);
    return 1;
}

int MeterEdit::viewClosed()
{
    rowsPending_ = 1;
    return ViewManager::viewClosed();
}

void MeterEdit::buildRows()
{
    OrderedView* w = window();
    if (!rowsPending_ || !w)
        return;
    rowsPending_ = 0;
    // Over File > Open the rows the window kept are bound to this editor's choice and
    // slot in place.
    w->insertControlAt(w->keptOr<SelectorBar>(&meterChoice_, [&] {
        return new SelectorBar(&meterChoice_, 5434, VFrame::fromSize(210, 24), w);
    }), 0, 0);
    w->insertControlAt(w->keptOr<MeterTypeView>(this, [&] { return new MeterTypeView(this, w, 210, 45); }), 1, 0);
}

int MeterEdit::selectionSetupCB(Parameter& choice, MStatus*)
{
    OrderedView* w = window();
    if (!cvCast<OneOfList>(&choice) || !w)
        return 0;
    buildRows();
    meterSelectedCB(meterChoice_, nullptr);
    w->enable(1);
    return 1;
}

int MeterEdit::meterSelectedCB(OneOfList& choice, MStatus*)
{
    auto* slot = cvCast<SystemMeter>(choice.getSelectedObject());
    followSlot(slot);
    if (MeterTypeView* row = typeView())
        row->setEditor(this);
    if (slot) {
        meterReplacedCB(slot->getHeldMeter());
        slot->conMeterReplacedCB(SystemMeter::MeterReplacedCB(this, &MeterEdit::meterReplacedCB));
    }
    return 1;
}

int MeterEdit::meterReplacedCB(Meter* newMeter)
{
    OrderedView* w = window();
    if (!w)
        return 0;
    if (MeterTypeView* row = typeView())
        row->setEditor(this);
    // The old definition row is bound to the old meter: it goes before that meter does.
    if (w->getNumRows() > kFixedRows)
        delete w->removeControlAt(kFixedRows, 0);
    if (newMeter)
        if (auto* view = dynamic_cast<VWindow*>(newMeter->makeView(w, Meter::ViewDefinition)))
            w->insertControlAt(view, kFixedRows, 0);
    w->setMaxSize();
    return 1;
}

void MeterEdit::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    // What the window looks at (the object picked, the page shown, its rebuild state)
    // is no setting: an image compared for changes to save ends here.
    if (a.isImage())
        return;
    a.putLong(kRecordVersion);
    a.putLong(rowsPending_);
    a.putObject(system_);
    a.putObject(&meterChoice_);
}

void MeterEdit::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    if (!a.ok())
        return;
    if (!MStatus::readVersion(a, classInfo(), kRecordVersion))
        return;
    const long rows = a.getLong();
    // The System is stored before the windows: here it is only named.
    auto* system = a.getReferenceAs<System>();
    // The choice is read in place: its list and selection come with it.
    a.getObject(&meterChoice_);
    if (!a.ok())
        return;
    rowsPending_ = rows ? 1 : 0;
    system_ = system;
    if (system_ && system_->meterHardwareList && meterChoice_.getList() != system_->meterHardwareList)
        meterChoice_.setList(system_->meterHardwareList, std::max(0, meterChoice_.getSelectedIndex()));
    // The archived slot is selected again, which follows it as a pick does.
    if (meterChoice_.getCount() > 0)
        meterChoice_.setSelectedIndex(std::max(0, meterChoice_.getSelectedIndex()));
    setValidity();
}

int MeterEdit::isEqual(const VObject* other) const
{
    const auto* o = cvCast<MeterEdit>(other);
    return o && ViewManager::isEqual(other) && o->system_ == system_ && o->rowsPending_ == rowsPending_ &&
                   o->currentSlot_ == currentSlot_ && meterChoice_.isEqual(&o->meterChoice_)
               ? 1
               : 0;
}
