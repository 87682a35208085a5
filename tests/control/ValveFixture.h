#pragma once
// A station whose channels 1 and 2 have type-7 valve cards in slots 11 and 12 and
// whose channel 3 has another valve card in slot 13 (the only one that takes a
// 375/376 valve), with helpers that reach a channel's valve driver.

#include "control/valves/Driver371.h"
#include "control/valves/Driver375.h"
#include "control/valves/DriverDual371.h"
#include "control/valves/ValveDriver.h"
#include "platform/viewutil/KRMPort.h"
#include "tests/control/ControlFixture.h"

class ValveTest : public ControlTest
{
protected:
    void buildStation(int runMode, const std::string& channelKeys = "Valve_Slot_3=13\n")
    {
        beforeBuild = [] { krm_test::setProperty("ValveType", {int32_t(13)}, {int32_t(5)}); };
        build(runMode, 3, {}, channelKeys);
    }

    ValveDriver* driver(int n) { return controller(n) ? controller(n)->valveDriver : nullptr; }

    // Channel n given the drive type as the editor gives it.
    template <class Kind> Kind* choose(int n, const char16_t* type)
    {
        MStatus status;
        EXPECT_EQ(controller(n)->driveTypeChoice.setSelectedName(Text(type), &status), 1)
            << status.displayText().toUtf8();
        return cvCast<Kind>(driver(n));
    }

    static std::vector<std::string> reportLines(ValveDriver& d)
    {
        KRMPort port;
        d.printToPort(port);
        std::vector<std::string> out;
        for (const auto& line : port.lines())
            out.push_back(ReportWriter::indented(line).toUtf8());
        return out;
    }
    static bool hasLineWith(const std::vector<std::string>& lines, const std::string& text)
    {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
};
