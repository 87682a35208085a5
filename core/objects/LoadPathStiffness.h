#pragma once
// LoadPathStiffness: which load-path-stiffness correction data set the controller
// applies: one of the named sets the controller library knows, or no correction
// ("<<No Correction>>" or the empty name).

#include "core/objects/KRMSysObject.h"
#include "platform/parameters/OneOfList.h"

#include <memory>

class LoadPathStiffness : public KRMSysObject
{
    CV_CLASS(LoadPathStiffness)
public:
    static constexpr int kSetRefused = 1370;        // "Error in setting load path stiffness set"
    static constexpr int kNoDescription = 1371;     // description not available
    static constexpr int16_t kDescriptionLength = 1023;

    LoadPathStiffness();
    // A new configuration's: no correction, applied at once.
    explicit LoadPathStiffness(System* owner);
    ~LoadPathStiffness() override;

    void setDefaults();
    // Tells the library to apply `name` (or no correction); 0 when the library refuses
    // the set. The selected name is not changed here.
    int applyDataSet(const Text& name);
    // Applies and selects `name`; a refused set gives 1370 and keeps the selection.
    int setDataSet(const Text& name, MStatus* status);
    // Applies the selected set again; a set the library no longer knows falls back to
    // no correction.
    void reapplyDataSet();
    // A new choice list: "<<No Correction>>", then the library's sets; the selected set
    // preselected.
    OneOfList* getDataSetChoices();
    void freeDataSetChoices();
    int getDataSetDescription(const Text& name, Text& out, MStatus* status);

    const Text& getSelectedName() const { return selectedName_; }
    TextParm& getDescription() { return description_; }
    OneOfList& getDataSetChoice() { return dataSetChoice_; }

    static Text noCorrectionName();
    static bool isNoCorrection(const Text& name);

    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    OneOfList dataSetChoice_;
    std::unique_ptr<GenList> choices_;
    Text selectedName_;
    TextParm description_;
};
