#pragma once
// Action: what the controller does when a detector trips. Each action owns one of the
// controller's action numbers and tells the controller which kind of action that
// number performs. This class is the kind None and the base of every other kind; the
// slot that holds an action (SystemAction) makes it and replaces it by another kind.

#include "core/objects/KRMValidObject.h"
#include "core/system/SlotObject.h"

class QWidget;
class ReportWriter;

class Action : public KRMValidObject, public SlotObject
{
    CV_CLASS(Action)
public:
    // Kinds; the number is also the type number of the action slot.
    enum : long { KindNone = 0, KindOff = 1, KindIndicate = 2, KindHydOff = 3, KindInterlock = 4, KindHold = 5,
                  KindRamp = 6 };

    // For reading an archive: action number -1 until the record is read.
    Action();
    // A new action with its number; without a name it takes its default name.
    Action(System* owner, short number, const Text* name);
    // The base part of a kind: as above without joining the System's valid list.
    Action(int, System* owner, short number, const Text* name);
    ~Action() override;

    short getActionNumber() const { return actionNumber; }
    long getKind() const { return kind; }
    const Text& getKindName() const { return kindName; }

    // The kind's code at the controller.
    virtual int getActionCode() const { return 0; }
    // The controller's status when it refused a type this action sent (0: none refused).
    int16_t typeRefusal() const { return typeRefused_; }
    // Sends the kind's type again: the controller's number goes back to this action's
    // kind after another kind was refused on it.
    void resendType();
    // The kind's settings sub-view; none for the kinds without settings.
    virtual QWidget* makeView(QWidget* parent, int viewKind);

    KRMSysObject* getNoneObject() override;
    int isNameUsed(const Text& name, MStatus* status) override;
    void nameChanged() override;
    short getSlotNumber() const override { return actionNumber; }
    long isConcreteObject() const override { return isConcrete(); }
    long getKindCode() const override { return kind; }

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    // Sets the kind; the concrete flag follows (None is the only kind that is not concrete).
    void setKind(long k);
    // The part every kind without settings runs after the Action part: its kind, its
    // kind name as name when none was given, its type at the controller, and (when it
    // is the class being made) its entry in the valid list; then it is defined.
    void constructFixedKind(long k, const Text* name, bool registering);
    // ActSetType with the code, in run mode 3 only; a refusal is kept (typeRefusal).
    void sendType(int code);
    // The report lines of the kinds without settings: action and type in a group.
    void writeKindLines(ReportWriter& writer) const;
    // The record of the kinds without settings: version 1 around the Action record.
    void putFixedKind(VArchiver& archiver);
    void getFixedKind(VArchiver& archiver, const VClass& cls, int code);

    short actionNumber = -1;
    Text kindName;
    long kind = KindNone;

private:
    int16_t typeRefused_ = 0;
    void construct(const Text* name);
};
