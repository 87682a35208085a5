#pragma once
// MeterEdit: the "Edit Meters" window: a "Meter Selection" bar over the System's meter
// slots, the slot's type and display state, and the definition view its meter builds
// (signals, sensitivity). It follows the slot shown: a new type replaces the
// definition row before the old meter goes. Nothing in it is ever locked. Without
// any meter slot there is nothing to edit and no window.

#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/OneOfList.h"
#include "platform/viewutil/ViewManager.h"

class Meter;
class MeterTypeView;
class OrderedView;
class System;
class SystemMeter;

class MeterEdit : public ViewManager
{
    CV_CLASS(MeterEdit)
public:
    MeterEdit();
    MeterEdit(System* system, ApplicationViewManager* views, const VFont* viewFont,
              VMenuItem* menuItem = nullptr, VButton* button = nullptr);
    ~MeterEdit() override;

    int createWindow() override;
    int viewClosed() override;
    int isViewValid() override;
    void adoptModel(VObject* model) override;

    void buildRows();
    int selectionSetupCB(Parameter& choice, MStatus* status);
    int meterSelectedCB(OneOfList& choice, MStatus* status);
    int meterReplacedCB(Meter* newMeter);

    // The choices of the slot shown: its type and its meter's display state.
    OneOfList* getMeterTypeList() const;
    OneOfList* getDisplayState() const;

    System* getSystem() const { return system_; }
    OneOfList& getMeterChoice() { return meterChoice_; }
    SystemMeter* getCurrentSlot() const { return currentSlot_; }
    int getRowsPending() const { return rowsPending_; }
    OrderedView* window() const;
    MeterTypeView* typeView() const;

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    void initialize();
    void bindSystem(System* system);
    void disconnectChoiceCallbacks();
    void followSlot(SystemMeter* slot);

    ObjectRef<System> system_;
    long rowsPending_ = 1;
    OneOfList meterChoice_;
    ObjectRef<SystemMeter> currentSlot_;
};
