#pragma once
// The fixture the station panel's tests share: the real simulated controller of a
// two-channel station, its stand's clock stepped by the test.

#include "platform/controller/SimulatedController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

class TwoChannelStation : public ::testing::Test
{
protected:
    TwoChannelStation()
        : sim([] { return std::filesystem::path(); },
              [](const std::string& section, const std::string& key) -> std::optional<std::string> {
                  if (section == "Control_Channel_Section" && key == "Number_of_Channels")
                      return "2";
                  return std::nullopt;
              })
    {
        sim.useSteppedTime(true);
    }

    ControllerReply call(const std::string& name, CallArgs args) { return sim.invoke({name, std::move(args)}); }

    SimulatedController sim;
};
