// A save is read back before it replaces the file: the bytes that reached the disk are
// read into a configuration of their own (never shown, never given the controller) and
// must load, or the file on the disk stays as it was and the operator is told why.

#include "core/system/CorvantaAppClass.h"

#include "core/system/Firmware.h"
#include "core/system/InitWindow.h"
#include "core/system/RepairNotice.h"
#include "core/system/System.h"
#include "platform/controller/WithheldCalls.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/OperatorMessageBatch.h"
#include "platform/winkit/VArchiver.h"

#include <memory>

namespace {

// While it lives, the model objects read as in total simulation: a configuration read
// only to be checked defines nothing on the controller and asks it nothing (the
// controller belongs to the configuration on screen); every call that still comes is
// withheld. What the process keeps of a read (the archive format version, the text
// conversion of old files) is put back.
class CheckingRead
{
public:
    CheckingRead()
        : runMode_(KRMObject::programRunMode), archiveVersion_(KRMObject::systemArchiveVersion),
          oemConversion_(Text::getDoOEMConversion()), notesBefore_(!RepairNotice::pending().empty())
    {
        KRMObject::programRunMode = KRMObject::TotalSim;
    }
    ~CheckingRead()
    {
        // The notes of objects the check reset are the file's: its next open tells them.
        if (!notesBefore_)
            RepairNotice::take();
        notices_.end();
        Text::setDoOEMConversion(oemConversion_);
        KRMObject::systemArchiveVersion = archiveVersion_;
        KRMObject::programRunMode = runMode_;
    }
    CheckingRead(const CheckingRead&) = delete;
    CheckingRead& operator=(const CheckingRead&) = delete;

private:
    int runMode_;
    int archiveVersion_;
    int oemConversion_;
    bool notesBefore_;
    const WithheldCalls withheld_;
    // A record the read resets reports itself; the check shows nothing.
    OperatorMessageBatch notices_;
};

// The refusal of a configuration written in another language setting.
constexpr long kOtherLanguage = 1350;

bool markerFollows(VArchiver& archiver, const Text& expected)
{
    Text read;
    const Text* text = cvCast<Text>(archiver.getObject(&read));
    return archiver.ok() && text && *text == expected;
}

} // namespace

std::u16string CorvantaAppClass::checkReadBack(const std::string& written)
{
    const std::u16string prefix = u"what was written does not read back (";
    const std::u16string suffix = u"); the file was left as it was";
    auto why = [&](const MStatus& status) {
        const Text text = status.isOk() ? Text::resource(VArchiver::fileFormatError) : status.displayText();
        return prefix + text.str() + suffix;
    };
    const CheckingRead checking;
    VArchiver archiver;
    if (!archiver.openBufferForRead(written) || !markerFollows(archiver, modelHeader))
        return why(MStatus(VArchiver::fileFormatError));
    // Read into a System of the check's own, made by the read as File > Open makes it,
    // without the progress window.
    MStatus status;
    System* scratch = archiver.getObjectAs<System>();
    if (scratch && scratch->initWindow) {
        scratch->initWindow->deleteSelf();
        scratch->initWindow = nullptr;
    }
    bool loaded = scratch && archiver.ok() && scratch->getErrorStatus(&status);
    if (loaded && !markerFollows(archiver, modelFooter)) {
        status = VArchiver::fileFormatError;
        loaded = false;
    }
    if (!loaded && status.isOk() && !archiver.ok()) {
        status = VArchiver::fileFormatError;
        if (!archiver.error().text.empty())
            status.setText(Text(archiver.error().text));
    }
    archiver.close();
    // It goes without a word to the controller.
    if (scratch) {
        scratch->controllerHandedOver = 1;
        if (scratch->firmware)
            scratch->firmware->connected = 0;
        scratch->deleteSelf();
    }
    // A configuration of another language setting is refused by that setting, not by
    // what was written: it still reads back where it was made.
    if (!loaded && status.getNumber() == kOtherLanguage)
        return {};
    return loaded ? std::u16string() : why(status);
}
