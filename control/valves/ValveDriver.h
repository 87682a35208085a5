#pragma once
// ValveDriver: the valve driver of a Controller channel with drive type None, and the
// base of the three valve kinds (371, dual 371, 375/376). Every driver finds its card
// slot in the profile (Valve_Slot_<n>), routes the channel's drive to the card's D/A
// output (21 - slot) and enables the valve there, reads the valve drivers' master
// oscillator frequency, holds the valve polarity, offers the card's readout signals
// to the analog buses, carries the "Setup" trigger that the drive adjust window
// follows, and is always named after its channel ("<channel>:Valve").
//
// A slot that is not a valve card (outside 11-14, or, with the real controller, a
// slot where no valve card was found) is never routed onto a D/A output or enabled;
// a slot of 11-14 whose card's kind the controller would not tell has its drive
// switched off.
// Hydraulics on locks the polarity choice and the Setup trigger (the kinds add their
// set-up choices); the adjust values stay editable.

#include "core/objects/HardwareSlot.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/Range.h"
#include "platform/parameters/Trigger.h"
#include "platform/parameters/TwoState.h"
#include "platform/viewutil/ReportWriter.h"

#include <cstdint>
#include <initializer_list>

class ControllerCtrlChan;
class QWidget;

class ValveDriver : public HardwareSlot
{
    CV_CLASS(ValveDriver)
public:
    enum : int { DriveNone = 0, Drive371 = 1, DriveDual371 = 2, Drive375 = 3 };
    enum : int { ViewAdjust = 0, ViewSetup = 1 };
    // Readout codes (text 8020 + code).
    enum : short { ReadoutCurrentA = 0, ReadoutDisconnected = 7 };
    static constexpr float kDefaultOscillator = 10000.0f;
    static constexpr short kFirstValveSlot = 11;
    static constexpr short kLastValveSlot = 14;
    static constexpr long kPolarityError = 1140;
    static constexpr long kBalanceError = 1141;
    static constexpr long kDitherAmplitudeError = 1142;
    static constexpr long kDitherFrequencyError = 1143;
    static constexpr float kDitherOffset = 1.0e-7f;

    // For reading an archive.
    ValveDriver();
    ValveDriver(System* owner, ControllerCtrlChan* channel, short channelNumber, int polarity);
    ValveDriver(int, System* owner, ControllerCtrlChan* channel, short channelNumber, int polarity);
    ~ValveDriver() override;
    void releaseLinks() override;

    // The adjust (0) or setup (1) sub-view; none for a None driver.
    virtual QWidget* makeView(QWidget* parent, int viewKind);
    // The polarity code 1 (Normal) or 0 (Inverted) to the card; 1140 when refused.
    virtual int setPolarity(int polarity, MStatus* status);

    int hydraulicsOnChanged(long on) override;
    int detachAnalogBus(MStatus* status) override;
    int validateAnalogSignal(short code, MStatus* status) override;
    int selectAnalogSignal(ListItem& item, MStatus* status) override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    // The readout code of a readout text; 0 ("Current A") for any other text.
    static short findReadoutCode(const Text& name);
    // The D/A output that carries the drive of a card in `slot`.
    static short daOutputOf(short slot) { return static_cast<short>(21 - slot); }
    // The slot holds a valve card the drive may be routed to.
    bool hasValveCard() const;
    // The controller's status when it refused this driver's routing or valve selection
    // as the driver was made (0: taken).
    int16_t selectionRefusal() const { return selectionRefused_; }
    // Sends this driver's valve selection again (or, for a driver without one, the
    // drive's zero scale): the card goes back to this driver after another kind of
    // driver was refused on it.
    void selectAgain();

    ControllerCtrlChan* getChannel() const { return channel; }
    int getDriveType() const { return driveType; }
    const Text& getTypeName() const { return typeName; }
    int getPolarity() const { return polarityCode; }
    float getMasterOscillator() const { return masterOscillator; }

    ControllerCtrlChan* channel = nullptr; // owner
    Text typeName;
    int driveType = DriveNone;
    TwoState polarity;
    int polarityCode = 1;
    Trigger setupTrigger;
    float masterOscillator = kDefaultOscillator;

protected:
    using SetValueFn = void (*)(int16_t, float, int16_t*);
    using GetValueFn = void (*)(int16_t, float*, int16_t*);
    using SetCodeFn = void (*)(int16_t, int16_t, int16_t*);
    using GetCodeFn = void (*)(int16_t, int16_t*, int16_t*);

    // One adjustable value of a valve kind: the parameter, the value last accepted and
    // the range the parameter is bound to.
    struct Setting
    {
        Number number;
        float value = 0.0f;
        Range range;
    };
    // One set-up choice of a valve kind: the two states and the code sent to the card.
    struct Choice
    {
        TwoState state;
        int code = 0;
    };

    void initDefaults();
    void readValveSlot();
    void restoreController();
    void connectCallbacks();
    void disconnectCallbacks();
    // Adds the readout texts of `codes` to the signal choice.
    void addReadouts(std::initializer_list<short> codes);
    // Locks (1) or unlocks (0) the parameters.
    static void lockAll(std::initializer_list<Parameter*> parms, int locked);
    // Maps a set-value handler with the parameter's lock lifted meanwhile.
    template <class Parm, class Obj, class MemPtr> static void mapHandler(Parm& parm, Obj* object, MemPtr member)
    {
        mapUnlocked(parm, object, member);
    }
    // The set-up items locked while the hydraulics are on and free while they are off:
    // a new driver, and a driver read from a file (its items carry the locks of the
    // moment it was saved), start as the present hydraulics say.
    void followHydraulics();

    // The kinds' controller steps. A reading keeps `fallback` without the real
    // controller; a refused reading leaves what the call gave.
    // A setting the card would not give: the driver cannot show what the valve holds,
    // so it counts as a refused selection (the first one is kept).
    void noteUnread()
    {
        if (getStatus() != 0 && hasValveCard() && !selectionRefused_)
            selectionRefused_ = getStatus();
    }
    float readValue(GetValueFn get, float fallback);
    int readCode(GetCodeFn get, int fallback);
    // Sends a value or code (real controller only): 1, or 0 with `message` raised.
    int sendValue(SetValueFn set, float value, long message, MStatus* status);
    int sendCode(SetCodeFn set, int code, long message, MStatus* status);
    // A step of a sequence: nothing after an earlier failure; a refusal keeps its
    // message in `failed`.
    void sendStep(long& failed, long message, SetValueFn set, float value);
    void sendStep(long& failed, long message, SetCodeFn set, int code);
    // The card's D/A scale and valve selection (real controller; routed cards only).
    void selectValve(int16_t valveCode, bool balanceSelect);

    // A setting read at construction into the range [low, high].
    void initSetting(Setting& s, GetValueFn get, float fallback, float low, float high);
    // A choice read at construction: state 0 for the code `firstCode`.
    void initChoice(Choice& c, GetCodeFn get, int fallback, int name0, int name1, int firstCode);
    // A handler's outcome: the value sent (plus `offset`) and stored on success.
    int setSetting(Setting& s, SetValueFn set, float value, long message, MStatus* status, float offset = 0.0f);
    int setChoice(Choice& c, SetCodeFn set, int code, long message, MStatus* status);
    // The settings every valve kind shares: a balance (-1 to 1, 0.0 without the
    // controller), the dither amplitude (0 to 20, 0.1) and frequency (master
    // oscillator / 512 to / 2, 625.0).
    void initBalance(Setting& s, GetValueFn get);
    void initDither(Setting& amplitude, Setting& frequency);
    // The dither amplitude goes out with 1e-7 added: 0.0 is sent as 1e-7.
    int setDitherAmplitudeOf(Setting& amplitude, float value, MStatus* status);
    int setDitherFrequencyOf(Setting& frequency, float value, MStatus* status);
    void sendDither(long& failed, const Setting& amplitude, const Setting& frequency);
    static void releaseSetting(Setting& s);
    static void putSetting(VArchiver& archiver, Setting& s);
    static void getSetting(VArchiver& archiver, Setting& s);
    static bool sameSetting(const Setting& a, const Setting& b);
    static bool sameChoice(const Choice& a, const Choice& b);

    // The report's heading, Type and Polarity lines; the kind adds its lines in `more`.
    template <class More> void writeReport(ReportWriter& writer, More&& more);
    static int reportLabelWidth();

    // Reads a kind's version and the ValveDriver record in the order of the file's
    // format; the version when the kind reads its fields (version `known`, or in a
    // file of format 1 also `alsoBelow2`), else 0: another version skips the rest of
    // the record without a message of the kind's own.
    long readKindVersion(VArchiver& archiver, long known, long alsoBelow2);
    // A record that could not be read: the post-load check replaces the driver.
    void markUnreadable();

private:
    void init(int requested);
    void buildReadoutList();
    void initPolarityChoice();
    int polarityChoiceCB(ListItem& item, MStatus* status);
    int followChannelName(KRMSysObject& channel, MStatus* status);
    void unfollowChannel();
    // Routes the channel's drive to the card and enables it (real controller).
    int routeDrive();
    // A valve slot the controller did not count as holding a valve card, yet did not
    // call empty (it would not tell the card's kind), may hold a card still driving
    // the valve of an earlier set-up: the card's drive is switched off, so that it
    // drives no valve the screen does not show. An empty slot is never touched; a
    // refused switch-off counts as a refused selection.
    void stopUntoldCard();

    bool followingChannel_ = false;
    int16_t selectionRefused_ = 0;
    bool selected_ = false;
    int16_t selectedCode_ = 0;
    bool selectedBalance_ = false;
};

template <class More> void ValveDriver::writeReport(ReportWriter& writer, More&& more)
{
    const int width = reportLabelWidth();
    writer.writeText(8064);
    writer.beginGroup();
    writer.writeText(width, 8050, typeName);
    writer.writeText(width, 8051, polarity);
    more(width);
    writer.endGroup();
}
