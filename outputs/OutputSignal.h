#pragma once
// OutputSignal: one analog output channel of the controller (output 1 up to the
// System's output count). Used by itself it is the output of kind "None", an output
// that is not used; the kinds that drive the output (Readout, Programmable,
// AnalogBus) derive from it. It keeps the output number, the kind and its name,
// gives the output its default name and tag, keeps names unique among the outputs,
// defines the output on the controller (name, type, valid state) and builds the
// kind's sub-view through the view factory.

#include "core/system/SlotObject.h"
#include "outputs/OutputDevices.h"

#include <functional>

class QWidget;
class ReportWriter;

class OutputSignal : public OutputDevices, public SlotObject
{
    CV_CLASS(OutputSignal)
public:
    // Output kinds: the code sent with CdSetOutputType, and the offset of the kind's
    // text from string 4000.
    enum : long { KindNone = 0, KindReadout = 1, KindProgrammable = 2, KindAnalogBus = 3 };
    // The sub-view the output editor asks for.
    enum : int { ViewEdit = 0 };

    // For reading an archive: kind None, output number -1.
    OutputSignal();
    // A null name gives the output its default name ("Output n").
    OutputSignal(System* owner, short outputNumber, const Text* name);
    OutputSignal(int, System* owner, short outputNumber, const Text* name);
    ~OutputSignal() override;

    // The kind's sub-view for the output editor; none for kind None.
    virtual QWidget* makeView(QWidget* parent, int viewKind);

    int isNameUsed(const Text& name, MStatus* status) override;
    void nameChanged() override;
    bool sendsNameRecord() const override { return definesOutput(); }
    // Stores the flag and tells the controller, changed or not.
    void setDefined(long defined) override;

    // Before another output takes the slot: the kind's connection on the controller
    // taken away. A refusal is told (0) and the output stays as the controller holds it.
    virtual int releaseForReplacement(MStatus* status);
    // The first refused status of the output's type and valid records as last sent
    // (0: both taken).
    int16_t definitionRefusal() const { return typeRecordStatus_ ? typeRecordStatus_ : validRecordStatus_; }
    // The output's type, name and valid records sent again (an output that stays in its
    // slot after another's were sent), and the kind's connection; statuses not looked at.
    virtual void resendRecords();

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    // SlotObject.
    short getSlotNumber() const override { return outputNumber; }
    long isConcreteObject() const override { return concrete_; }
    long getKindCode() const override { return kind; }

    short outputNumber = -1;
    // Kept with the output, archived and compared; the program never sets it.
    Text spareText;
    Text kindName;
    long kind = KindNone;

protected:
    // The kind code and its text; kinds other than None are concrete.
    void setKind(long code);
    // The output's name and type 0 to the controller (run modes 2 and 3).
    void sendDefinition();
    // The kind's type code to the controller (run modes 2 and 3).
    void sendOutputType();
    // Whether the controller-definition calls go out, and whether the analog I/O ones do.
    bool definesOutput() const { return programRunMode >= ControllerDefSim && outputNumber > 0; }
    bool drivesOutput() const { return programRunMode == RealController && outputNumber > 0; }
    // The view of that class from the view factory.
    QWidget* viewOf(const char* viewClass, QWidget* parent, int width, int height);
    // A kind's report: the name line, then the group of the output's default name,
    // its kind and the kind's own lines.
    void writeReport(ReportWriter& sink, const std::function<void(ReportWriter&, int labelWidth)>& kindLines);
    // Reads a kind's version and the OutputSignal record in the order of the file's format.
    long readKindVersion(VArchiver& archiver);

private:
    void init(short number, const Text* name);
    int16_t typeRecordStatus_ = 0;
    int16_t validRecordStatus_ = 0;
};
