#pragma once
// ControlEditor: what the control channel and control mode editors share. Each shows
// one object held by a slot holder of the System, picked on selector bars, in a
// "definition" group of name, type and label, with the object's own editor in the
// last row. The manager follows the System's tests-running and hydraulics-on states
// (the definition group shows read-only twins), owns the label candidates it offers,
// and rebuilds its rows whenever its window is built anew.
//
// Viewing never writes a label: installing a new candidate list selects the object's
// own label (none when it has none or it is not offered) without passing it to the
// object; only the operator's pick does.

#include "core/system/SystemBound.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/OneOfList.h"
#include "platform/viewutil/ViewManager.h"

#include <memory>

class GenList;
class OrderedView;
class System;
class TextParm;
class TypeGroupView;

class ControlEditor : public ViewManager, public SystemBound
{
    CV_CLASS(ControlEditor)
public:
    ControlEditor();
    ControlEditor(System* system, ApplicationViewManager* views, VMenuItem* menuItem, VButton* button);
    ~ControlEditor() override;

    // What the definition group binds: the shown object's name, its holder's type
    // choice and the offered labels.
    virtual TextParm* getNameParm() const = 0;
    virtual OneOfList* getTypeChoice() const = 0;
    OneOfList* getLabelChoice() { return &labelChoice_; }
    int isTestsRunning() const;
    int isHydraulicsOn() const;
    System* getSystem() const { return system_; }
    int getBuildFlag() const { return buildFlag_; }

    int testsRunningCB(long state);
    int hydraulicsOnCB(long state);

    int createWindow() override;
    int viewClosed() override;
    void destroyWindow() override;

    // The definition group, when the window is open.
    TypeGroupView* typeView() const;

protected:
    // Runs `f` on a choice that may be locked: unlocked for the moment.
    template <class F> static void unlocked(OneOfList& choice, F&& f)
    {
        const int wasLocked = choice.isLocked();
        choice.unlock();
        f();
        choice.lock(wasLocked);
    }

    OrderedView* window() const;
    // The window's notice: why it is locked (tests running, hydraulics on), none when
    // it is not.
    void tellLock();
    // The selector bars, the definition group, then refreshViews.
    virtual void buildContents() = 0;
    // The row of the definition group; the object's editor follows it.
    virtual int typeRow() const = 0;
    // The object whose editor the last row shows asks for it (kind 0), or none.
    virtual QWidget* makeModelView(QWidget* parent) = 0;
    // Rebinds the definition group and replaces the model's own row.
    void refreshViews();
    // Connects the System's state callbacks and the label choice's select callback.
    void connectCallbacks();
    void disconnectSystem();
    // Installs a new candidate list, selecting `own` when offered, without telling
    // the object; the previous list goes.
    void installLabels(std::unique_ptr<GenList> labels, const Text& own);
    // The operator's pick of a label, passed on by the editor.
    virtual int applyLabel(ListItem& item, MStatus* status) = 0;
    int labelChosen(ListItem& item, MStatus* status);
    // A record's head: the System read from it, taken when the manager has none.
    void adoptSystem(System* system);
    // What a manager connects once it has a System (lists, selections).
    virtual void systemAdopted() = 0;

    ObjectRef<System> system_;
    int buildFlag_ = 1;
    OneOfList labelChoice_;
    std::unique_ptr<GenList> labels_;

private:
    bool quietLabels_ = false;
    bool systemCallbacks_ = false;

public:
    void bindSystem(System* system) override { adoptSystem(system); }
};
