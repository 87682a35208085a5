#pragma once
// KRMObject: the root of every configuration object. A parameter group with the
// object's controller status word, an in-error flag with its error status, and the
// report operations. It also keeps the three process-wide values every model class
// reads: the run mode, the language mode and the format version of the
// configuration file being read.

#include "platform/parameters/MStatus.h"
#include "platform/parameters/ParmGroup.h"

#include <cstdint>

class KRMPort;
class KRMFile;
class VArchiver;

class KRMObject : public ParmGroup
{
    CV_CLASS(KRMObject)
public:
    // Run modes.
    enum : int { RunModeUnknown = 0, TotalSim = 1, ControllerDefSim = 2, RealController = 3 };
    // Language modes.
    enum : int { LanguageUnknown = 0, LanguageOther = 1, LanguageJapanese = 2 };

    // 0 not yet read; 1 total simulation; 2 controller-definition simulation; 3 the
    // real controller. Read once per process.
    static int programRunMode;
    // 0 not yet read; 1 any language but Japanese; 2 Japanese. Read until a read succeeds.
    static int languageMode;
    // The format version of the configuration file being read: 2 from the construction
    // of a System on, or the version of the System record just read.
    static int systemArchiveVersion;

    // Profile Corvanta_Section/Program_Run_Mode: "Total_Sim" 1, "Controller_Def_Sim" 2,
    // anything else or a failed read 3.
    static void readProgramRunMode();
    // Profile KrmWin_Section/Language: "Japan" 2, anything else 1; a failed read leaves 0.
    static void readLanguageMode();

    KRMObject();
    ~KRMObject() override;

    // 1 when the status word is 0.
    virtual int isStatusOk();
    // 1 when the status word is not 0.
    virtual int hasStatusError();
    // In error: the error status into `out` (when given) and 0; otherwise `out` cleared and 1.
    virtual int getErrorStatus(MStatus* out);
    // The object's lines of the configuration report; nothing here.
    virtual void printToPort(KRMPort& port);
    virtual void printToFile(KRMFile& file);

    // The status word passed to the controller library as the last argument.
    int16_t* statusWord() { return &status_; }
    int16_t getStatus() const { return status_; }
    void setStatus(int16_t status) { status_ = status; }
    void clearStatus() { status_ = 0; }

    int isInError() const { return inError_; }
    const MStatus& errorStatus() const { return errorStatus_; }
    // Sets the in-error flag with the status that goes with it.
    void setInError(const MStatus& status);
    void clearInError();

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    // Tells the operator that a record of `cls` has a version this program does not
    // read ("Invalid version of object <name>."); the rest of the object's record is
    // skipped by the archive. `shownName` replaces the class name in the message.
    static void reportInvalidVersion(VArchiver& archiver, const VClass& cls, const char* shownName = nullptr);
    // Two references to objects agree: the same object, both none, or equal objects
    // (an object read back from an archive is equal to the one written).
    static int sameOrEqual(const VObject* a, const VObject* b)
    {
        return a == b || (a && b && a->isEqual(b));
    }
    // Objects read from an archive that a reader takes charge of (and deletes later):
    // the archive's charge (VArchiver::takeCharge), which refuses an object named twice.
    static bool takeCharge(const VObject* object);
    static void releaseCharge(const VObject* object);
    // Tells the operator that the record of `object` (its class, its name) does not end
    // with its check mark: "Invalid version of object <class> "<name>"", the file and
    // the place in it.
    static void reportBadCheckMark(const VArchiver& archiver, const VObject& object, const Text& name);

protected:
    int16_t status_ = 0;
    int inError_ = 0;
    MStatus errorStatus_;
};
