#pragma once
// RSKPEdit: the "Edit RSKP Display" window: the lines of one pane of the hand-held
// display at a time and the switch of its display. The window is valid while the
// System has a pane; when the last one goes the window goes too.

#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/OneOfList.h"
#include "platform/viewutil/ViewManager.h"

class OrderedView;
class PaneModel;
class PodDefinition;
class System;

class RSKPEdit : public ViewManager
{
    CV_CLASS(RSKPEdit)
public:
    RSKPEdit();
    RSKPEdit(System* system, ApplicationViewManager* views, const VFont* viewFont, VMenuItem* menuItem = nullptr,
             VButton* button = nullptr);
    ~RSKPEdit() override;

    int isViewValid() override;
    int createWindow() override;
    int viewClosed() override;
    void destroyWindow() override;

    int paneListChanged(Parameter& choice, MStatus* status);
    int paneSelected(OneOfList& choice, MStatus* status);

    System* getSystem() const { return system_; }
    OneOfList& paneChoice() { return paneChoice_; }
    PaneModel* getCurrentPane() const { return currentPane_; }
    PodDefinition* definitionView() const;

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    void initialize();
    void disconnectPaneCBs();
    void buildContents();
    OrderedView* window() const;

    ObjectRef<System> system_;
    OneOfList paneChoice_;
    ObjectRef<PaneModel> currentPane_;
    long buildFlag_ = 1;
};
