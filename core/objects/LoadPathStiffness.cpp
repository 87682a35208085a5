/*
 * Keeps the name of the selected correction set and makes the controller library follow it.
 * Changes go through applyDataSet, which calls the library and sets the description; setDataSet
 * records the name only when that succeeds, and reapplyDataSet brings the library back to the
 * recorded name after an archive is read. The choice list is built anew from the library's names
 * on request and stays owned by this object.
 */
#include "core/objects/LoadPathStiffness.h"

#include "platform/controller/krm.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"

#include <cstdlib>

#include <vector>

CV_REGISTER(LoadPathStiffness, KRMSysObject)

namespace {
constexpr int kNoCorrectionText = 2153;   // "<<No Correction>>"
constexpr int kNoCorrectionDescription = 2154; // "No Load Path Stiffness Correction"

Text describe(const Text& name, int16_t* status)
{
    // A fresh buffer: a failed call gives the empty text.
    std::vector<char16_t> buffer(static_cast<std::size_t>(LoadPathStiffness::kDescriptionLength) + 1, u'\0');
    // The length passed is one less than the buffer holds, 1023 of 1024 characters, so the last
    // place is left for the terminator written next.
    LpkStiffGetDataSetDesc(name.gets(), buffer.data(), LoadPathStiffness::kDescriptionLength, status);
    buffer.back() = u'\0';
    return Text(buffer.data());
}
} // namespace

Text LoadPathStiffness::noCorrectionName()
{
    return Text::resource(kNoCorrectionText);
}

bool LoadPathStiffness::isNoCorrection(const Text& name)
{
    return name.isEmpty() || name == noCorrectionName();
}

LoadPathStiffness::LoadPathStiffness()
{
    setDefaults();
}

LoadPathStiffness::LoadPathStiffness(System* owner) : KRMSysObject(owner, nullptr)
{
    setDefaults();
    // setDefaults only fills the members; this call is what tells the library to apply no
    // correction.
    applyDataSet(selectedName_);
}

LoadPathStiffness::~LoadPathStiffness()
{
    setDeletingFlag();
    freeDataSetChoices();
}

void LoadPathStiffness::setDefaults()
{
    selectedName_ = noCorrectionName();
    description_.puts(Text::resource(kNoCorrectionDescription));
}

int LoadPathStiffness::applyDataSet(const Text& name)
{
    if (!isNoCorrection(name)) {
        // Cleared first, so that an error left by an earlier call is not taken for a refusal of
        // this set.
        clearStatus();
        LpkStiffSetDataSetName(name.gets(), statusWord());
        if (hasStatusError())
            return 0;
        // The set is already applied here, so a failed description lookup does not turn the result
        // into a refusal; the description is then empty.
        int16_t ignored = 0;
        description_.puts(describe(name, &ignored));
        return 1;
    }
    // The empty name stands for no correction in the library call. Its status is ignored, so this
    // branch returns 1 whatever the library answers, and the fallback in reapplyDataSet needs no
    // further check.
    int16_t ignored = 0;
    LpkStiffSetDataSetName(u"", &ignored);
    description_.puts(Text::resource(kNoCorrectionDescription));
    return 1;
}

int LoadPathStiffness::setDataSet(const Text& name, MStatus* status)
{
    if (status)
        status->clear();
    if (applyDataSet(name)) {
        selectedName_ = name;
        return 1;
    }
    MStatus::handleIt(MStatus(kSetRefused), status);
    return 0;
}

void LoadPathStiffness::reapplyDataSet()
{
    if (!applyDataSet(selectedName_)) {
        selectedName_ = noCorrectionName();
        applyDataSet(selectedName_);
    }
}

OneOfList* LoadPathStiffness::getDataSetChoices()
{
    auto list = std::make_unique<GenList>();
    const Text none = noCorrectionName();
    list->addItem(none, nullptr);
    if (char16_t** names = LPKDataSetNameArray()) {
        for (char16_t** p = names; *p; ++p) {
            Text name(*p);
            // A library set named like the first entry is left out, so that entry is not listed
            // twice.
            if (!(name == none))
                list->addItem(name, nullptr);
        }
        LPKDataSetNameArrayDestroy(names);
    }
    // The former list is held until the function returns, because dataSetChoice_ may refer to it
    // until setList has switched to the new one.
    std::unique_ptr<GenList> previous = std::move(choices_);
    choices_ = std::move(list);
    dataSetChoice_.setList(choices_.get(), selectedName_);
    return &dataSetChoice_;
}

void LoadPathStiffness::freeDataSetChoices()
{
    // The choice lets go of the list before the list is deleted, so it is not left with a dangling
    // pointer.
    dataSetChoice_.releaseList();
    choices_.reset();
}

int LoadPathStiffness::getDataSetDescription(const Text& name, Text& out, MStatus* status)
{
    if (isNoCorrection(name)) {
        out = Text::resource(kNoCorrectionDescription);
    } else {
        int16_t code = 0;
        Text description = describe(name, &code);
        if (code != 0) {
            // The code came back in a local variable; hasStatusError tests the status word, so it
            // is copied there first.
            status_ = code;
            hasStatusError(); // tells the System of a lost link
            out.clear();
            MStatus::handleIt(MStatus(kNoDescription), status);
            return 0;
        }
        out = description;
    }
    if (status)
        status->clear();
    return 1;
}

namespace {
constexpr unsigned kSetLabel = 2142;  // "Load Path Stiffness Set"
constexpr int kLabelWidthText = 2130; // the label column's width ("27")

int labelWidth()
{
    return static_cast<int>(std::strtol(Text::resource(kLabelWidthText).toLatin1().c_str(), nullptr, 10));
}
} // namespace

void LoadPathStiffness::printToPort(KRMPort& port)
{
    port.writeText(labelWidth(), kSetLabel, selectedName_);
}

void LoadPathStiffness::printToFile(KRMFile& file)
{
    file.writeText(labelWidth(), kSetLabel, selectedName_);
}

int LoadPathStiffness::isEqual(const VObject* other) const
{
    const LoadPathStiffness* o = cvCast<LoadPathStiffness>(other);
    if (!o)
        return 0;
    return o == this || (KRMSysObject::isEqual(other) && o->selectedName_ == selectedName_);
}

void LoadPathStiffness::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    KRMSysObject::putTo(archiver);
    archiver.putObject(&selectedName_);
}

void LoadPathStiffness::getFrom(VArchiver& archiver)
{
    // Present only in files of format 2: the version always comes first.
    long version = archiver.getLong();
    if (version == 1) {
        KRMSysObject::getFrom(archiver);
        archiver.getObject(&selectedName_);
    } else {
        KRMObject::reportInvalidVersion(archiver, LoadPathStiffness::classInfo());
    }
    // Runs after a refused version too, then with the name the object already had.
    reapplyDataSet();
}
