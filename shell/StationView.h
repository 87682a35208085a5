#pragma once
// StationView: one control channel's row of the main window, titled with the
// channel's name: its hydraulic service manifold state (controller channels on
// a hydraulic power supply frame only), current control mode, APC (pod control)
// state, and the mode the next pod switch selects, which the operator may choose.
// Every box is bound to a parameter of the channel and follows it by itself.
// The "Hydraulics:" pair belongs to a controller channel (a ManifoldControlChannel)
// on a hydraulic power supply frame; any other row leaves its place empty.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

#include <functional>

class ChoiceBox;
class HydSM;
class KRMValidObject;
class OneOfList;
class StrTextBox;
class TextBxView;
class TextParm;
class TwoState;

class StationView : public CtrlGroupBox
{
    CV_CLASS(StationView)
public:
    // The channel's parameters that the row shows; a part left none shows nothing.
    struct Parms
    {
        ObjectRef<TextParm> name;
        ObjectRef<OneOfList> currentMode;
        ObjectRef<TwoState> apcState;
        ObjectRef<OneOfList> nextMode;
    };
    // Where the rows find a channel's parameters. Without a source set, a control
    // channel's own parameters are shown (any other object shows its name alone).
    using ParmSource = std::function<Parms(KRMValidObject*)>;
    static void setParmSource(ParmSource source);
    static Parms parmsOf(KRMValidObject* channel);
    // The manifold whose state the row shows: a controller channel's, on a hydraulic
    // power supply frame; none otherwise.
    static HydSM* manifoldOf(KRMValidObject* channel);

    StationView();
    StationView(KRMValidObject* channel, QWidget* parent, int width, int height);
    ~StationView() override;

    // Kept over File > Open: shows another channel whose row has the same parts (the
    // hydraulics pair, or none).
    bool rebind(VObject* model) override;

    KRMValidObject* getChannel() const { return channel_; }
    bool hasHydraulicsPair() const { return hydLabel_ != nullptr; }
    ChoiceBox* nextModeBox() const { return nextBox_; }

private:
    ObjectRef<KRMValidObject> channel_;
    StrTextBox* hydLabel_ = nullptr;
    TextBxView* hydBox_ = nullptr;
    StrTextBox* modeLabel_ = nullptr;
    TextBxView* modeBox_ = nullptr;
    StrTextBox* apcLabel_ = nullptr;
    TextBxView* apcBox_ = nullptr;
    StrTextBox* nextLabel_ = nullptr;
    ChoiceBox* nextBox_ = nullptr;
};
