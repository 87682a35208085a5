#pragma once
// ScopeChannel: one of a scope's channels (X, Y1, Y2): the operator's choice of
// signal, a copy of that signal's range (the axis's name and limits) and the point
// buffer the scope fills and the graph draws. The X channel may show the Time signal,
// a Y channel the "Undefined" signal (no signal).

#include "core/objects/KRMValidObject.h"
#include "platform/parameters/CallbackList.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/Range.h"

class CVPoints;
class CvScope;
class Signal;

class ScopeChannel : public KRMValidObject
{
    CV_CLASS(ScopeChannel)
public:
    using ChannelChangeCB = Callback2Ptr<int, ScopeChannel&, MStatus*>;
    using RefreshOnCB = Callback1Ptr<int, int>;

    ScopeChannel();
    ScopeChannel(System* owner, CvScope* scope, short index, const Text* name = nullptr);
    ScopeChannel(int, System* owner, CvScope* scope, short index, const Text* name = nullptr);
    ~ScopeChannel() override;
    void releaseLinks() override;

    int signalChoiceCB(ListItem& item, MStatus* status);
    int signalDeletedCB(Parameter& parameter, MStatus* status);
    int signalRenamedCB(KRMSysObject& object, MStatus* status);
    int rangeChangedCB(Parameter& range, MStatus* status);

    Callback* conChannelChangeCB(const Callback& cb);
    void disconChannelChangeCB(const Callback& cb);
    Callback* conPointsChangeCB(const Callback& cb);
    void disconPointsChangeCB(const Callback& cb);
    int conRefreshOnCB(const Callback& cb);
    void disconRefreshOnCB(const Callback& cb);

    // A time buffer's times follow the acquisition's sample period (seconds).
    void followSamplePeriod(float period);
    // The shown signal is the Time signal (never connected to a controller buffer).
    bool showsTime() const;
    // A signal shown for real: set and not the list's None object.
    bool showsRealSignal() const;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    CvScope* scope = nullptr; // owner
    long channelIndex = 0;
    CVPoints* points = nullptr; // owned
    OneOfList signalList;
    ObjectRef<Signal> signal;
    Range* rangeCopy = nullptr; // owned

private:
    void init(bool registerChannel, const Text* name);
    void connectChoiceCB();
    void connectSignal();
    void disconnectSignal();
    Range* followedRange() const;
    void fireChannelChange();
    void firePointsChange();
    void fireRefreshOn(int on);

    // What connectSignal connected to, so that exactly that is disconnected again
    // whatever the channel's defined state says (a damaged file can disagree).
    ObjectRef<Signal> connectedSignal_;
    ObjectRef<Range> connectedRange_;
    // The scope whose time axis and point count the channel uses: when it goes first
    // (a damaged file can name another scope than the one holding the channel), the
    // channel lets go of everything of it.
    void followScope(CvScope* followed);
    int scopeChangedCB(Parameter& parameter, MStatus* status);
    ObjectRef<CvScope> followedScope_;

    CallbackList<ScopeChannel&, MStatus*> channelChanges_;
    CallbackList<ScopeChannel&, MStatus*> pointsChanges_;
    CallbackList<int> refreshOn_;
};
