#pragma once
// ControlMode: one way a control channel closes its servo loop. Used by itself it is
// the mode of the types "None" and "Command", which close no loop, and the channel's
// own None mode (mode number 0). It carries what every mode shares: the channel and
// mode number, the name, default name and label, the mode type, the three choices
// that define a loop (command source, feedback, external command source) with the
// lists behind them, the signals the loop depends on, the feedback-changed
// callbacks, the controller definition common to all modes, the gain-change event
// and the record. The loop-closing kinds (ErrorCtrlMode, PIDF, CASC, CLC) derive
// from it.

#include "core/objects/ControlModeKind.h"
#include "core/objects/FeedbackControlMode.h"
#include "core/objects/KRMValidObject.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/OneOfList.h"

#include <string>
#include <vector>

class ControlChannel;
class MutexGenList;
class QWidget;
class ReportWriter;
class Signal;

class ControlMode : public KRMValidObject, public ControlModeKind, public FeedbackControlMode
{
    CV_CLASS(ControlMode)
public:
    // Mode types: the position of the name among strings 7020..7024.
    enum : int { TypeNone = 0, TypePIDF = 1, TypeCLC = 2, TypeCASC = 3, TypeCommand = 4 };
    // Sub-view kinds.
    enum : int { ViewDefinition = 0, ViewTuning = 1 };
    using FeedbackChangeCB = Callback2Ptr<int, const Text&, const Text&>;

    // For reading an archive.
    ControlMode();
    ControlMode(System* owner, ControlChannel* channel, short modeNumber, const Text* name, const Text* label);
    ControlMode(int, System* owner, ControlChannel* channel, short modeNumber, const Text* name, const Text* label);
    ~ControlMode() override;
    void releaseLinks() override;

    // Operations the loop-closing kinds override.
    // The mode's sub-view of the kind inside the parent window; none here.
    virtual QWidget* makeView(QWidget* parent, int kind);
    // The choice callbacks of the three choices: here command source None, no feedback,
    // no external source; 0 refuses the pick.
    virtual int setCommandSource(ListItem& choice, MStatus* status);
    virtual int setFeedback(ListItem& choice, MStatus* status);
    virtual int setExternalSource(ListItem& choice, MStatus* status);
    // The gain-change event: reads the gains back from the controller; 0 here.
    virtual int readGains();

    KRMSysObject* getNoneObject() override;
    int canDelete(MStatus* status) override;
    int isNameUsed(const Text& name, MStatus* status) override;
    void nameChanged() override;
    bool sendsNameRecord() const override { return true; }
    void setDefined(long defined) override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    // ControlModeKind, FeedbackControlMode.
    long getModeType() const override { return typeCode; }
    long getCommandSourceKind() const override { return commandSourceIndex; }
    OneOfList& getFeedbackChoice() override { return feedbackChoice; }
    Signal* getFeedbackSignal() const override { return feedback; }

    // The label chosen by the operator from the label candidates.
    int setLabel(const ListItem& choice, MStatus* status);
    // Takes the defined loop away on the controller and the object manager; when a call
    // is refused the loop is put back as the mode holds it, the mode stays defined and
    // the refusal is told (0). Not defined: nothing to do, 1.
    int undefineLoop(MStatus* status);
    // The loop the mode holds (its command source and signals as chosen) defined on
    // the controller again after it was taken off for a change that did not happen; 0
    // with the refusal in status when the controller keeps it undefined. A kind without
    // a loop has nothing to define (1).
    virtual int defineHeldLoop(MStatus* status);
    // The mode's type, defined flag, name and label sent again, statuses not looked at.
    void resendRecords()
    {
        sendDefinition();
        clearStatus();
    }
    // The mode's type record to the object manager.
    void sendModeType();
    // The mode's valid flag to the object manager alone; 0 when refused (the status
    // stays in the object's status word).
    int sendValid(long defined);
    // The status of the mode's type record when it was last sent (0: taken).
    int16_t typeRecordRefusal() const { return typeRecordStatus_; }
    int conFeedbackChangeCB(const Callback& cb);
    int disconFeedbackChangeCB(const Callback& cb);
    int fireFeedbackChange();
    // The gain-change event id of this mode: 283 + modes per channel * (channel - 1) + mode.
    int gainEventId() const;
    // While the hydraulics are on and this is its channel's current mode, a change of
    // the loop is refused with `message` (1285 or 1286); 1 when allowed.
    int checkNotCurrentUnderHydraulics(long message, MStatus* status) const;

    // The model code of a command-source name (strings 7045..7048); 0 for any other.
    static int commandSourceIndexOf(const Text& name);
    // "None", "SG", "Pod", "Ext".
    static Text commandSourceAbbreviation(int index);
    // The System's undefined input signal.
    Signal* undefinedInput() const;

    ControlChannel* channel = nullptr; // owner
    short modeNumber = 0;
    Text label;
    Text feedbackDimension;
    Text commandAbbreviation;
    // The feedback and external-source signals and every input they use, as last sent.
    GenList dependencies;
    Text typeName;
    long typeCode = 0;
    OneOfList commandSourceChoice;
    long commandSourceIndex = SourceNone;
    OneOfList feedbackChoice;
    ObjectRef<Signal> feedback;
    OneOfList externalSourceChoice;
    MutexGenList* externalSourceList = nullptr; // owned
    ObjectRef<Signal> externalSource;
    ObjectRef<GenList> inputList;

protected:
    void initDefaults();
    void init(const Text* name, const Text* label);
    // The command sources this kind offers (model codes, in order): None here.
    virtual std::vector<int> offeredSources() const;
    // The command-source choice offers the kind's sources, keeping the selected name.
    void buildCommandSourceList();
    // Binds a choice to its list again after reading, selecting the object (else the
    // first entry).
    static void rebindChoice(OneOfList& choice, GenList* list, VObject* selected);
    // The external-source candidates: the undefined input, and with the External
    // command source every other valid input of the feedback's dimension.
    void buildExternalSourceList();
    // Appends the signal and, through its uses, every input it reads (not Time); 0
    // when it was already there.
    int addDependency(GenList& set, Signal* signal);
    // The controller channel numbers of the dependency set, each followed by ",".
    std::string dependentChannelText() const;
    static std::string channelTextOf(const GenList& set);
    // The set becomes the mode's dependency set.
    void takeDependencies(const GenList& set);
    // The set's channels as the mode's dependent channels (real controller); the
    // controller's status, 0 when taken.
    int16_t sendDependencies(const GenList& set);
    // The loop taken away whatever the controller answers (its signal is gone, the mode
    // is deleted); a refusal is told when `tell`.
    void dropLoop(bool tell);
    // The controller's part of undefining: SgcDefineMode(-1), the command source and
    // feedback records cleared, the kind's second record cleared, the mode marked not
    // valid. Stops at the first refusal unless `wholly`; gives the first refused
    // status, 0 when every call was taken.
    int16_t sendUndefinition(bool wholly);
    // After a refused change the controller and the object manager are given the loop
    // as the model holds it (a call refused again left them as they were); an
    // undefined mode's loop is taken back when `loopTaken` (the controller took a part).
    void putLoopBack(bool loopTaken);
    // The kind's loop as the model holds it: its definition, dependent channels and
    // feedback records; the first refused status, 0 when taken.
    virtual int16_t sendHeldLoop();
    // The kind's second feedback record cleared (external source, additional feedbacks).
    virtual void clearSecondRecord();
    // The stored gains sent again, statuses not looked at.
    virtual void resendHeldGains();
    // The loop's signals are no longer followed (the loop was taken away).
    virtual void loopDropped();
    // Refusal of a loop's undefinition.
    static constexpr long kUndefineRefused = 1434;
    // After reading: the mode type, the defined flag, name and label again.
    void sendDefinition();
    void connectCallbacks();
    void disconnectCallbacks();
    int inputListChangedCB(GenList& list, MStatus* status);
    int gainEventCB(int eventId);
    // The channel's segment-generator handle and number.
    short sgcHandle() const;
    short channelNumber() const;
    // Runs a choice callback of this mode with the choice's current entry.
    void runWithCurrent(OneOfList& choice, int (ControlMode::*callback)(ListItem&, MStatus*));
    void freeCommandSourceList();
    // The command-source pick of a loop-closing kind (refused on the current mode under
    // hydraulics, 1286): None locks the feedback choice on its first entry, another
    // source unlocks it and goes back to its first entry.
    int pickLoopCommandSource(ListItem& choice, MStatus* status);
    // A loop-closing kind's report opens a group with the name, the type, the command
    // source and the feedback (under `feedbackLabel`); gives the label width.
    int beginLoopReport(ReportWriter& writer, unsigned feedbackLabel);
    // While the mode is defined, `send` makes the controller call (real controller
    // only); a status the controller sets refuses with `refusal`.
    template <class Send> int sendWhileDefined(long refusal, MStatus* status, Send&& send)
    {
        if (!isDefined())
            return 1;
        clearStatus();
        if (programRunMode == RealController) {
            send();
            if (getStatus() != 0)
                return MStatus::refuse(refusal, status);
        }
        if (status)
            status->clear();
        return 1;
    }
    // The end of a kind's record: a good record of a real slot brings the loop back with
    // `restore`; otherwise the mode is in error and its slot makes it a None mode.
    template <class Restore> void finishReading(bool good, VArchiver& archiver, Restore&& restore)
    {
        if (good && channel && modeNumber > 0)
            restore();
        else
            setInError(MStatus(1105));
        readCheckMark(archiver);
    }

    GenList* commandSourceList_ = nullptr; // owned
    bool callbacksConnected_ = false;
    int16_t typeRecordStatus_ = 0;

private:
    template <class Writer> void writeReport(Writer& writer);
    CallbackList<const Text&, const Text&> feedbackChanges_;
};
