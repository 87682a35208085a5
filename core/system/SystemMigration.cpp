// Whether a configuration file fits the present station, and bringing a loaded
// configuration up to the present hardware (more inputs, constants, calculated
// inputs or control channels than the file was made for).

#include "core/system/System.h"

#include "core/objects/MutexGenList.h"
#include "core/system/Firmware.h"
#include "core/system/ProfileKeys.h"
#include "core/system/SlotHolder.h"
#include "core/system/SystemDispatch.h"
#include "core/system/SystemParts.h"

#include <algorithm>

namespace {
// Adds a new slot holder under the default name of the object it holds, or under its own default
// name when it holds none. A missing list, or a maker that returned none, adds nothing.
void appendHolder(MutexGenList* list, KRMSysObject* holder)
{
    if (!list || !holder)
        return;
    const auto* slot = dynamic_cast<const SlotHolder*>(holder);
    const KRMSysObject* held = slot ? slot->getHeldObject() : nullptr;
    list->addItem(held ? held->getDefaultName() : holder->getDefaultName(), holder);
}
} // namespace

// Runs from getFrom once the file's counts are read but before its object lists, and stops at the
// first misfit with that misfit's message number. A file may ask for less than the station has,
// which the migrate methods then fill up, but not for more.
int System::checkCompatibility(MStatus* status)
{
    clearStatus();
    long channels = 0;
    if (ProfileKeys::readInteger(ProfileKeys::NumberOfChannels, channels, statusWord()) != ProfileKeys::Reading::Ok)
        return ProfileKeys::refuse(1003, ProfileKeys::NumberOfChannels, status);
    // Kept in a member because migrateControlChannels later grows the channels to this count.
    profileChannelCount = static_cast<short>(channels);
    if (fileLanguage != programLanguage)
        return MStatus::refuse(1350, status);
    if (profileChannelCount < numControlChannels)
        return MStatus::refuse(1351, status);
    // The configuration grows to the profile's channels once it is read.
    SystemDispatch::Layout layout = SystemDispatch::layoutOf(*this);
    // A file of 2 channels under a profile of 4 is checked as a layout of 4, so a layout that
    // would fail only after growing is refused here.
    layout.channels = std::max<long>(layout.channels, profileChannelCount);
    if (!SystemDispatch::checkLayout(layout, status))
        return 0;
    // With no firmware object the station counts as processor type 1 without extended AIO; the
    // migrate methods assume the same.
    const int processor = firmware ? firmware->processorType : 1;
    const int extended = firmware ? firmware->extendedAio : 0;
    if (processor < fileProcessorType)
        return MStatus::refuse(1352, status);
    if (fileExtendedAio && !extended)
        return MStatus::refuse(1353, status);
    if (status)
        status->clear();
    return 1;
}

int System::migrateConstants(int* changed, MStatus*)
{
    const int processor = firmware ? firmware->processorType : 1;
    // fileProcessorType is only read here, because migrateInputSignals makes the same comparison
    // afterwards. The flag is set but not cleared, so the steps can share it.
    if (fileProcessorType >= processor)
        return 1;
    *changed = 1;
    numCalculatedConstants = 16;
    if (auto make = SystemParts::get().constantHolder)
        for (short n = 1; n <= 16; ++n)
            appendHolder(constantHardwareList, make(this, n));
    return 1;
}

int System::migrateInputSignals(int* changed, MStatus*)
{
    const SystemParts& parts = SystemParts::get();
    const int processor = firmware ? firmware->processorType : 1;
    if (fileProcessorType < processor) {
        *changed = 1;
        numCalculatedInputs = 8;
        // Calculated inputs are numbered straight after the hardware inputs: 14 hardware inputs
        // give them 15 to 22. This has to come before the next block, which moves and renumbers
        // them when the hardware inputs grow too.
        if (parts.inputHolder)
            for (short n = static_cast<short>(numHardwareInputs + 1); n <= numHardwareInputs + 8; ++n)
                appendHolder(inputHardwareList, parts.inputHolder(this, n));
    }
    if (fileExtendedAio == 0 && firmware && firmware->extendedAio && numHardwareInputs < 30) {
        *changed = 1;
        const short old = numHardwareInputs;
        numHardwareInputs = 30;
        if (inputHardwareList && parts.inputHolder) {
            const int before = inputHardwareList->getCount();
            for (short n = static_cast<short>(old + 1); n <= 30; ++n)
                appendHolder(inputHardwareList, parts.inputHolder(this, n));
            // The new hardware slots go before the calculated inputs.
            const int added = inputHardwareList->getCount() - before;
            // With 14 hardware and 8 calculated inputs, the 16 new slots land at indexes 22 to 37.
            // Moving 22 to 14, then 23 to 15 and so on keeps their order and leaves the calculated
            // inputs at 30 to 37.
            for (int k = 0; k < added; ++k)
                inputHardwareList->moveItem(before + k, old + k);
            if (parts.shiftInputNumber)
                for (int i = 30; i < 30 + numCalculatedInputs && i < inputHardwareList->getCount(); ++i)
                    if (auto* holder = dynamic_cast<KRMSysObject*>(inputHardwareList->getItemAt(i)))
                        parts.shiftInputNumber(holder);
        }
    }
    revalidateList(inputHardwareList);
    return 1;
}

int System::migrateControlChannels(int* changed, MStatus*)
{
    if (numControlChannels < profileChannelCount) {
        *changed = 1;
        numControlChannels = profileChannelCount;
        // Numbering goes on from the slots the list really holds, not from the old count: a list
        // of 2 growing to 4 gets channels 3 and 4.
        if (channelHardwareList)
            if (auto make = SystemParts::get().channelHolder)
                for (short n = static_cast<short>(channelHardwareList->getCount() + 1); n <= numControlChannels; ++n)
                    appendHolder(channelHardwareList, make(this, 1, n));
    }
    revalidateList(channelHardwareList);
    return 1;
}

void System::revalidateList(MutexGenList* list)
{
    if (!list)
        return;
    for (int i = 0; i < list->getCount(); ++i)
        if (auto* item = dynamic_cast<KRMObject*>(list->getItemAt(i))) {
            // The status is dropped, so an object in error does not stop the migration.
            MStatus ignored;
            item->getErrorStatus(&ignored);
        }
}

int System::migrateToHardware(MStatus* status)
{
    int changed = 0;
    migrateConstants(&changed, status);
    migrateInputSignals(&changed, status);
    revalidateList(outputHardwareList);
    migrateControlChannels(&changed, status);
    revalidateList(meterHardwareList);
    revalidateList(actionHardwareList);
    revalidateList(paneList);
    revalidateList(scopeList);
    if (changed) {
        // The events are stopped and set up again only after all lists have grown, so the setup
        // meets the new counts. A failure to start them is dropped, and the method still returns
        // 1.
        stopSystemEvents();
        MStatus ignored;
        initSystemEvents(&ignored);
        if (programRunMode == RealController)
            onResetEvent(16);
    }
    if (status)
        status->clear();
    return 1;
}
