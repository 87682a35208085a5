#pragma once
// SensorInputSignal: the middle layer of the inputs read through an A/D channel and
// fed by a transducer of the station's sensor database (conditioned and external
// inputs). It holds the sensor choice, the sensor's name and ranges and the current
// range, connects and disconnects the A/D channel, and refuses changes while the
// input is the live feedback of a control channel with hydraulics on.

#include "platform/parameters/TextParm.h"
#include "signals/ADInputSignal.h"
#include "signals/SensorRecord.h"

#include <memory>
#include <vector>

class SensorInputSignal : public ADInputSignal
{
    CV_CLASS(SensorInputSignal)
public:
    SensorInputSignal();
    SensorInputSignal(System* owner, short index, const Text* name, const Text* dimension, const Text* label,
                      float fullScale, float offset, long polarity);
    SensorInputSignal(int, System* owner, short index, const Text* name, const Text* dimension,
                      const Text* label, float fullScale, float offset, long polarity);
    ~SensorInputSignal() override;
    void releaseLinks() override;

    virtual void getCalibrationInfo(const Text& sensor, Text& out, MStatus* status);
    virtual OneOfList* getSensorList();
    virtual int assignSensor(const Text& name, MStatus* status);
    virtual int canAlter(MStatus* status);
    virtual int assignCalibrationSensor(MStatus* status);
    virtual int selectRange(ListItem* item, MStatus* status);
    virtual int readCurrentRange();

    int unassignSource(MStatus* status) override;
    int dimensionChanged() override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    int isSensorInput() const override { return 1; }
    Text getSensorName() const override { return sensorName; }

    int selectSensor(ListItem* item, MStatus* status);
    static int isCalibrationSensor(const Text& name);
    void freeSensorList();
    void freeRangeList();

    Text connectorLabel;
    OneOfList sensorChoices;
    TextParm sensorNameParm;
    Text sensorName;
    OneOfList rangeList;
    float currentRangeValue = 0.0f;
    short currentRangeNumber = -1;

protected:
    // Gives the sensor choice a new item list (owned), with `selected` chosen when
    // it is not empty; the old list is deleted.
    void takeSensorChoices(std::unique_ptr<GenList> list, const Text& selected);
    // Gives the range list a new item list (owned); the old items are freed.
    void takeRangeItems(std::unique_ptr<GenList> list);
    void setSensorName(const Text& name);

    // The range event of an input with sensor ranges: the controller's current range
    // is taken when the range list holds it, and shown with showRange. 0 when the
    // controller cannot be read.
    int takeCurrentRange();
    // Shows entry `number` (1-based) of the range list as the current range without
    // sending it; none when it is not in the list.
    virtual void showRange(short number);
    // The end of the sensor check after loading: a sensor whose ranges changed in its
    // file is assigned again, then the A/D channel is connected. 0 when either fails.
    int finishSensorCheck(bool rangesChanged, MStatus* out);
    // The calibration information of a sensor record: its calibration date, model and
    // serial number, a line each.
    static Text calibrationText(const std::vector<unsigned char>& record, SensorRecord::TextField model,
                                SensorRecord::TextField serial);

private:
    void initSensor();
    void connectCallbacks();
    void disconnectCallbacks();
    int rangeChosenCB(ListItem& item, MStatus* status);
    int rangeEventCB(int eventId);
    template <class Sink> void printTo(Sink& sink);

    std::unique_ptr<GenList> sensorItems_;
    std::unique_ptr<GenList> rangeItems_;
    bool callbacksConnected_ = false;
};
