#pragma once
// KRMSysObject: a named object owned by the System. Owner, name with the rename
// rules, tag (the key under which other objects and lists file it), default name,
// name-change callbacks, the uses / used-by reference lists, the System state hooks,
// access to the controller-event dispatcher, and the lost-link detection of its
// status tests.

#include "core/objects/KRMObject.h"
#include "platform/parameters/GenList.h"
#include "platform/parameters/TextParm.h"
#include "platform/winkit/VArchiver.h"

class System;

class KRMSysObject : public KRMObject
{
    CV_CLASS(KRMSysObject)
public:
    using NameChangeCB = Callback2Ptr<int, KRMSysObject&, MStatus*>;
    using EventCB = Callback1Ptr<int, int>;

    static constexpr short kDefaultMaxNameLength = 48;

    // For reading an archive: no owner, no callbacks bound until getFrom.
    KRMSysObject();
    KRMSysObject(System* owner, const Text* name);
    KRMSysObject(int, System* owner, const Text* name);
    ~KRMSysObject() override;

    // Virtual operations added by named objects.
    // The System's None object of this object's kind; none here.
    virtual KRMSysObject* getNoneObject();
    // Asks every user; 1 when none refuses.
    virtual int canDelete(MStatus* status);
    virtual int runStateChanged(long state);
    virtual int hydraulicsOnChanged(long on);
    virtual int testRunningChanged(long running);
    // Nonzero refuses a rename (the kind fills the status); 0 here.
    virtual int isNameUsed(const Text& name, MStatus* status);
    // After a rename, before the name-change callbacks: sets the tag.
    virtual void nameChanged();
    // The kind's nameChanged sends the name record of the controller definition (its
    // status left in the status word): a refused one keeps the old name.
    virtual bool sendsNameRecord() const;
    // Before the configuration is released: lets go of every reference that the
    // objects it names would not take back from it as they go (a reference that the
    // lists and callbacks it follows do not cover). Nothing here.
    virtual void dropStrayReferences() {}
    // The first phase of a release: this object lets go of every other object it is
    // connected to (the callbacks it gave others and the System, the controller
    // events, the lists and objects it follows, its uses and users) while all of them
    // are still there. From then on nothing connects it again, and destroying it
    // reaches no other object: what it owns goes with it, nothing else. Each class lets
    // go of its own connections, then calls its base's; a second call does nothing.
    // The System runs it for all of its objects before it deletes any (shutdown), and
    // each destructor runs it for an object deleted on its own.
    virtual void releaseLinks();
    bool linksReleased() const { return linksReleased_; }

    // Status tests that also report a lost link to the owner.
    int isStatusOk() override;
    int hasStatusError() override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;

    System* getOwner() const { return owner_; }
    // The owner no longer holds the controller: the link was lost, or a configuration
    // read from a file has taken the controller over. Releasing this object then makes
    // no controller call (its handles are forgotten, not closed).
    bool controllerGone() const;
    const Text& getName() const { return name_; }
    TextParm& getNameParm() { return nameParm_; }
    const Text& getTag() const { return tag_; }
    const Text& getDefaultName() const { return defaultName_; }
    void setDefaultName(const Text& name) { defaultName_ = name; }
    short getMaxNameLength() const { return maxNameLength_; }
    void setMaxNameLength(short length) { maxNameLength_ = length; }

    // The name parameter's callbacks: renaming, and reading the name.
    int setNameCB(Text& proposed, MStatus* status);
    int getNameCB(Text& out, MStatus* status);

    // Setup-change callbacks. Another object's callback given while a file is read
    // joins once the whole file is accepted (none is given back then); one taken off
    // meanwhile stays off, in the order asked.
    SetupChangeCB* conSetupChangeCB(const Callback& cb) override;
    void disconSetupChangeCB(const Callback& cb) override;
    using Parameter::conSetupChangeCB;
    using Parameter::disconSetupChangeCB;
    // Name-change callbacks (KRMSysObject&, MStatus*), joined as setup-change ones.
    Callback* conNameChangeCB(const Callback& cb);
    void disconNameChangeCB(const Callback& cb);
    void dispatchNameChange(MStatus* status);
    // Setup-change notices; one sent while another's callback waits to join (a file
    // being read) is sent again once it has joined.
    void dispatchSetupChanges(MStatus* status = nullptr) override;
    int nameChangeCallbackCount() const { return nameChanges_.getCount(); }

    // References; each use is recorded on both sides by the caller.
    int addUse(KRMSysObject* obj);
    int removeUse(KRMSysObject* obj);
    int addUser(KRMSysObject* obj);
    int removeUser(KRMSysObject* obj);
    int hasUse(const KRMSysObject* obj) const { return uses_.getIndexOfItem(obj) >= 0 ? 1 : 0; }
    int hasUser(const KRMSysObject* obj) const { return usedBy_.getIndexOfItem(obj) >= 0 ? 1 : 0; }
    const GenList& getUses() const { return uses_; }
    const GenList& getUsers() const { return usedBy_; }
    int useRenamed(KRMSysObject& obj, MStatus* status);
    int userRenamed(KRMSysObject& obj, MStatus* status);

    // Controller events through the owner's dispatcher; none without one.
    Callback* connectSystemEvent(int eventId, const Callback& cb);
    void disconnectSystemEvent(int eventId, const Callback& cb);

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    // The tag every object carries until its kind sets its own.
    static const Text& defaultTag();

protected:
    void setTag(const Text& tag) { tag_ = tag; }
    // Sets the name without the rename checks and callbacks (construction, kinds that
    // build their name themselves); the name parameter follows.
    void setNameDirect(const Text& name);
    // Binds the name parameter's callbacks and, with an owner, joins the System's
    // state lists. Run by the constructors and again by getFrom.
    void connectCallbacks();
    // Reads the version and the base record in the order the file's format gives:
    // version first from format 2 on, base record first in format-1 files.
    template <class ReadBase> static long readVersionAndBase(VArchiver& archiver, ReadBase&& readBase)
    {
        if (systemArchiveVersion >= 2) {
            long version = archiver.getLong();
            readBase();
            return version;
        }
        readBase();
        return archiver.getLong();
    }
    // Reads the check mark that ends a record: it must be this object's name. Nothing
    // is checked while the record is being skipped after a refused version.
    void readCheckMark(VArchiver& archiver);

    System* owner_ = nullptr; // owner
    Text name_;
    TextParm nameParm_;
    short maxNameLength_ = kDefaultMaxNameLength;

private:
    void initNameDefaults();
    void disconnectCallbacks();
    // Drops both sides of every reference (destruction).
    void dropAllReferences();

    // The configuration this object belongs to (its owner, or the one being read
    // when it was made), which lets go of its links before releasing any object.
    void joinConfiguration(System* system);
    friend class System;

    CallbackList<KRMSysObject&, MStatus*> nameChanges_;
    System* configuration_ = nullptr; // owner
    bool linksReleased_ = false;
    Text tag_;
    Text defaultName_;
    GenList uses_;
    GenList usedBy_;
    bool callbacksConnected_ = false;
    // The System's state lists: asked for (connectCallbacks; until the file is accepted
    // the joining waits), and joined.
    bool statesWanted_ = false;
    bool statesJoined_ = false;
};
