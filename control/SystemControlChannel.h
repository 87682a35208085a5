#pragma once
// SystemControlChannel: the System's holder of one control channel. Holds exactly one
// channel whose class follows the slot's type ("None" or "Controller"); on a change
// of type it builds a channel of the new class with the same number and name, tells
// its followers and deletes the old one. After loading it replaces a channel that
// failed its check by a fresh one of the same type.

#include "core/objects/SlotTypeChoice.h"
#include "core/objects/KRMSysObject.h"
#include "core/system/SlotHolder.h"
#include "platform/parameters/CallbackList.h"
#include "platform/parameters/OneOfList.h"

#include <memory>

class ControlChannel;

class SystemControlChannel : public KRMSysObject, public SlotHolder
{
    CV_CLASS(SystemControlChannel)
public:
    using ChannelReplacedCB = Callback1Ptr<int, ControlChannel*>;

    // For reading an archive.
    SystemControlChannel();
    SystemControlChannel(System* owner, int type, short channelNumber, const Text* name, const Text* label);
    ~SystemControlChannel() override;

    KRMSysObject* getHeldObject() const override;
    Text getHeldTypeName() const override;
    ControlChannel* getHeldChannel() const { return heldChannel; }
    OneOfList& getTypeChoice() { return typeChoice; }

    // Type 1 a ControllerCtrlChan, any other a ControlChannel of that type.
    ControlChannel* createChannel(int type, short channelNumber, const Text* name, const Text* label);
    void buildTypeList();
    void connectTypeCallback();
    // The select callback of the type choice; 0 refuses the pick.
    int typeChangedCB(ListItem& item, MStatus* status);
    // The first i in 0..2 whose string 7000 + i is the name; 0 for any other.
    static int typeNumberOf(const Text& name);

    Callback* conChannelReplacedCB(const Callback& cb);
    void disconChannelReplacedCB(const Callback& cb);
    int fireChannelReplaced(ControlChannel* newChannel);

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
    // A fresh channel of the type with the held channel's number and name.
    void replaceChannel(int type);
    void deleteHeld();
    void freeTypeChoices();

    CallbackList<ControlChannel*> channelReplaced_;
    ControlChannel* heldChannel = nullptr; // owned
    OneOfList typeChoice;
    SlotTypeChoice typeChoices_;
};
