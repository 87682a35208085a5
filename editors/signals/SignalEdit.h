#pragma once
// SignalEdit: the manager of the "Edit Input Signals" window. The operator picks one
// input slot of the System in the selector bar (row 0); the "Signal Definition"
// group (row 1) edits the held signal's name, type, dimension, units and label, and
// the signal's own definition group (row 2: sensor or calculation) follows below.
// Without a window the manager still follows the chosen slot, its signal
// replacements and dimension changes, and keeps the label choice current.

#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/OneOfList.h"
#include "platform/viewutil/ViewManager.h"

#include <memory>

class ApplicationViewManager;
class GenList;
class InChanTypeView;
class InputSignal;
class MStatus;
class System;
class SystemInputSignal;
class TextParm;

class SignalEdit : public ViewManager
{
    CV_CLASS(SignalEdit)
public:
    SignalEdit();
    SignalEdit(System* system, ApplicationViewManager* views, const VFont* viewFont,
               VMenuItem* menuItem = nullptr, VButton* button = nullptr);
    ~SignalEdit() override;

    void initialize();

    // What the definition group binds, all of the chosen slot and its signal.
    TextParm* getSignalNameParm() const;
    OneOfList* getSignalTypeList() const;
    OneOfList* getDimensionList() const;
    OneOfList* getUnitList() const;
    OneOfList* getLabelList() { return &labelChoice_; }
    int testsRunning() const;
    int hydraulicsOn() const;

    // Callbacks.
    int signalSelected(ListItem& item, MStatus* status);
    int labelSelected(ListItem& item, MStatus* status);
    int signalReplaced(InputSignal* newSignal);
    int dimensionChanged(OneOfList& choice, MStatus* status);
    int testsRunningChanged(long state);
    int hydraulicsOnChanged(long state);

    int createWindow() override;
    int viewClosed() override;

    OneOfList& signalChoice() { return signalChoice_; }
    SystemInputSignal* getCurrentSlot() const { return currentSlot_; }
    InputSignal* getCurrentSignal() const { return currentSignal_; }
    System* getSystem() const { return system_; }
    int isContentsStale() const { return contentsStale_; }
    InChanTypeView* typeView() const;

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    void connectCallbacks();
    void disconnectSignal();
    void followSlot(SystemInputSignal* slot);
    void bindSignal(InputSignal* signal, bool carryLabel);
    void buildLabelChoices();
    void buildContents();
    void placeDefinitionView();

    ObjectRef<System> system_;
    int contentsStale_ = 1;
    ObjectRef<SystemInputSignal> currentSlot_;
    ObjectRef<InputSignal> currentSignal_;
    OneOfList signalChoice_;
    OneOfList labelChoice_;
    std::unique_ptr<GenList> labels_;
    // While the window itself installs a label list: the choice's own pick of an
    // entry is no label of the operator's and is neither stored nor sent.
    bool quietLabels_ = false;
    bool systemCallbacks_ = false;
};
