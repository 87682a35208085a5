/*
 * Ties one channel of a scope to the signal picked in signalList. signalChoiceCB() takes the
 * choice, and connectSignal() hooks into the signal and its range and builds rangeCopy and points;
 * disconnectSignal() undoes that. Listeners hear of changes through the channel and points
 * callbacks, fired between refresh off (0) and refresh on (1) so that they can hold back while
 * objects are swapped. connectedRange_, connectedSignal_ and followedScope_ remember where
 * callbacks are attached, so these can be removed even after signal or scope has changed.
 */
#include "displays/ScopeChannel.h"

#include "core/objects/ValidPlusGenList.h"
#include "core/system/System.h"
#include "displays/CVPoints.h"
#include "displays/CVTimePoints.h"
#include "displays/CvScope.h"
#include "platform/winkit/VArchiver.h"
#include "signals/Signal.h"
#include "signals/TimeSignal.h"

CV_REGISTER(ScopeChannel, KRMValidObject)

ScopeChannel::ScopeChannel() = default;

ScopeChannel::ScopeChannel(System* owner, CvScope* s, short index, const Text* name)
    : KRMValidObject(owner, name), scope(s), channelIndex(index)
{
    init(true, name);
}

ScopeChannel::ScopeChannel(int, System* owner, CvScope* s, short index, const Text* name)
    : KRMValidObject(owner, name), scope(s), channelIndex(index)
{
    init(false, name);
}

ScopeChannel::~ScopeChannel()
{
    setDeletingFlag();
    signalList.lock(0);
    signalList.clearSelectCB();
    disconnectSignal();
    followScope(nullptr);
}

void ScopeChannel::releaseLinks()
{
    if (linksReleased())
        return;
    signalList.lock(0);
    signalList.clearSelectCB();
    disconnectSignal();
    followScope(nullptr);
    KRMValidObject::releaseLinks();
}

// Attaches at most once: the same scope returns early, and a change detaches from the old one
// first. A null argument only detaches.
void ScopeChannel::followScope(CvScope* followed)
{
    if (followed == followedScope_)
        return;
    if (followedScope_)
        followedScope_->disconSetupChangeCB(this, &ScopeChannel::scopeChangedCB);
    followedScope_ = followed;
    if (followedScope_)
        followedScope_->conSetupChangeCB(this, &ScopeChannel::scopeChangedCB);
}

int ScopeChannel::scopeChangedCB(Parameter& parameter, MStatus* status)
{
    // Only the scope's deletion matters. The signal is disconnected while the scope still exists,
    // because points was built on its pointCountRange and a time channel is attached to its
    // timeAxisRange.
    if (&parameter == followedScope_ && followedScope_->isDeleting()) {
        disconnectSignal();
        followScope(nullptr);
        scope = nullptr;
    }
    if (status)
        status->clear();
    return 1;
}

void ScopeChannel::init(bool registerChannel, const Text* name)
{
    setDefaultName(Text::format(Text::resource(10011), channelIndex));
    // Without a given name the index picks the resource: channel 2 takes 10032.
    if (!name)
        setNameDirect(Text::resource(10030 + static_cast<int>(channelIndex)));
    GenList* list = nullptr;
    if (owner_)
        list = channelIndex == 0 ? static_cast<GenList*>(owner_->signalPlusTimeList)
                                 : static_cast<GenList*>(owner_->signalPlusUndefinedList);
    if (list) {
        // The first entry is preselected, or -1 when the list is empty. The choice callback is
        // connected only later, so signalChoiceCB() is called by hand to take up that entry.
        signalList.setList(list, list->getCount() > 0 ? 0 : -1);
        if (list->getCount() > 0) {
            ListItem first = list->getListItemAt(0);
            MStatus scratch;
            signalChoiceCB(first, &scratch);
        }
    }
    connectChoiceCB();
    followScope(scope);
    if (registerChannel && scope)
        scope->watchChannel(this);
}

void ScopeChannel::connectChoiceCB()
{
    const int locked = signalList.isLocked();
    signalList.lock(0);
    signalList.setSelectCB(this, &ScopeChannel::signalChoiceCB);
    signalList.lock(locked);
}

bool ScopeChannel::showsTime() const
{
    return cvCast<TimeSignal>(signal) != nullptr;
}

bool ScopeChannel::showsRealSignal() const
{
    // The signal's none object counts as no signal, just as null does.
    return signal && static_cast<KRMSysObject*>(signal) != signal->getNoneObject();
}

Range* ScopeChannel::followedRange() const
{
    if (!signal)
        return nullptr;
    // A time signal takes its range from the scope's time axis; with no scope there is none, and
    // connectSignal() then does nothing.
    if (showsTime())
        return scope ? &scope->timeAxisRange : nullptr;
    return &signal->fullScaleRange;
}

void ScopeChannel::connectSignal()
{
    Range* followed = followedRange();
    if (!followed)
        return;
    // Drops earlier hooks and objects, so calling this again neither attaches callbacks twice nor
    // leaks rangeCopy and points.
    disconnectSignal();
    followed->conSetupChangeCB(this, &ScopeChannel::rangeChangedCB);
    connectedRange_ = followed;
    connectedSignal_ = signal;
    // The channel works on its own copy, so naming it after the signal and lending it a unit leave
    // the followed range alone.
    rangeCopy = new Range(followed->getMinimum(), followed->getMaximum(), followed->getDimension(),
                          followed->getResolution());
    rangeCopy->setParmName(signal->getName());
    // The axis reads in the signal's chosen unit, as every other value of the signal.
    if (!showsTime())
        signal->lendUnitTo(*rangeCopy);
    signal->conSetupChangeCB(this, &ScopeChannel::signalDeletedCB);
    signal->conNameChangeCB(KRMSysObject::NameChangeCB(this, &ScopeChannel::signalRenamedCB));
    // Serves as the point range when there is no scope; it is static so that it outlives the
    // points built on it.
    static Range noPoints(0.0f, 1.0f);
    Range& x = scope ? scope->pointCountRange : noPoints;
    points = showsTime() ? new CVTimePoints(x, *rangeCopy) : new CVPoints(x, *rangeCopy);
    if (scope)
        followSamplePeriod(scope->samplePeriod);
}

void ScopeChannel::followSamplePeriod(float period)
{
    if (auto* times = cvCast<CVTimePoints>(points))
        times->setSamplePeriod(period);
}

void ScopeChannel::disconnectSignal()
{
    if (connectedRange_)
        connectedRange_->disconSetupChangeCB(this, &ScopeChannel::rangeChangedCB);
    if (connectedSignal_) {
        connectedSignal_->disconSetupChangeCB(this, &ScopeChannel::signalDeletedCB);
        connectedSignal_->disconNameChangeCB(KRMSysObject::NameChangeCB(this, &ScopeChannel::signalRenamedCB));
    }
    connectedRange_ = nullptr;
    connectedSignal_ = nullptr;
    // points was built on rangeCopy and is deleted before it. Clearing the four pointers makes a
    // second call harmless.
    delete points;
    points = nullptr;
    delete rangeCopy;
    rangeCopy = nullptr;
}

int ScopeChannel::signalChoiceCB(ListItem& item, MStatus* status)
{
    Signal* chosen = cvCast<Signal>(item.getObject());
    // Choosing the current signal again fires nothing and keeps the existing points.
    if (chosen != signal) {
        fireRefreshOn(0);
        disconnectSignal();
        signal = chosen;
        if (!showsRealSignal()) {
            setDefined(0);
            fireChannelChange();
        } else {
            connectSignal();
            setDefined(1);
            // The points object has been replaced, so its listeners are told too; when no real
            // signal is chosen, points is null and only the channel change is fired.
            firePointsChange();
            fireChannelChange();
        }
        fireRefreshOn(1);
    }
    if (status)
        status->clear();
    return 1;
}

int ScopeChannel::signalDeletedCB(Parameter& parameter, MStatus* status)
{
    Signal* changed = cvCast<Signal>(&parameter);
    if (!changed)
        return 0;
    // A signal that has become undefined is treated like one being deleted; its other setup
    // changes are ignored here.
    if (changed == signal && (changed->isDeleting() || !changed->isDefined())) {
        fireRefreshOn(0);
        disconnectSignal();
        signal = nullptr;
        setDefined(0);
        fireChannelChange();
        fireRefreshOn(1);
    }
    if (status)
        status->clear();
    return 1;
}

int ScopeChannel::signalRenamedCB(KRMSysObject&, MStatus* status)
{
    if (showsRealSignal() && rangeCopy) {
        fireRefreshOn(0);
        rangeCopy->setParmName(signal->getName());
        fireChannelChange();
        fireRefreshOn(1);
    }
    if (status)
        status->clear();
    return 1;
}

int ScopeChannel::rangeChangedCB(Parameter& range, MStatus* status)
{
    auto* changed = cvCast<Range>(&range);
    if (showsRealSignal() && rangeCopy && changed && !changed->isDeleting()) {
        fireRefreshOn(0);
        // The copy is updated in place because points was built on it; replacing the object would
        // mean rebuilding points as well.
        rangeCopy->setRange(changed->getMinimum(), changed->getMaximum(), changed->getDimension(),
                            changed->getResolution());
        if (!showsTime())
            fireChannelChange();
        fireRefreshOn(1);
    }
    if (status)
        status->clear();
    return 1;
}

void ScopeChannel::fireChannelChange()
{
    channelChanges_.fire(*this, nullptr);
}

void ScopeChannel::firePointsChange()
{
    pointsChanges_.fire(*this, nullptr);
}

void ScopeChannel::fireRefreshOn(int on)
{
    refreshOn_.fire(on);
}

Callback* ScopeChannel::conChannelChangeCB(const Callback& cb)
{
    return channelChanges_.add(cb);
}

void ScopeChannel::disconChannelChangeCB(const Callback& cb)
{
    channelChanges_.disconnect(cb);
}

Callback* ScopeChannel::conPointsChangeCB(const Callback& cb)
{
    return pointsChanges_.add(cb);
}

void ScopeChannel::disconPointsChangeCB(const Callback& cb)
{
    pointsChanges_.disconnect(cb);
}

int ScopeChannel::conRefreshOnCB(const Callback& cb)
{
    refreshOn_.add(cb);
    return 1;
}

void ScopeChannel::disconRefreshOnCB(const Callback& cb)
{
    refreshOn_.disconnect(cb);
}

int ScopeChannel::isEqual(const VObject* other) const
{
    const ScopeChannel* o = cvCast<ScopeChannel>(other);
    if (!o)
        return 0;
    // Beyond identity only the base part is compared: scope, index and signal are not looked at
    // here.
    return o == this || KRMValidObject::isEqual(other);
}

void ScopeChannel::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    KRMValidObject::putTo(archiver);
    archiver.putObject(scope);
    archiver.putLong(channelIndex);
    archiver.putObject(&signalList);
    archiver.putObject(signal);
    archiver.putObject(&name_);
}

void ScopeChannel::getFrom(VArchiver& archiver)
{
    const long version = readVersionAndBase(archiver, [&] { KRMValidObject::getFrom(archiver); });
    if (version != 1) {
        reportInvalidVersion(archiver, ScopeChannel::classInfo());
        return;
    }
    scope = archiver.getOwnerAs<CvScope>();
    followScope(scope);
    channelIndex = archiver.getLong();
    // Reading the list must not run signalChoiceCB() on a half-read channel, so the callback stays
    // off until connectChoiceCB() near the end.
    signalList.lock(0);
    signalList.clearSelectCB();
    archiver.getObject(&signalList);
    // The signals are stored before the scopes: only named here.
    signal = archiver.getReferenceAs<Signal>();
    if (owner_) {
        GenList* list = channelIndex == 0 ? static_cast<GenList*>(owner_->signalPlusTimeList)
                                          : static_cast<GenList*>(owner_->signalPlusUndefinedList);
        // The position is looked up afresh in the owner's list; without a signal it is -1, as
        // init() uses for an empty list.
        const int at = list && signal ? list->getIndexOfItem(signal) : -1;
        if (list)
            signalList.setList(list, at);
    }
    if (showsRealSignal())
        connectSignal();
    connectChoiceCB();
    readCheckMark(archiver);
}
