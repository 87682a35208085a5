#pragma once
// Signal: the base of every signal of the system (input signals, calculated inputs,
// the time signal, the controller-internal signals of a control channel). It gives
// a signal its number, its controller channel, its dimension and unit (picked from
// the dimension list and the operator's unit-assignment table) and its full-scale
// range. The absence of a signal is the System's "Undefined" signal, a plain Signal.

#include "core/objects/KRMValidObject.h"
#include "platform/parameters/DimId.h"
#include "platform/parameters/ListItem.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/Range.h"
#include "platform/parameters/UnitId.h"

class Signal : public KRMValidObject
{
    CV_CLASS(Signal)
public:
    // For reading an archive.
    Signal();
    Signal(System* owner, short index, const Text* name, const Text* dimension);
    Signal(int, System* owner, short index, const Text* name, const Text* dimension);
    ~Signal() override;

    // Releases whatever feeds the signal (a sensor, an equation); nothing here.
    virtual int unassignSource(MStatus* status);
    // Applies the present dimension where the signal needs it.
    virtual int dimensionChanged();

    KRMSysObject* getNoneObject() override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    // `range` holds values of this signal: it takes the signal's dimension and shows
    // in the signal's unit, following later picks.
    void lendUnitTo(Range& range);
    // The least step a reading of this signal means, in storage units: one part in
    // 100,000 of its full scale (a controller's converter resolves no finer), never
    // finer than the full scale's own resolution; none for a signal without a finite
    // full scale.
    double readingResolution() const;

    // Fills the dimension and unit choices around dimensionName / unitSymbol.
    void buildDimensionLists();
    // The unit list of the dimension with the operator's unit chosen.
    int fillUnitList(MStatus* status);
    // The choice callbacks of the dimension and unit lists.
    int dimensionSelectedCB(ListItem& item, MStatus* status);
    int unitSelectedCB(ListItem& item, MStatus* status);

    short index = -1;
    short channel = -1;
    OneOfList dimensionList;
    Text dimensionName;
    DimId dimId;
    long unitFollowsTable = 1;
    OneOfList unitList;
    Text unitSymbol;
    UnitId unitId;
    UnitId sensorUnitId;
    Range fullScaleRange;

protected:
    void initDefaults();
    void init(const Text* dimension);
    // Chooses the dimension of that name in the dimension list; 1 when found.
    int chooseDimension(const Text& name);
    // Takes the dimension of that name as a pick of the signal's own: dimension,
    // unit list and the table's unit follow.
    int selectDimension(const Text& name);
    // The unit chosen in the unit list becomes the signal's unit.
    void takeChosenUnit();
    // The full scale (and every range that takes its unit from it) shows in the
    // signal's unit; values stay in the dimension's storage unit.
    void showInChosenUnit();

private:
    void disconnectChoiceCallbacks();
    bool callbacksBound_ = false;
};
