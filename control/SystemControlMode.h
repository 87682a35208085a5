#pragma once
// SystemControlMode: one mode slot of a control channel. Holds exactly one control
// mode whose class follows the type chosen for the slot (the types the channel's
// type offers), and on a change of type replaces the held mode by a new one of the
// chosen class with the same number and name and tells its followers. After a
// configuration is loaded it turns a mode that failed to restore itself into a None
// mode.

#include "core/objects/SlotTypeChoice.h"
#include "core/objects/KRMSysObject.h"
#include "core/system/SlotHolder.h"
#include "platform/parameters/CallbackList.h"
#include "platform/parameters/OneOfList.h"

#include <memory>

class ControlChannel;
class ControlMode;

class SystemControlMode : public KRMSysObject, public SlotHolder
{
    CV_CLASS(SystemControlMode)
public:
    using ModeReplacedCB = Callback1Ptr<int, ControlMode*>;

    // For reading an archive.
    SystemControlMode();
    SystemControlMode(System* owner, ControlChannel* channel, int type, short modeNumber, const Text* name,
                      const Text* label);
    ~SystemControlMode() override;

    KRMSysObject* getHeldObject() const override;
    Text getHeldTypeName() const override;
    ControlMode* getHeldMode() const { return mode; }
    // After reading: a slot whose mode could not be read gets a None mode with the
    // slot's number (its place in the channel's mode slots); the unread one goes with
    // the checks after the read (getErrorStatus), which tell the operator.
    void completeUnread(ControlChannel* owner, short number);
    ControlChannel* getChannel() const { return channel; }
    OneOfList& getTypeChoice() { return typeChoice; }

    // The factory: 1 PIDF, 2 CLC, 3 CASC (their makers, else a plain mode), any other a
    // plain ControlMode.
    ControlMode* createMode(int type, short modeNumber, const Text* name, const Text* label);
    void buildTypeChoices();
    void connectTypeCallback();
    // The select callback of the type choice: replaces the held mode; 0 refuses the pick.
    int typeChangedCB(ListItem& item, MStatus* status);
    // The first i in 0..4 whose string 7020 + i is the name; 0 for any other.
    static int typeIndexOf(const Text& name);

    Callback* conModeReplacedCB(const Callback& cb);
    void disconModeReplacedCB(const Callback& cb);
    int fireModeReplaced(ControlMode* newMode);

    int getErrorStatus(MStatus* out) override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    int replaceHeld(const Text& typeName, MStatus* status) override;
    void announceReplaced(KRMSysObject* now) override;

private:
    void deleteHeld();
    void freeTypeChoices();

    CallbackList<ControlMode*> modeReplaced_;
    ControlChannel* channel = nullptr; // owner
    ControlMode* mode = nullptr; // owned
    // A mode whose record could not be read, owned until the checks after the read.
    ControlMode* unread_ = nullptr; // owned
    OneOfList typeChoice;
    SlotTypeChoice typeChoices_;
};
