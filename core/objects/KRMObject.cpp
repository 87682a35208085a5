/*
 * Holds what configuration objects have in common: the run and language modes found in the
 * profile, the status word of controller calls, a separate error state, and the archive record.
 * Constructing an object reads a mode that is still unknown. Readers that meet a version they
 * cannot take go through reportInvalidVersion, which refuses the record and shows the message.
 */
#include "core/objects/KRMObject.h"

#include "core/system/ProfileKeys.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VArchiver.h"

#include <array>

CV_REGISTER(KRMObject, ParmGroup)

int KRMObject::programRunMode = 0;
int KRMObject::languageMode = 0;
int KRMObject::systemArchiveVersion = 2;

void KRMObject::readProgramRunMode()
{
    // Set before the read, so a failed read or an unknown text leaves the real controller and the
    // mode does not stay unknown.
    programRunMode = RealController;
    Text value;
    if (!ProfileKeys::read(ProfileKeys::ProgramRunMode, value, nullptr))
        return;
    if (value == Text(u"Total_Sim"))
        programRunMode = TotalSim;
    else if (value == Text(u"Controller_Def_Sim"))
        programRunMode = ControllerDefSim;
}

void KRMObject::readLanguageMode()
{
    Text value;
    // After a failed first read the mode stays unknown, and the constructor of the next object
    // tries again.
    if (!ProfileKeys::read(ProfileKeys::Language, value, nullptr))
        return;
    languageMode = value == Text(u"Japan") ? LanguageJapanese : LanguageOther;
}

KRMObject::KRMObject()
{
    if (programRunMode == RunModeUnknown)
        readProgramRunMode();
    if (languageMode == LanguageUnknown)
        readLanguageMode();
}

KRMObject::~KRMObject()
{
    setDeletingFlag();
}

int KRMObject::isStatusOk()
{
    return status_ == 0 ? 1 : 0;
}

int KRMObject::hasStatusError()
{
    return status_ != 0 ? 1 : 0;
}

// A result of 0 means in error and 1 means no error. It follows inError_, not the controller's
// status word.
int KRMObject::getErrorStatus(MStatus* out)
{
    if (inError_) {
        if (out)
            *out = errorStatus_;
        return 0;
    }
    if (out)
        out->clear();
    return 1;
}

void KRMObject::printToPort(KRMPort&) {}

void KRMObject::printToFile(KRMFile&) {}

void KRMObject::setInError(const MStatus& status)
{
    inError_ = 1;
    errorStatus_ = status;
}

void KRMObject::clearInError()
{
    inError_ = 0;
    errorStatus_.clear();
}

int KRMObject::isEqual(const VObject* other) const
{
    const KRMObject* o = cvCast<KRMObject>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    // The in-error flag and its status take no part in the comparison.
    return ParmGroup::isEqual(other) && o->status_ == status_;
}

void KRMObject::putTo(VArchiver& archiver)
{
    ParmGroup::putTo(archiver);
    archiver.putLong(1);
    // The last controller call's status is the controller's, not a setting.
    if (!archiver.isImage())
        archiver.putLong(status_);
}

void KRMObject::getFrom(VArchiver& archiver)
{
    ParmGroup::getFrom(archiver);
    long version = archiver.getLong();
    if (version != 1) {
        reportInvalidVersion(archiver, KRMObject::classInfo());
        return;
    }
    status_ = static_cast<int16_t>(archiver.getLong());
}

void KRMObject::reportInvalidVersion(VArchiver& archiver, const VClass& cls, const char* shownName)
{
    // When a base class has refused the record, a derived getFrom that goes on to its own version
    // check ends up here too; only the first refusal is shown.
    if (archiver.isRefused() || !archiver.ok())
        return; // the record is already being skipped, or the stream stopped
    // A record that must be read whole is not skipped but refused with the whole file,
    // as damaged: the record's refusal carries no text then, and the class names it.
    const VArchiveError error = archiver.refuseVersion(cls);
    MStatus status(1);
    // A given shownName comes first, then the archive's own text, and the class name when that
    // text is empty.
    status << Text(shownName || error.text.empty() ? VArchiver::invalidVersionText(shownName ? shownName : cls.name())
                                                   : error.text);
    MStatus::handleIt(status, nullptr);
}

bool KRMObject::takeCharge(const VObject* object)
{
    return VArchiver::takeCharge(object);
}

void KRMObject::releaseCharge(const VObject* object)
{
    VArchiver::releaseCharge(object);
}

void KRMObject::reportBadCheckMark(const VArchiver& archiver, const VObject& object, const Text& name)
{
    // This only reports: the record is not refused, and the object keeps what was read.
    MStatus status(1);
    status << u"Invalid version of object " << object.iam()->name() << u" \"" << name
           << u"\": its record does not end with its own name (";
    if (!archiver.path().isEmpty())
        status << Text(archiver.path().str()) << u", ";
    status << Text(archiver.readingPlace()) << u").";
    MStatus::handleIt(status, nullptr);
}
