/*
 * Keeps a signal inside a servo loop in step with its channel, the channel's current control mode
 * and that mode's feedback signal. Creation or archive reading fills the fields and connects
 * callbacks; a change of mode or feedback choice then runs followFeedback, which takes over the
 * new source's dimension, unit and limits. The public pointers say what is to be followed, while
 * the linked members record where callbacks are connected, so the unlink methods still find the
 * old objects after a public pointer has moved on.
 */
#include "signals/SgcSignal.h"

#include "core/objects/FeedbackControlMode.h"
#include "core/objects/ServoLoopChannel.h"
#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(SgcSignal, Signal)

namespace {
constexpr short kArchiveMaxNameLength = 98;
constexpr short kMaxNameLength = 96;
constexpr float kDefaultFullScale = 10.0f;
// 2^31: the segment generator's count runs up to it.
constexpr float kSegmentCountMaximum = 2147483648.0f;
constexpr int kKindTextBase = 3100;
constexpr long kRecordVersion = 4;
} // namespace

SgcSignal::SgcSignal()
{
    owner = nullptr;
    initDefaults();
    setMaxNameLength(kArchiveMaxNameLength);
}

SgcSignal::SgcSignal(System* system, int k, KRMSysObject* own) : Signal(system, 0, nullptr, nullptr), kind(k), owner(own)
{
    init(true);
}

SgcSignal::SgcSignal(int, System* system, int k, KRMSysObject* own)
    : Signal(0, system, 0, nullptr, nullptr), kind(k), owner(own)
{
    init(false);
}

SgcSignal::~SgcSignal()
{
    setDeletingFlag();
    unlinkAll();
}

Text SgcSignal::kindText(long k)
{
    // KindError is 2 and gives string 3102; a kind outside 0 to 3 gives an empty text.
    return k >= KindValve && k <= KindSegmentCount ? Text::resource(kKindTextBase + static_cast<int>(k)) : Text();
}

ServoLoopChannel* SgcSignal::ownerChannel() const
{
    return dynamic_cast<ServoLoopChannel*>(owner);
}

void SgcSignal::initDefaults()
{
    setConcrete(1);
    followedMode = nullptr;
    feedbackSignal = nullptr;
    setDefaultRange();
}

// The order matters: computeChannel needs the index, and the feedback is followed before the
// defined flag is settled. The virtual dimensionChanged reached from here is this class's own,
// even while a subclass is being constructed.
void SgcSignal::init(bool registering)
{
    initDefaults();
    // A control error is a difference: 2 degC of error is 3.6 degF, none is 0 in any unit.
    fullScaleRange.setDifference(kind == KindError);
    if (ServoLoopChannel* ch = ownerChannel())
        index = ch->getChannelNumber();
    setDimensionByKind();
    computeChannel();
    if (owner)
        setNameByKind(*owner, nullptr);
    dimensionChanged();
    // The command and error signals take the current mode's feedback from the start,
    // also when the channel already runs a real mode.
    if (followsFeedback())
        followFeedback();
    else
        updateDefined();
    connectOwnerCallbacks();
    // owner_ is the System held by the base class; owner, without the underscore, is the channel.
    if (registering && owner_)
        owner_->registerSignal(this);
    setMaxNameLength(kMaxNameLength);
}

void SgcSignal::setDefaultRange()
{
    fullScaleRange.setRange(-kDefaultFullScale, kDefaultFullScale, fullScaleRange.getDimension(),
                            fullScaleRange.getResolution());
}

void SgcSignal::setSegmentCountRange()
{
    fullScaleRange.setRange(0.0f, kSegmentCountMaximum, dimId, fullScaleRange.getResolution());
}

void SgcSignal::setDimensionByKind()
{
    if (kind == KindValve) {
        selectDimension(u"Volts");
    } else if (kind == KindSegmentCount) {
        selectDimension(u"SegmentCount");
        // For this kind the override of dimensionChanged returns at once, so the base version is
        // called by name to bring dimension and unit into the full-scale range before the limits
        // are set.
        Signal::dimensionChanged();
        setSegmentCountRange();
    }
}

void SgcSignal::computeChannel()
{
    // The valve asks for 2, the command for 3, the error for 4 and the segment count for 5, each
    // with the channel's index. In other run modes the number stays as it was, -1 after
    // construction.
    if (programRunMode == RealController)
        channel = MciGetChanNum(static_cast<int16_t>(2 + kind), index);
}

int SgcSignal::setNameByKind(KRMSysObject&, MStatus* status)
{
    if (!owner)
        return 1;
    // The name is the channel's, not the operator's: it is taken whole, whatever the
    // length of the channel's name.
    const Text name = owner->getName() + Text(u":") + kindText(kind);
    if (!(name == getName())) {
        setNameDirect(name);
        nameChanged();
        dispatchNameChange(status);
    }
    return 1;
}

// takeChosenUnit and unitSelectedCB in the base class both end here, so the limits are laid down
// again after a new dimension or unit. Segment Count returns early to keep its 0 to 2^31.
int SgcSignal::dimensionChanged()
{
    if (kind == KindSegmentCount)
        return 1;
    if (feedbackSignal) {
        const Range& fed = feedbackSignal->fullScaleRange;
        // Only the limits are the feedback's; dimension and resolution stay this signal's own. A
        // feedback of 0 to 250 gives 0 to 250 here.
        fullScaleRange.setRange(fed.getMinimum(), fed.getMaximum(), dimId, fullScaleRange.getResolution());
        // Shown in the unit taken from the feedback, as the feedback shows.
        showInChosenUnit();
        return 1;
    }
    setDefaultRange();
    return Signal::dimensionChanged();
}

long SgcSignal::updateDefined()
{
    long defined = 0;
    if (ServoLoopChannel* ch = ownerChannel()) {
        if (!followsFeedback()) {
            defined = ch->isChannelDefined();
        } else {
            KRMSysObject* mode = ch->getCurrentModeObject();
            if (mode && mode != ch->getNoneModeObject())
                defined = ch->isChannelDefined();
        }
    }
    setDefined(defined);
    return isDefined();
}

void SgcSignal::connectOwnerCallbacks()
{
    if (linkedOwner_ && linkedOwner_ != owner)
        unlinkOwner();
    // A repeated call for the same owner stops here, so no callback is connected twice; a former
    // owner has been let go just above.
    if (!owner || linkedOwner_ == owner)
        return;
    owner->conNameChangeCB(NameChangeCB(this, &SgcSignal::setNameByKind));
    owner->conSetupChangeCB(this, &SgcSignal::ownerChangedCB);
    linkedOwner_ = owner;
    if (ServoLoopChannel* ch = ownerChannel()) {
        linkedCurrentModeChoice_ = &ch->getCurrentModeChoice();
        linkedCurrentModeChoice_->conSelectionChangeCB(this, &SgcSignal::currentModeChangedCB);
        linkedCurrentModeChoice_->conSetupChangeCB(this, &SgcSignal::choiceChangedCB);
    }
}

int SgcSignal::ownerChangedCB(Parameter& changed, MStatus* status)
{
    // The dying channel is recognised by its address, ahead of the dynamic_cast below, which can
    // fail once the derived part of an object is destroyed. The comparison must also precede
    // unlinkAll, which clears linkedOwner_.
    if (changed.isDeleting() && &changed == static_cast<Parameter*>(linkedOwner_)) {
        // The channel goes: the signal keeps no link to it nor to what it followed
        // through it, and is no longer defined.
        unlinkAll();
        owner = nullptr;
        followedMode = nullptr;
        feedbackSignal = nullptr;
        dimensionChanged();
        setDefined(0);
        return 1;
    }
    if (!dynamic_cast<ServoLoopChannel*>(&changed))
        return 0;
    updateDefined();
    if (status)
        status->clear();
    return 1;
}

int SgcSignal::followFeedback()
{
    if (followsFeedback()) {
        unlinkFeedback();
        feedbackSignal = nullptr;
        ServoLoopChannel* ch = ownerChannel();
        KRMSysObject* mode = ch ? ch->getCurrentModeObject() : nullptr;
        if (mode && mode != ch->getNoneModeObject()) {
            // With an unchanged mode the links stay in place. This matters when the call comes
            // from the mode's own feedback choice, whose callback would otherwise be disconnected
            // while it runs.
            if (mode != followedMode) {
                unlinkFollowedMode();
                followedMode = mode;
            }
            linkFollowedMode();
            auto* fedMode = dynamic_cast<FeedbackControlMode*>(mode);
            Signal* fed = fedMode ? fedMode->getFeedbackSignal() : nullptr;
            // The System's "Undefined" signal stands for no feedback; a signal does not
            // follow itself.
            if (fed && (fed == this || fed == fed->getNoneObject()))
                fed = nullptr;
            if (fed) {
                // feedbackSignal is set before selectDimension, because that call leads to
                // dimensionChanged, which copies limits only from a feedback already in place. The
                // unit comes last, since copyFeedbackUnit searches the unit list that
                // selectDimension fills for the new dimension.
                feedbackSignal = fed;
                linkFeedback();
                selectDimension(fed->dimensionName);
                copyFeedbackUnit();
            } else {
                dimensionChanged();
            }
        } else {
            unlinkFollowedMode();
            followedMode = nullptr;
            // Without a real mode the limits return to -10 to 10, while the dimension and unit
            // taken last remain.
            fullScaleRange.setLimits(-kDefaultFullScale, kDefaultFullScale);
        }
    }
    updateDefined();
    return 1;
}

void SgcSignal::copyFeedbackUnit()
{
    if (!feedbackSignal)
        return;
    // The unit is matched by name, not by position. If this signal has no list or the name is not
    // in it, the present unit stays chosen.
    const int i = unitList.getList() ? unitList.getList()->getIndexOfName(feedbackSignal->unitList.getSelectedName()) : -1;
    if (i < 0)
        return;
    MStatus own;
    unitList.setSelectedIndex(i, &own);
}

void SgcSignal::reconnect()
{
    computeChannel();
    if (followedMode)
        linkFollowedMode();
    if (feedbackSignal)
        linkFeedback();
}

void SgcSignal::linkFollowedMode()
{
    if (linkedMode_ == followedMode)
        return;
    unlinkFollowedMode();
    if (!followedMode)
        return;
    followedMode->conSetupChangeCB(this, &SgcSignal::modeChangedCB);
    linkedMode_ = followedMode;
    // A mode of another type offers no feedback choice, so only its deletion is watched.
    if (auto* fedMode = dynamic_cast<FeedbackControlMode*>(followedMode.get())) {
        linkedFeedbackChoice_ = &fedMode->getFeedbackChoice();
        linkedFeedbackChoice_->conSelectionChangeCB(this, &SgcSignal::feedbackChoiceChangedCB);
        linkedFeedbackChoice_->conSetupChangeCB(this, &SgcSignal::choiceChangedCB);
    }
}

void SgcSignal::unlinkFollowedMode()
{
    if (linkedFeedbackChoice_) {
        linkedFeedbackChoice_->disconSelectionChangeCB(this, &SgcSignal::feedbackChoiceChangedCB);
        linkedFeedbackChoice_->disconSetupChangeCB(this, &SgcSignal::choiceChangedCB);
        linkedFeedbackChoice_ = nullptr;
    }
    if (linkedMode_) {
        linkedMode_->disconSetupChangeCB(this, &SgcSignal::modeChangedCB);
        linkedMode_ = nullptr;
    }
}

// Watches the source for its deletion, its full-scale limits and its chosen unit. unlinkFeedback
// has to remove the same three callbacks.
void SgcSignal::linkFeedback()
{
    if (linkedFeedback_ == feedbackSignal)
        return;
    unlinkFeedback();
    if (!feedbackSignal)
        return;
    feedbackSignal->conSetupChangeCB(this, &SgcSignal::feedbackChangedCB);
    feedbackSignal->fullScaleRange.conSetupChangeCB(this, &SgcSignal::feedbackRangeChangedCB);
    feedbackSignal->unitList.conSelectionChangeCB(this, &SgcSignal::feedbackUnitChangedCB);
    linkedFeedback_ = feedbackSignal;
}

void SgcSignal::unlinkFeedback()
{
    if (!linkedFeedback_)
        return;
    linkedFeedback_->disconSetupChangeCB(this, &SgcSignal::feedbackChangedCB);
    linkedFeedback_->fullScaleRange.disconSetupChangeCB(this, &SgcSignal::feedbackRangeChangedCB);
    linkedFeedback_->unitList.disconSelectionChangeCB(this, &SgcSignal::feedbackUnitChangedCB);
    linkedFeedback_ = nullptr;
}

void SgcSignal::unlinkOwner()
{
    if (linkedCurrentModeChoice_) {
        linkedCurrentModeChoice_->disconSelectionChangeCB(this, &SgcSignal::currentModeChangedCB);
        linkedCurrentModeChoice_->disconSetupChangeCB(this, &SgcSignal::choiceChangedCB);
        linkedCurrentModeChoice_ = nullptr;
    }
    if (linkedOwner_) {
        linkedOwner_->disconNameChangeCB(NameChangeCB(this, &SgcSignal::setNameByKind));
        linkedOwner_->disconSetupChangeCB(this, &SgcSignal::ownerChangedCB);
        linkedOwner_ = nullptr;
    }
}

void SgcSignal::releaseLinks()
{
    if (linksReleased())
        return;
    unlinkAll();
    Signal::releaseLinks();
}

void SgcSignal::unlinkAll()
{
    unlinkFeedback();
    unlinkFollowedMode();
    unlinkOwner();
}

int SgcSignal::currentModeChangedCB(OneOfList&, MStatus*)
{
    return followFeedback();
}

int SgcSignal::feedbackChoiceChangedCB(OneOfList&, MStatus*)
{
    return followFeedback();
}

// Acts only on the mode's deletion; a switch to another mode arrives through currentModeChangedCB.
// feedbackSignal is cleared before dimensionChanged, which would otherwise copy the limits of a
// signal no longer followed.
int SgcSignal::modeChangedCB(Parameter& mode, MStatus*)
{
    if (mode.isDeleting() && &mode == static_cast<Parameter*>(linkedMode_)) {
        // The followed mode goes, and its feedback is no longer followed.
        unlinkFeedback();
        feedbackSignal = nullptr;
        unlinkFollowedMode();
        followedMode = nullptr;
        dimensionChanged();
    }
    return 1;
}

int SgcSignal::feedbackChangedCB(Parameter& signal, MStatus*)
{
    if (signal.isDeleting() && &signal == static_cast<Parameter*>(linkedFeedback_)) {
        unlinkFeedback();
        feedbackSignal = nullptr;
        dimensionChanged();
    }
    return 1;
}

int SgcSignal::feedbackRangeChangedCB(Parameter& range, MStatus*)
{
    if (range.isDeleting())
        return 1;
    return dimensionChanged();
}

int SgcSignal::feedbackUnitChangedCB(OneOfList& units, MStatus*)
{
    if (!units.isDeleting())
        copyFeedbackUnit();
    return 1;
}

// Forgets only the dying list, so that a later unlinkOwner or unlinkFollowedMode finds null and
// does not touch it. The channel or mode that the list belonged to stays linked.
int SgcSignal::choiceChangedCB(Parameter& choice, MStatus*)
{
    if (!choice.isDeleting())
        return 1;
    if (&choice == static_cast<Parameter*>(linkedCurrentModeChoice_)) {
        linkedCurrentModeChoice_->disconSelectionChangeCB(this, &SgcSignal::currentModeChangedCB);
        linkedCurrentModeChoice_->disconSetupChangeCB(this, &SgcSignal::choiceChangedCB);
        linkedCurrentModeChoice_ = nullptr;
    } else if (&choice == static_cast<Parameter*>(linkedFeedbackChoice_)) {
        linkedFeedbackChoice_->disconSelectionChangeCB(this, &SgcSignal::feedbackChoiceChangedCB);
        linkedFeedbackChoice_->disconSetupChangeCB(this, &SgcSignal::choiceChangedCB);
        linkedFeedbackChoice_ = nullptr;
    }
    return 1;
}

void SgcSignal::takeCurrentModeIfFed()
{
    followedMode = nullptr;
    ServoLoopChannel* ch = ownerChannel();
    if (!ch || !feedbackSignal)
        return;
    KRMSysObject* mode = ch->getCurrentModeObject();
    if (mode && mode != ch->getNoneModeObject())
        followedMode = mode;
}

void SgcSignal::printToPort(KRMPort& port)
{
    Signal::printToPort(port);
}

void SgcSignal::printToFile(KRMFile& file)
{
    Signal::printToFile(file);
}

void SgcSignal::putTo(VArchiver& archiver)
{
    archiver.putLong(kRecordVersion);
    Signal::putTo(archiver);
    archiver.putLong(kind);
    archiver.putObject(owner);
    archiver.putObject(followedMode);
    archiver.putObject(feedbackSignal);
    archiver.putObject(&name_);
}

void SgcSignal::getFrom(VArchiver& archiver)
{
    // Links of an earlier content are let go before the fields change.
    unlinkAll();
    const bool olderFormat = systemArchiveVersion < 2;
    const long version = readVersionAndBase(archiver, [&] { Signal::getFrom(archiver); });
    auto readKindAndOwner = [&] {
        kind = archiver.getLong();
        owner = archiver.getOwnerAs<KRMSysObject>();
        fullScaleRange.setDifference(kind == KindError);
    };
    // The mode it follows and the signal that feeds it are stored before it (the
    // channel's modes, the inputs): it only names them.
    auto readFeedback = [&] { feedbackSignal = archiver.getReferenceAs<Signal>(); };
    // Archives with a system version below 2 hold record versions 1 and 2, later ones 2 to 4.
    // Version 2 occurs in both, so the number alone does not identify the layout.
    const bool known = olderFormat ? (version == 1 || version == 2) : (version >= 2 && version <= kRecordVersion);
    if (!known) {
        reportInvalidVersion(archiver, SgcSignal::classInfo());
    } else if (!archiver.isRefused()) {
        readKindAndOwner();
        // Only version 4 stores the followed mode. Earlier records derive it from the channel,
        // which needs owner and feedbackSignal to be read first.
        if (version == kRecordVersion) {
            followedMode = archiver.getReferenceAs<KRMSysObject>();
            readFeedback();
        } else {
            readFeedback();
            takeCurrentModeIfFed();
            if (kind == KindSegmentCount && version <= 2) {
                if (olderFormat)
                    selectDimension(u"SegmentCount");
                Signal::dimensionChanged();
                setSegmentCountRange();
            }
        }
    }
    // Runs for an unknown or refused record too, because unlinkAll at the top has cut the links to
    // whatever the fields still hold.
    reconnect();
    connectOwnerCallbacks();
    readCheckMark(archiver);
}

int SgcSignal::isEqual(const VObject* other) const
{
    const SgcSignal* o = cvCast<SgcSignal>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    // The followed mode and the feedback signal themselves are not compared.
    return Signal::isEqual(other) && sameOrEqual(o->owner, owner) && o->kind == kind;
}
