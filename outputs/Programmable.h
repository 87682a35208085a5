#pragma once
// Programmable: an output handed to one of the controller's programmable sources,
// which test applications drive. The source is named by its label, Programmable1 to
// Programmable6; the label's number picks the source. Not defined until a label is
// connected; the labels that other programmable outputs hold are not offered.

#include "outputs/OutputSignal.h"

class GenList;

class Programmable : public OutputSignal
{
    CV_CLASS(Programmable)
public:
    static constexpr int kConnectFailed = 1163; // "Error in connecting programmable output signal"
    static constexpr int kSources = 6;

    Programmable();
    Programmable(System* owner, short outputNumber, const Text* name);
    Programmable(int, System* owner, short outputNumber, const Text* name);
    ~Programmable() override;

    // Connects the output to the source of that label; only the labels
    // Programmable1..6 are taken. 0 with 1163 when refused; the old label stays.
    int setLabel(const Text& label, MStatus* status);
    // Removes from `labels` every label another programmable output holds.
    void removeUsedLabels(GenList& labels);
    // The label of source n ("Programmable" and the number); the source of a label,
    // 0 when the text is no label.
    static Text labelOf(int source);
    static int sourceOf(const Text& label);

    QWidget* makeView(QWidget* parent, int viewKind) override;
    Text getLabelText() const override { return label; }
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    Text label;
    short sourceNumber = -1;

    int releaseForReplacement(MStatus* status) override;
    // The base's records, then the source the label connects again.
    void resendRecords() override;

private:
    void initDefaults();
    int connectLabel(const Text& label, int source, MStatus* status);
    // Routes source n (none for 0) to the output; the controller's status, 0 when taken.
    int mapSource(int source);
    // Takes the source off the output and clears the controller's label, without
    // touching the valid state (the object that replaces this one has sent its own).
    // The first refused status, 0 when the controller took every call.
    int16_t releaseSource();
    bool released_ = false;
    void restoreConnections();
    void writeLines(ReportWriter& sink, int width);
};
