#pragma once
// FaultModel: the manager of the "Fault Status Window". It follows the System's
// fault list and brings the window up by itself when a fault arrives, so the
// operator sees it without asking; the window shows one FaultView.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/ViewManager.h"

#include <QObject>
#include <QPointer>

#include <memory>

class CorvantaViews;
class GenList;
class MStatus;
class QWindow;
class System;

class FaultModel : public ViewManager
{
    CV_CLASS(FaultModel)
public:
    FaultModel();
    FaultModel(System* system, CorvantaViews* views, const VFont* viewFont, VMenuItem* menuItem = nullptr,
               VButton* button = nullptr);
    ~FaultModel() override;

    int createWindow() override;
    // Shown (from its toolbar button or key code, or at a fault): the station's panel,
    // where faults are reset, is brought back too (StationSide::faultsShown).
    int showWindow(VWindow* caller = nullptr) override;
    int viewClosed() override;
    // Shows the window when the configuration holds faults, as when its file had it open.
    int restoreDisplay() override;
    int faultListChanged(GenList& list, MStatus* status);
    void insertFaultView();
    void disconnectFaultList();

    int isPaneNeeded() const { return paneNeeded_; }

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

private:
    void followFaultList();
    // The pane in the window, shown, unless the list is locked (the window hides then);
    // whether it is shown.
    bool showPane(GenList& list);
    // At a new fault the window stands above every window of the program, the modal
    // ones included: while a modal window is open it is that window's transient
    // child, which every window manager keeps above it (raising alone does not hold
    // against a window manager that keeps a modal dialog above its whole group). As
    // the modal window goes, the window follows the modal one beneath it, if any, and
    // then stands as it stood before.
    void standAboveModal();
    void followModal(QWindow* modal);
    void leaveModal();

    ObjectRef<System> system_;
    ObjectRef<GenList> faultList_;
    int paneNeeded_ = 1;
    // While the window stands above a modal window: that window, the window's own
    // transient parent before (the main window), and the watch on the modal one (its
    // connections and timers go with it).
    QPointer<QWindow> aboveModal_;
    QPointer<QWindow> ownParent_;
    std::unique_ptr<QObject> modalWatch_;
};
