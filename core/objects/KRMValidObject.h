#pragma once
// KRMValidObject: a named object that can be chosen in the system's choice lists.
// Adds the defined flag that the valid lists follow, a concrete flag, and the
// operations through which a hand-held display pane shows the object on one line.

#include "core/objects/KRMSysObject.h"

class KRMValidObject : public KRMSysObject
{
    CV_CLASS(KRMValidObject)
public:
    KRMValidObject() = default;
    KRMValidObject(System* owner, const Text* name) : KRMSysObject(owner, name) {}
    KRMValidObject(int, System* owner, const Text* name) : KRMSysObject(owner, name) {}
    ~KRMValidObject() override;

    // The object's text for one pane line: here the empty text and 1.
    virtual int getPaneLine(Text& line);
    // Whether the object offers a soft-key action on a pane: here 0.
    virtual int hasPaneAction();
    // Performs the action and gives the pane's message: here the empty message and 0.
    virtual int doPaneAction(Text& message);
    // The soft-key label of the action: here the empty text and 1.
    virtual int getPaneActionLabel(Text& label);
    // Stores the defined flag; a change dispatches the setup changes, so the valid
    // lists that follow the object add or drop it.
    virtual void setDefined(long defined);

    long isDefined() const { return defined_; }
    long isConcrete() const { return concrete_; }
    void setConcrete(long concrete) { concrete_ = concrete; }

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    long concrete_ = 0;
    long defined_ = 0;
};
