#pragma once
// OutputSignalEdit: the manager of the "Edit Output Signals" window: the selector
// bar over the System's output slots (row 0), the "Signal Definition" group with
// the output's name and kind (row 1), and the group that the output of the chosen
// kind builds (row 2; none for the kind None). A change of kind replaces the slot's
// output; the window follows at once and binds the new output.

#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/OneOfList.h"
#include "platform/viewutil/ViewManager.h"

class ApplicationViewManager;
class MStatus;
class OutChanTypeView;
class OutputSignal;
class Parameter;
class System;
class SystemOutputSignal;
class TextParm;

class OutputSignalEdit : public ViewManager
{
    CV_CLASS(OutputSignalEdit)
public:
    OutputSignalEdit();
    OutputSignalEdit(System* system, ApplicationViewManager* views, const VFont* viewFont,
                     VMenuItem* menuItem = nullptr, VButton* button = nullptr);
    ~OutputSignalEdit() override;

    int outputSelected(OneOfList& choice, MStatus* status);
    int outputListChanged(Parameter& changed, MStatus* status);
    // The slot's output-replaced callback, and the step that shows an output's group.
    int placeDefinitionView(OutputSignal* output);
    int testsRunningChanged(long state);
    int hydraulicsOnChanged(long state);

    // What the definition group binds.
    TextParm* getOutputNameParm() const;
    OneOfList* getOutputTypeList() const;
    int testsRunning() const;
    int hydraulicsOn() const;

    int createWindow() override;
    int viewClosed() override;

    OneOfList& outputChoice() { return outputChoice_; }
    SystemOutputSignal* getCurrentSlot() const { return currentSlot_; }
    System* getSystem() const { return system_; }
    int isContentsStale() const { return contentsStale_; }
    OutChanTypeView* typeView() const;

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    void initialize();
    void connectCallbacks();
    void disconnectCallbacks();
    void followSlot(SystemOutputSignal* slot);
    void buildContents();

    ObjectRef<System> system_;
    VObject* reservedObject_ = nullptr;
    ObjectRef<SystemOutputSignal> currentSlot_;
    OneOfList outputChoice_;
    int contentsStale_ = 1;
    bool systemCallbacks_ = false;
};
