/*
 * Gives a configuration object its name, its owner and its links to other objects. A new text for
 * the name parameter runs through setNameCB, which checks it, lets nameChanged act on it and then
 * fires nameChanges_, so that objects holding a reference refresh their entry. A reference is a
 * list entry on one side and a rename callback on the other, and both must be added and removed
 * together. While a file is being read, links to other objects wait until it is accepted.
 * releaseLinks undoes the links once, after which linksReleased_ blocks new references and events.
 */
#include "core/objects/KRMSysObject.h"

#include "core/objects/ControllerRefusal.h"
#include "core/system/System.h"
#include "core/system/SystemDispatch.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"

#include <utility>
#include <vector>

bool KRMSysObject::controllerGone() const
{
    return owner_ && (owner_->controllerLost || owner_->objMgrLost || owner_->controllerHandedOver);
}

CV_REGISTER(KRMSysObject, KRMObject)

namespace {
using StateCB = Callback1Ptr<int, long>;

constexpr int kNameTooShort = 1026;
constexpr int kNameTooLong = 1027;
} // namespace

const Text& KRMSysObject::defaultTag()
{
    // Built at the first call and shared by reference. Objects that keep this tag look alike to
    // addUse and addUser, which compare tags.
    static const Text tag(u"KRMSysObject:xxxx");
    return tag;
}

// No owner and no connected callbacks yet: getFrom supplies the owner and calls connectCallbacks.
KRMSysObject::KRMSysObject()
{
    initNameDefaults();
    joinConfiguration(System::beingRead());
}

KRMSysObject::KRMSysObject(System* owner, const Text* name) : owner_(owner)
{
    joinConfiguration(owner ? owner : System::beingRead());
    initNameDefaults();
    tag_ = defaultTag();
    if (name)
        name_ = *name;
    // The text goes in before connectCallbacks maps setNameCB, so the first name does not run as a
    // rename.
    nameParm_.puts(name_);
    connectCallbacks();
}

KRMSysObject::KRMSysObject(int, System* owner, const Text* name) : KRMSysObject(owner, name) {}

KRMSysObject::~KRMSysObject()
{
    setDeletingFlag();
    nameParm_.lock(0);
    nameParm_.unmapSetTextCB();
    nameParm_.unmapGetTextCB();
    // Returns at once when releaseLinks has run before; leaving the configuration below is then
    // still due.
    KRMSysObject::releaseLinks();
    if (configuration_)
        configuration_->forgetMember(this);
}

void KRMSysObject::releaseLinks()
{
    if (linksReleased_)
        return;
    disconnectCallbacks();
    // Has to run while nameChanges_ is still filled, because it finds the referring objects
    // through the callbacks in that list.
    dropAllReferences();
    // Whatever followed this object let go of it (or goes with the configuration):
    // nothing it does from now on calls another object.
    nameChanges_.removeAll();
    dropSetupChangeCallbacks();
    linksReleased_ = true;
}

void KRMSysObject::joinConfiguration(System* system)
{
    // A null system keeps the present membership, so an object read without an owner stays with
    // the configuration it joined when constructed.
    if (configuration_ == system || !system)
        return;
    if (configuration_)
        configuration_->forgetMember(this);
    configuration_ = system;
    system->addMember(this);
}

void KRMSysObject::initNameDefaults()
{
    maxNameLength_ = kDefaultMaxNameLength;
    defaultName_.clear();
}

void KRMSysObject::connectCallbacks()
{
    int wasLocked = nameParm_.isLocked();
    nameParm_.lock(0);
    nameParm_.mapSetTextCB(this, &KRMSysObject::setNameCB);
    nameParm_.mapGetTextCB(this, &KRMSysObject::getNameCB);
    nameParm_.lock(wasLocked);
    if (linksReleased_)
        return;
    callbacksConnected_ = true;
    if (!owner_)
        return;
    // Joining the owner's state lists is a link to another object: an object of a file
    // being read joins them once the whole file is accepted.
    statesWanted_ = true;
    VArchiver::linkWhenAccepted(this, owner_, [this] {
        // Tested when the link is made, not when it is asked for: disconnectCallbacks may have
        // withdrawn the wish meanwhile, and a second request finds statesJoined_ set.
        if (!statesWanted_ || statesJoined_ || linksReleased_ || !owner_)
            return;
        owner_->conRunStateCB(StateCB(this, &KRMSysObject::runStateChanged));
        owner_->conHydraulicsOnCB(StateCB(this, &KRMSysObject::hydraulicsOnChanged));
        owner_->conTestsRunningCB(StateCB(this, &KRMSysObject::testRunningChanged));
        statesJoined_ = true;
    });
}

void KRMSysObject::disconnectCallbacks()
{
    nameParm_.unmapSetTextCB();
    nameParm_.unmapGetTextCB();
    // Lists never joined (a refused file's object) are not reached.
    if (owner_ && statesJoined_) {
        owner_->disconRunStateCB(StateCB(this, &KRMSysObject::runStateChanged));
        owner_->disconHydraulicsOnCB(StateCB(this, &KRMSysObject::hydraulicsOnChanged));
        owner_->disconTestsRunningCB(StateCB(this, &KRMSysObject::testRunningChanged));
    }
    statesWanted_ = false;
    statesJoined_ = false;
    callbacksConnected_ = false;
}

void KRMSysObject::dropAllReferences()
{
    // Objects that recorded a reference to this one left a rename callback here, also
    // when the other side was never recorded: they drop this object first.
    std::vector<std::pair<KRMSysObject*, bool>> referrers; // (object, as user of this one)
    // Collected first and removed afterwards, since disconNameChangeCB changes the list being
    // walked. After A.addUse(B) alone, B has no usedBy_ entry for A, only A's useRenamed callback,
    // and that leads back to A here.
    for (int i = 0; i < nameChanges_.getCount(); ++i) {
        Callback* cb = nameChanges_.at(i);
        auto* obj = static_cast<KRMSysObject*>(cb->getObject());
        if (!obj)
            continue;
        // Other listeners can be in this list as well; only a callback equal to one of the two
        // rename handlers marks a reference.
        if (cb->isEqual(NameChangeCB(obj, &KRMSysObject::useRenamed)))
            referrers.emplace_back(obj, true);
        else if (cb->isEqual(NameChangeCB(obj, &KRMSysObject::userRenamed)))
            referrers.emplace_back(obj, false);
    }
    for (auto [obj, asUser] : referrers) {
        GenList& list = asUser ? obj->uses_ : obj->usedBy_;
        int i = list.getIndexOfItem(this);
        if (i >= 0)
            list.removeItemAt(i);
        disconNameChangeCB(NameChangeCB(obj, asUser ? &KRMSysObject::useRenamed : &KRMSysObject::userRenamed));
    }

    // A destroyed object leaves nothing behind in the objects it used or that used it:
    // neither an entry in their reference lists nor a rename callback to itself.
    while (uses_.getCount() > 0) {
        // Taking entry 0 until the list is empty undoes both directions: this object's useRenamed
        // callback at the other, the other's usedBy_ entry, and its userRenamed callback here.
        auto* obj = static_cast<KRMSysObject*>(uses_.removeItemAt(0));
        if (!obj)
            continue;
        obj->disconNameChangeCB(NameChangeCB(this, &KRMSysObject::useRenamed));
        int i = obj->usedBy_.getIndexOfItem(this);
        if (i >= 0)
            obj->usedBy_.removeItemAt(i);
        disconNameChangeCB(NameChangeCB(obj, &KRMSysObject::userRenamed));
    }
    while (usedBy_.getCount() > 0) {
        auto* obj = static_cast<KRMSysObject*>(usedBy_.removeItemAt(0));
        if (!obj)
            continue;
        obj->disconNameChangeCB(NameChangeCB(this, &KRMSysObject::userRenamed));
        int i = obj->uses_.getIndexOfItem(this);
        if (i >= 0)
            obj->uses_.removeItemAt(i);
        disconNameChangeCB(NameChangeCB(obj, &KRMSysObject::useRenamed));
    }
}

void KRMSysObject::setNameDirect(const Text& name)
{
    name_ = name;
    // The stored text of the name parameter follows, without running the rename.
    int wasLocked = nameParm_.isLocked();
    nameParm_.lock(0);
    // The set callback is off while the text is stored and comes back only if callbacks were
    // connected; neither nameChanged nor the rename callbacks run.
    nameParm_.unmapSetTextCB();
    nameParm_.puts(name);
    if (callbacksConnected_)
        nameParm_.mapSetTextCB(this, &KRMSysObject::setNameCB);
    nameParm_.lock(wasLocked);
}

KRMSysObject* KRMSysObject::getNoneObject()
{
    return nullptr;
}

int KRMSysObject::canDelete(MStatus* status)
{
    if (status)
        status->clear();
    // Asks the users in turn, and through them their own users; the base itself refuses nothing.
    // The first refusal ends the walk, so no later user clears `status`.
    for (int i = 0; i < usedBy_.getCount(); ++i) {
        auto* user = static_cast<KRMSysObject*>(usedBy_.getItemAt(i));
        if (user && !user->canDelete(status))
            return 0;
    }
    return 1;
}

int KRMSysObject::runStateChanged(long)
{
    return 1;
}

int KRMSysObject::hydraulicsOnChanged(long)
{
    return 1;
}

int KRMSysObject::testRunningChanged(long)
{
    return 1;
}

int KRMSysObject::isNameUsed(const Text&, MStatus*)
{
    return 0;
}

bool KRMSysObject::sendsNameRecord() const
{
    return false;
}

void KRMSysObject::nameChanged()
{
    tag_ = defaultTag();
}

int KRMSysObject::isStatusOk()
{
    if (status_ == 0)
        return 1;
    // Each call with a status other than 0 reports to the owner again. hasStatusError comes
    // through here too, so calling both reports twice.
    if (owner_)
        owner_->reportLinkStatus(status_);
    return 0;
}

int KRMSysObject::hasStatusError()
{
    return isStatusOk() ? 0 : 1;
}

void KRMSysObject::printToPort(KRMPort& port)
{
    KRMObject::printToPort(port);
    port.writeText(name_);
}

void KRMSysObject::printToFile(KRMFile& file)
{
    KRMObject::printToFile(file);
    file.writeText(name_);
}

int KRMSysObject::setNameCB(Text& proposed, MStatus* status)
{
    if (proposed == name_) {
        if (status)
            status->clear();
        return 1;
    }
    // Trims the caller's text in place, so a text of blanks only has length 0 and is refused as
    // too short.
    proposed.trim();
    if (proposed.length() < 1) {
        MStatus::handleIt(MStatus(kNameTooShort), status);
        return 0;
    }
    if (proposed.length() > maxNameLength_) {
        MStatus::handleIt(MStatus(kNameTooLong), status);
        return 0;
    }
    if (isNameUsed(proposed, status))
        return 0;
    const Text previous = name_;
    name_ = proposed;
    // The name record counts in modes 2 and 3 only. The status is cleared first so that an old
    // error is not read as a refusal of this name.
    const bool checked = sendsNameRecord() && programRunMode >= ControllerDefSim;
    if (checked)
        clearStatus();
    nameChanged();
    // A kind sends its name to the controller there: a refused name record leaves the
    // object with the name the controller holds.
    if (const int16_t refused = getStatus(); checked && refused != 0) {
        // The second nameChanged call brings what was derived from the name back in line; a status
        // it leaves is dropped, as `refused` already holds the code to report.
        name_ = previous;
        nameChanged();
        clearStatus();
        return ControllerRefusal::refuse(ControllerRefusal::kDefinitionRefused, refused, status);
    }
    // Comes last, so that listeners hear only of a name that stands, after nameChanged has dealt
    // with the tag.
    dispatchNameChange(status);
    if (status)
        status->clear();
    return 1;
}

int KRMSysObject::getNameCB(Text& out, MStatus* status)
{
    out = name_;
    if (status)
        status->clear();
    return 1;
}

namespace {

// The two callback lists of an object that others join (its setup changes, its renames).
constexpr int kSetupNotice = 0;
// Joins, removals and notices for one list have to pass the same number, which tells the held
// links of the two lists apart.
constexpr int kNameNotice = 1;

// A callback of another object given to one of a file being read: it joins once the
// whole file is accepted, or as the object goes meanwhile.
bool waitsForTheFile(const KRMSysObject* self, const Callback& cb)
{
    return cb.getObject() != static_cast<const void*>(self) && VArchiver::linksHeld();
}

} // namespace

Parameter::SetupChangeCB* KRMSysObject::conSetupChangeCB(const Callback& cb)
{
    if (waitsForTheFile(this, cb)) {
        // The callback is copied because `cb` is a reference that may be gone by then. The null
        // result here means that the join is held, not that it failed.
        VArchiver::linkCallbackWhenAccepted(cb.getObject(), this, kSetupNotice,
                                            [this, copy = Callback(cb)] {
                                                if (!linksReleased_)
                                                    Parameter::conSetupChangeCB(copy);
                                            });
        return nullptr;
    }
    return Parameter::conSetupChangeCB(cb);
}

void KRMSysObject::disconSetupChangeCB(const Callback& cb)
{
    Parameter::disconSetupChangeCB(cb);
    // The direct removal cannot reach a join that is still held, so a removal is held behind it as
    // well.
    if (waitsForTheFile(this, cb))
        VArchiver::linkCallbackWhenAccepted(cb.getObject(), this, kSetupNotice,
                                            [this, copy = Callback(cb)] { Parameter::disconSetupChangeCB(copy); });
}

Callback* KRMSysObject::conNameChangeCB(const Callback& cb)
{
    if (waitsForTheFile(this, cb)) {
        VArchiver::linkCallbackWhenAccepted(cb.getObject(), this, kNameNotice,
                                            [this, copy = Callback(cb)] {
                                                if (!linksReleased_)
                                                    nameChanges_.add(copy);
                                            });
        return nullptr;
    }
    return nameChanges_.add(cb);
}

void KRMSysObject::disconNameChangeCB(const Callback& cb)
{
    nameChanges_.disconnect(cb);
    if (waitsForTheFile(this, cb))
        VArchiver::linkCallbackWhenAccepted(cb.getObject(), this, kNameNotice,
                                            [this, copy = Callback(cb)] { nameChanges_.disconnect(copy); });
}

void KRMSysObject::dispatchNameChange(MStatus* status)
{
    // Callbacks already joined hear of it now with the caller's status; the held notice passes
    // null, as that status may no longer exist when it runs.
    nameChanges_.fire(*this, status);
    // Callbacks waiting to join (a file being read) hear it once they have joined.
    if (VArchiver::linksHeld())
        VArchiver::noticeWhenAccepted(this, kNameNotice, [this] {
            if (!linksReleased_)
                nameChanges_.fire(*this, nullptr);
        });
}

void KRMSysObject::dispatchSetupChanges(MStatus* status)
{
    Parameter::dispatchSetupChanges(status);
    if (VArchiver::linksHeld())
        VArchiver::noticeWhenAccepted(this, kSetupNotice, [this] {
            if (!linksReleased_)
                Parameter::dispatchSetupChanges(nullptr);
        });
}

// Enters one side only: `obj` gets a rename callback but no usedBy_ entry, which needs its own
// addUser call. An object is refused when its tag is listed already, even if that entry is another
// object.
int KRMSysObject::addUse(KRMSysObject* obj)
{
    if (!obj || obj == obj->getNoneObject() || obj == this || linksReleased_ || obj->linksReleased_)
        return 0;
    if (uses_.getIndexOfName(obj->tag_) >= 0 || uses_.getIndexOfItem(obj) >= 0)
        return 0;
    uses_.addItem(obj->tag_, obj);
    obj->conNameChangeCB(NameChangeCB(this, &KRMSysObject::useRenamed));
    return 1;
}

int KRMSysObject::removeUse(KRMSysObject* obj)
{
    if (!obj || obj == obj->getNoneObject())
        return 0;
    int i = uses_.getIndexOfItem(obj);
    if (i < 0)
        return 0;
    obj->disconNameChangeCB(NameChangeCB(this, &KRMSysObject::useRenamed));
    uses_.removeItemAt(i);
    return 1;
}

int KRMSysObject::addUser(KRMSysObject* obj)
{
    // A none object keeps no users, so the test here is on this object, where addUse tests `obj`.
    if (!obj || this == getNoneObject() || obj == this || linksReleased_ || obj->linksReleased_)
        return 0;
    if (usedBy_.getIndexOfName(obj->tag_) >= 0 || usedBy_.getIndexOfItem(obj) >= 0)
        return 0;
    usedBy_.addItem(obj->tag_, obj);
    obj->conNameChangeCB(NameChangeCB(this, &KRMSysObject::userRenamed));
    return 1;
}

int KRMSysObject::removeUser(KRMSysObject* obj)
{
    if (!obj || this == getNoneObject())
        return 0;
    int i = usedBy_.getIndexOfItem(obj);
    if (i < 0)
        return 0;
    obj->disconNameChangeCB(NameChangeCB(this, &KRMSysObject::userRenamed));
    usedBy_.removeItemAt(i);
    return 1;
}

int KRMSysObject::useRenamed(KRMSysObject& obj, MStatus*)
{
    int i = uses_.getIndexOfItem(&obj);
    // Entries are looked up by tag, so the entry takes the new one; otherwise addUse would go on
    // comparing with the old tag.
    if (i >= 0)
        uses_.replaceItemAt(i, obj.tag_, &obj);
    return 1;
}

int KRMSysObject::userRenamed(KRMSysObject& obj, MStatus*)
{
    int i = usedBy_.getIndexOfItem(&obj);
    if (i >= 0)
        usedBy_.replaceItemAt(i, obj.tag_, &obj);
    return 1;
}

// A null result has more than one meaning: the event could not be bound, or the binding waits for
// the file.
Callback* KRMSysObject::connectSystemEvent(int eventId, const Callback& cb)
{
    if (!owner_ || !owner_->dispatch || linksReleased_)
        return nullptr;
    // An object of a file being read binds its events once the whole file is accepted
    // (in the order asked for, so a binding let go of meanwhile stays let go of).
    if (VArchiver::linksHeld()) {
        VArchiver::linkWhenAccepted(this, owner_, [this, eventId, copy = Callback(cb)] {
            if (owner_ && owner_->dispatch && !linksReleased_)
                owner_->dispatch->addEventCallback(eventId, copy);
        });
        return nullptr;
    }
    return owner_->dispatch->addEventCallback(eventId, cb);
}

void KRMSysObject::disconnectSystemEvent(int eventId, const Callback& cb)
{
    // Released: the System took every event of its objects back at once.
    if (!owner_ || !owner_->dispatch || linksReleased_)
        return;
    owner_->dispatch->removeEventCallback(eventId, cb);
    // Held as well, to follow a binding of the same event that may still be waiting.
    if (VArchiver::linksHeld())
        VArchiver::linkWhenAccepted(this, owner_, [this, eventId, copy = Callback(cb)] {
            if (owner_ && owner_->dispatch && !linksReleased_)
                owner_->dispatch->removeEventCallback(eventId, copy);
        });
}

int KRMSysObject::isEqual(const VObject* other) const
{
    const KRMSysObject* o = cvCast<KRMSysObject>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return KRMObject::isEqual(other) && o->name_ == name_ && o->nameParm_.isEqual(&nameParm_) &&
           o->tag_ == tag_ && o->defaultName_ == defaultName_;
}

void KRMSysObject::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    KRMObject::putTo(archiver);
    archiver.putObject(owner_);
    archiver.putObject(&name_);
    archiver.putObject(&nameParm_);
    archiver.putLong(maxNameLength_);
    archiver.putObject(&tag_);
    archiver.putObject(&defaultName_);
    // name_ goes out a second time as the check mark of this part; readCheckMark expects the
    // archive to give back the very object read first.
    archiver.putObject(&name_);
}

void KRMSysObject::getFrom(VArchiver& archiver)
{
    long version = readVersionAndBase(archiver, [&] { KRMObject::getFrom(archiver); });
    if (version == 1) {
        System* owner = archiver.getOwnerAs<System>();
        // The joined state lists belong to the old owner, so they are left before owner_ changes;
        // afterwards they could not be reached.
        if (owner != owner_ && callbacksConnected_)
            disconnectCallbacks();
        owner_ = owner;
        joinConfiguration(owner);
        archiver.getObject(&name_);
        int wasLocked = nameParm_.isLocked();
        nameParm_.lock(0);
        nameParm_.unmapSetTextCB(); // the stored text is taken as it is
        archiver.getObject(&nameParm_);
        nameParm_.lock(wasLocked);
        maxNameLength_ = static_cast<short>(archiver.getLong());
        archiver.getObject(&tag_);
        archiver.getObject(&defaultName_);
    } else {
        reportInvalidVersion(archiver, KRMSysObject::classInfo());
    }
    // Runs after an invalid version too, and maps the set callback again that was taken off for
    // reading.
    connectCallbacks();
    readCheckMark(archiver);
}

void KRMSysObject::readCheckMark(VArchiver& archiver)
{
    if (archiver.isRefused() || !archiver.ok())
        return;
    Text scratch;
    VObject* mark = archiver.getObject(&scratch);
    // Compared by address, not by text: the repeated name_ comes back as the object itself, while
    // an equal text read into `scratch` would still count as a wrong mark.
    if (mark != &name_ && archiver.ok() && !archiver.isRefused())
        reportBadCheckMark(archiver, *this, name_);
}
