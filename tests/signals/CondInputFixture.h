/*
 * Writes an ini file of AC and DC sensors into the test directory, points the simulated
 * controller's data directory there and empties its call journal before the test body runs. Tests
 * change the database by writing a varied text over the same file, then assign a sensor by name
 * and compare the input's state, the reported status and the journal.
 */
#pragma once
// Conditioned inputs: a sensor database of the test's own and a limit detector that
// records what the input asks of it.

#include "platform/controller/krm.h"
#include "signals/CondInputSignal.h"
#include "tests/signals/RecordingDetector.h"
#include "tests/signals/SignalsFixture.h"
#include "tests/signals/SystemListsDetach.h"

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class CondInputTest : public SignalsTest
{
protected:
    void SetUp() override
    {
        SignalsTest::SetUp();
        writeSensors(kSensors);
        krm_test::setDataDir(dir);
        krm_test::clearJournal();
    }

    void writeSensors(const std::string& text)
    {
        // The stream is a temporary, so the file is flushed and closed at the end of the statement
        // and the next read sees the whole new text.
        std::ofstream(dir / "sensors.ini", std::ios::binary) << text;
    }

    // Swaps the range lines of Stroke only. This needs kStrokeRanges to stand word for word in
    // kSensors: otherwise find gives npos and replace throws.
    static std::string sensorsWith(const std::string& strokeRanges)
    {
        std::string text = kSensors;
        const std::string from = kStrokeRanges;
        text.replace(text.find(from), from.size(), strokeRanges);
        return text;
    }

    // The input's limit detector, owned by the input from here on.
    static RecordingDetector* giveDetector(CondInputSignal& input)
    {
        auto* detector = new RecordingDetector;
        input.setLimitDetector(detector);
        return detector;
    }

    static std::vector<std::u16string> namesOf(const OneOfList& list)
    {
        std::vector<std::u16string> names;
        for (int i = 0; i < list.getCount(); ++i)
            names.push_back(list.getItemNameAt(i).str());
        return names;
    }

    static int assign(CondInputSignal& input, const char16_t* sensor, MStatus* status)
    {
        ListItem item{Text(sensor), nullptr};
        return input.selectSensor(&item, status);
    }

    Text force{u"Force"};
    Text length{u"Length"};

    static constexpr const char* kStrokeRanges =
        "Range1=100 mm|100|0.0|2025-01-05\nRange2=50 mm|50|0.0|2025-01-05\nRange3=25 mm|25|0.0|2025-01-05\n";
    static inline const std::string kSensors =
        std::string("[AC:Stroke]\nDimension=Length\nUnit=mm\nModel=ST-100\nSerial=ST-9\nCoarseGain=4\n") +
        kStrokeRanges +
        "[AC:Spare Stroke]\nDimension=Length\nUnit=mm\nModel=SP\nSerial=SP-1\n"
        "Range1=10 mm|10|0.0|2025-12-24\n"
        "[AC:Eight]\nDimension=Length\nUnit=mm\nModel=M8\nSerial=S8\n"
        "Range1=r1|80|0.0|2025-01-01\nRange2=r2|70|0.0|2025-01-02\nRange3=r3|60|0.0|2025-01-03\n"
        "Range4=r4|50|0.0|2025-01-04\nRange5=r5|40|0.0|2025-01-05\nRange6=r6|30|0.0|2025-01-06\n"
        "Range7=r7|20|0.0|2025-01-07\nRange8=r8|10|0.0|2025-01-08\n"
        "[DC:Cell]\nDimension=Force\nUnit=kN\nModel=LC-100K\nSerial=LC100-22871\nPreampGain=2\n"
        "ShuntPos=8.0125\nShuntNeg=-8.0093\n"
        "Range1=100 kN|100|0.5|2025-11-26\nRange2=50 kN|50|0.0|2025-11-26\nRange3=25 kN|25|0.0|2025-11-26\n"
        "[DC:Spare Cell]\nDimension=Force\nUnit=kN\nModel=LC-10K\nSerial=LC10-1\n"
        "Range1=10 kN|10|0.0|2025-10-12\n";
};
