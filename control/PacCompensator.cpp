/*
 * Defines one channel's compensator of type TypePac on the controller, with a maximum that the
 * user can change, and loads a table of normalisation pairs for it from disk. The value last
 * accepted is held in limitValue, and the definition is sent from there, not from the limit
 * parameter. Construction, a resend and a read from an archive all send the definition first and
 * the table after it. The limit's callback is mapped last, so it handles only later changes.
 */
#include "control/PacCompensator.h"

#include "control/ControlChannel.h"
#include "control/ControlViewFactory.h"
#include "control/PacNormTable.h"
#include "core/system/Firmware.h"
#include "core/system/ProfileKeys.h"
#include "core/system/System.h"
#include "platform/controller/Utf16.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"

#include <filesystem>

CV_REGISTER(PacCompensator, CompensatorValues)

PacCompensator::PacCompensator()
{
    // Only the type fields are set here; getFrom links the ranges and maps the callback itself.
    compType = TypePac;
    sgcCompCode = TypePac;
    compTypeName = Text::resource(8072);
}

PacCompensator::PacCompensator(System* owner, ControlChannel* ch, short number) : CompensatorValues(0, owner, ch, number)
{
    init(true);
}

// The unnamed int only selects this overload. It runs init(false), which returns before the
// compensator is disabled or its enable state locked.
PacCompensator::PacCompensator(int, System* owner, ControlChannel* ch, short number)
    : CompensatorValues(0, owner, ch, number)
{
    init(false);
}

PacCompensator::~PacCompensator()
{
    // limit points to limitSubRange and rateRange, so its callback and links are cut here, while
    // all of these objects still exist.
    limit.lock(0);
    limit.unmapSetCB();
    limit.setSubRange(nullptr);
    limit.releaseRange();
    limitSubRange.setParentRange(nullptr);
}

void PacCompensator::init(bool newObject)
{
    setKind(TypePac, 8072);
    MStatus ignored;
    getNameParm().setText(compTypeName, &ignored);
    // Must be set before sendDefinition below, which sends this member as the maximum.
    limitValue = 100.0f;
    limit.setRange(&rateRange);
    limitSubRange.setParentRange(&rateRange);
    limitSubRange.setLimits(0.0f, 200.0f);
    limit.setSubRange(&limitSubRange);
    limit.setParmName(Text::resource(8086));
    limit.setStartingSubRange(0.0f, 200.0f);
    limit.setValue(limitValue, &ignored);
    setRate(1.0f, 2.0f);
    sendDefinition();
    loadNormalisationTable();
    mapLimitCB();
    if (!newObject)
        return;
    startDisabled();
    noteMade();
    // A 910 processor board has no phase/amplitude compensation.
    if (owner_ && owner_->firmware && owner_->firmware->processorType == 0)
        enableState.lock(1);
}

void PacCompensator::mapLimitCB()
{
    mapUnlocked(limit, this, &PacCompensator::limitCB);
}

void PacCompensator::sendDefinition()
{
    if (!definesOnController())
        return;
    CdSetCtrlCompType(channelNumber(), compNumber, static_cast<int16_t>(TypePac), statusWord());
    noteMade();
    // The maximum goes straight to the controller, not through limitCB, and only in RealController
    // mode; other modes get no more than the type.
    if (programRunMode == RealController)
        SgcSetCompMax(sgcHandle(), compNumber, limitValue, statusWord());
    noteMade();
}

void PacCompensator::resendRecords()
{
    CompensatorValues::resendRecords();
    download();
    // A refusal during the resend is dropped here and does not stay in the status word.
    clearStatus();
}

void PacCompensator::download()
{
    sendDefinition();
    loadNormalisationTable();
}

int PacCompensator::limitCB(float value, MStatus* status)
{
    // An old status left in the word would otherwise be taken for a refusal of this value.
    clearStatus();
    if (programRunMode == RealController)
        SgcSetCompMax(sgcHandle(), compNumber, value, statusWord());
    if (getStatus() != 0)
        return MStatus::refuse(1391, status);
    if (status)
        status->clear();
    // Reached only when the value was not refused. If 150 is refused while 100 is held, limitValue
    // stays 100 and the next sendDefinition sends 100 again.
    limitValue = value;
    return 1;
}

// Returns 1 once the pairs have been sent, even if the controller refused some, and 0 when nothing
// was sent. A missing file is passed over silently, a malformed one is logged.
int PacCompensator::loadNormalisationTable()
{
    if (programRunMode != RealController || !channel)
        return 0;
    char16_t buffer[KRM_PATH_LENGTH] = {};
    int16_t status = 0;
    ProfReadStringW(u"Corvanta_Section", u"Data_Base_Dir", buffer, KRM_PATH_LENGTH, &status);
    if (status != 0 || buffer[0] == 0)
        return 0;
    const std::filesystem::path folder(utf16::toUtf8(utf16::view(buffer)));
    PacNormTable table;
    switch (table.read(folder / "pac.db", channelNumber())) {
    case PacNormTable::Result::Missing:
        return 0;
    case PacNormTable::Result::Malformed:
        MlWriteMessageW(u"CV", 73, u"PAC normalisation table not sent: %s", utf16::fromUtf8(table.error()).c_str());
        return 0;
    case PacNormTable::Result::Read:
        break;
    }
    // The reset comes only after a good read, so a missing or malformed file leaves the
    // controller's present table alone. Pairs whose first number is 0 are skipped: of (0, 5) and
    // (2, 5) only the second is sent.
    int16_t ignored = 0;
    SgcResetPacNorm(sgcHandle(), &ignored);
    for (const auto& [first, second] : table.pairs())
        if (first != 0.0f)
            SgcSetPacNorm(sgcHandle(), first, second, &ignored);
    return 1;
}

QWidget* PacCompensator::makeView(QWidget* parent, int kind)
{
    if (kind == ViewEnable)
        return ControlViewFactory::make("CompensatorEditView", this, parent, 290, 16);
    if (kind == ViewAdjust)
        return ControlViewFactory::make("CompPacAdjustView", this, parent, 260, 70);
    return nullptr;
}

// One template serves both port and file, so the two reports cannot drift apart.
template <class Writer> void PacCompensator::writeReport(Writer& writer)
{
    const int width = static_cast<int>(ProfileKeys::toDecimal(Text::resource(7070)));
    writer.beginGroup();
    writer.writeConvText(width, 8090, convergenceRate);
    writer.writeConvText(width, 8091, limit);
    writer.endGroup();
}

void PacCompensator::printToPort(KRMPort& port)
{
    KRMSysObject::printToPort(port);
    writeReport(port);
}

void PacCompensator::printToFile(KRMFile& file)
{
    KRMSysObject::printToFile(file);
    writeReport(file);
}

int PacCompensator::isEqual(const VObject* other) const
{
    const PacCompensator* o = cvCast<PacCompensator>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return CompensatorValues::isEqual(other) && o->limit.isEqual(&limit) && o->limitSubRange.isEqual(&limitSubRange);
}

void PacCompensator::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    CompensatorValues::putTo(archiver);
    archiver.putDouble(limitValue);
    archiver.putObject(&limitSubRange);
    archiver.putObject(&limit);
    archiver.putObject(&name_);
}

void PacCompensator::getFrom(VArchiver& archiver)
{
    // With the callback unmapped, restoring the limit does not run limitCB; download sends the
    // restored value once at the end.
    limit.unmapSetCB();
    if (archiver.getLong() == 1) {
        CompensatorValues::getFrom(archiver);
        limitValue = static_cast<float>(archiver.getDouble());
        archiver.getObject(&limitSubRange);
        archiver.getObject(&limit);
        // The limits just read are kept aside and set again after the sub-range gets its parent,
        // so linking cannot replace them.
        const float low = limitSubRange.getMinimum();
        const float high = limitSubRange.getMaximum();
        limit.setRange(&rateRange);
        limitSubRange.setParentRange(&rateRange);
        limitSubRange.setLimits(low, high);
        limit.setSubRange(&limitSubRange);
    } else {
        reportInvalidVersion(archiver, PacCompensator::classInfo());
        markUnread();
    }
    download();
    mapLimitCB();
    readCheckMark(archiver);
}
