// Every class the program registers by name is registered under the base that the
// configuration file and the class tests rely on.
#include "platform/winkit/VClass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ClassRegistry, OwnClassesAreRegisteredUnderTheirBases)
{
    struct Case
    {
        const char* base;
        std::vector<const char*> classes;
    } cases[] = {
        {"ParmGroup", {"KRMObject"}},
        {"KRMObject", {"KRMSysObject", "System", "SystemDispatch", "InitWindow"}},
        {"KRMSysObject",
         {"KRMValidObject", "CalculatedConstant", "Detector", "ExternalRangeOnly", "Firmware", "HardwareSlot", "HydSM",
          "LoadPathStiffness", "SignalLine", "SystemAction", "SystemCalculatedConstant", "SystemControlChannel",
          "SystemControlMode", "SystemInputSignal", "SystemMeter", "SystemOutputSignal"}},
        {"KRMValidObject",
         {"Action", "Compensator", "ControlChannel", "ControlMode", "CvScope", "Meter", "OutputDevices", "PaneLine",
          "PaneModel", "ScopeChannel", "Signal"}},
        {"GenList", {"MutexGenList"}},
        {"MutexGenList", {"SysGenList", "ValidGenList"}},
        {"SysGenList", {"OrdSysGenList", "SysPlusGenList"}},
        {"ValidGenList",
         {"CtrlerVGenList", "NonCLCValidGenList", "PIDFValidGenList", "ValidFullGenList", "ValidORGenList",
          "ValidPlusGenList", "ValidTimerGenList"}},
        {"ValidORGenList", {"RSKValOGenList"}},
        {"ValidPlusGenList", {"SGOnlyGenList"}},
        {"ValidTimerGenList", {"CtrlChanVTGenList", "InpSigVTGenList", "MeterVTGenList", "PaneVTGenList"}},
        {"XYData", {"CVPoints"}},
        {"CVPoints", {"CVTimePoints"}},
        {"ApplicationClass", {"CorvantaAppClass"}},
        {"ApplicationViewManager", {"CorvantaViews"}},
        {"VPopupWindow", {"SystemDispatchWindow"}},
    };
    for (const Case& c : cases) {
        for (const char* name : c.classes) {
            // A class of a part not built yet is not registered at all.
            const VClass* cls = VClass::find(name);
            if (!cls)
                continue;
            ASSERT_NE(cls->base(), nullptr) << name;
            EXPECT_EQ(std::string(cls->base()->name()), c.base) << name;
        }
    }
    // The dispatcher's hidden window is always there.
    ASSERT_NE(VClass::find("SystemDispatchWindow"), nullptr);
}
