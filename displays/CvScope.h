#pragma once
// CvScope: the model of the software oscilloscope: its channels, how long one trace
// lasts, how often the display refreshes, single or continuous sweeps, whether it is
// shown, its five display colours and its run state. The scope is defined (and in the
// System's "Scope Valid List") while it is enabled and at least two of its channels
// are defined.

#include "core/objects/KRMValidObject.h"
#include "platform/parameters/CallbackList.h"
#include "platform/parameters/GenList.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/Range.h"
#include "platform/parameters/TwoState.h"
#include "platform/winkit/VTimer.h"

#include <array>
#include <cstdint>

class MutexGenList;
class ScopeChannel;
class ValidGenList;

class CvScope : public KRMValidObject
{
    CV_CLASS(CvScope)
public:
    static constexpr int kColors = 17;
    // Colour choices.
    enum : int { WindowBackground = 0, GraphBackground = 1, XAxis = 2, Y1Axis = 3, Y2Axis = 4 };
    // Run states.
    enum : long { Running = 0, Stopped = 1 };

    CvScope();
    CvScope(System* owner, short scopeNumber, const Text* name = nullptr);
    CvScope(int, System* owner, short scopeNumber, const Text* name = nullptr);
    ~CvScope() override;
    void releaseLinks() override;

    // Acquisition.
    // State 0 runs the scope, 1 stops it; 1 on success.
    int setState(int state, MStatus* status);
    // Empties the defined channels' buffers and tells the graph.
    int reset();
    // Stops, releases and (for a running scope) allocates and starts again.
    int reconfigure(MStatus* status);
    // Points per trace and sample period from the trace time, refresh time and update
    // rate: the buffer's points, the block flag and the acquisition's point count.
    int computeSampling(int* bufferPoints, int* blockFlag, int* drpCount);
    int allocate(MStatus* status);
    int release();
    int start(MStatus* status);
    int stop(MStatus* status);
    int clearChannels();
    int bufferCB(int eventId);
    int drpDoneCB(int eventId);
    int timerCB();

    int enableChangedCB(ListItem& item, MStatus* status);
    int sweepTypeChangedCB(ListItem& item, MStatus* status);
    int sweepModeChangedCB(ListItem& item, MStatus* status);
    int setRefreshTime(float value, MStatus* status);
    int setTraceTime(float value, MStatus* status);
    int updateDefined();
    int definedChannelsChangedCB(GenList& list, MStatus* status);
    int channelChangedCB(ScopeChannel& channel, MStatus* status);
    int updateRateChangedCB(Parameter& parameter, MStatus* status);
    int colorChoiceCB(OneOfList& choice, MStatus* status);
    int closingClearedCB(int eventId);

    // The colour-table entry (an index of the standard colours) of a colour choice.
    const int* getColor(int which) const;
    const int* getWindowBackgroundColor() const { return getColor(WindowBackground); }
    const int* getGraphBackgroundColor() const { return getColor(GraphBackground); }
    const int* getXAxisColor() const { return getColor(XAxis); }
    const int* getY1AxisColor() const { return getColor(Y1Axis); }
    const int* getY2AxisColor() const { return getColor(Y2Axis); }

    int conStateChangeCB(const Callback& cb);
    void disconStateChangeCB(const Callback& cb);
    int conDataUpdateCB(const Callback& cb);
    void disconDataUpdateCB(const Callback& cb);
    int conColorChangeCB(const Callback& cb);
    void disconColorChangeCB(const Callback& cb);
    void fireStateChange(int state) { stateChanges_.fire(state); }
    void fireDataUpdate(int value) { dataUpdates_.fire(value); }
    void fireColorChange(int value) { colorChanges_.fire(value); }

    void watchChannel(ScopeChannel* channel);
    ScopeChannel* channelAt(int index) const;

    int getErrorStatus(MStatus* out) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    short scopeNumber = -1;
    long closing = 0;
    TwoState enableState;
    long enabled = 1;
    OneOfList sweepTypeList;
    long sweepType = 0;
    GenList sweepTypeNames;
    OneOfList sweepModeList;
    long sweepMode = 0;
    GenList sweepModeNames;
    Number refreshTimeNumber;
    float refreshTime = 1.0f;
    Range refreshTimeRange;
    Number traceTimeNumber;
    float traceTime = 10.0f;
    Range traceTimeRange;
    Range timeAxisRange;
    Range pointCountRange;
    long runState = Stopped;
    MutexGenList* channelList = nullptr; // owned
    ValidGenList* definedChannels = nullptr; // owned
    long definedChannelCount = 0;
    std::array<int, kColors> colorTable{};
    GenList colorNames;
    std::array<OneOfList, 5> colorChoices;

    // Acquisition fields: 0 block (a trace within one refresh period), 1 streaming.
    long acquisitionKind = 0;
    int16_t drpHandle = 0;
    int16_t bufferHandle = 0;
    short pointCount = 0;
    std::array<float*, 3> dataLocations{};
    std::array<int16_t, 3> controllerChannels{{-1, -1, -1}};
    float samplePeriod = 0.0f;
    long allocated = 0;
    short channelsInUse = 0;
    VTimer refreshTimer;
    // Bound on the flushes of one emptying of the buffer.
    static constexpr int kMaxFlushes = 64;

private:
    // The event of a scope's closing, plus its number: given when its buffer goes back.
    static constexpr int kClosingEvent = 278;

    void initDefaults();
    void init(bool registerScope, const Text* name);
    void buildSweepLists();
    void buildColorTable();
    void connectCallbacks();
    void disconnectCallbacks();
    void deleteChannelLists();
    void newChannelLists();
    bool realMode() const;
    ScopeChannel* definedChannelAt(int position) const;
    // Moves `count` points of the buffer into the defined channels' point buffers.
    void deliver(int32_t count);
    // Flushes until the buffer is empty; false on a flush error or when it never empties.
    bool emptyBuffer();
    void startRefreshTimer();

    CallbackList<int> stateChanges_;
    CallbackList<int> dataUpdates_;
    CallbackList<int> colorChanges_;
};
