// The simulated box is fitted as the profile's station: a valve card per channel the
// profile names and conditioner cards for its transducers; what the box cannot hold is
// refused, named by its key.

#include "platform/controller/SimulatedController.h"
#include "platform/controller/krm.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Profile = std::map<std::string, std::string>; // "Section/Key" -> value

struct Box
{
    explicit Box(Profile keys)
        : profile(std::move(keys)),
          sim([] { return std::filesystem::path(); },
              [this](const std::string& section, const std::string& key) -> std::optional<std::string> {
                  const auto it = profile.find(section + "/" + key);
                  return it == profile.end() ? std::nullopt : std::optional<std::string>(it->second);
              },
              [this](const std::string& line) { reported.push_back(line); })
    {
    }

    // The card type in a slot as the library reads it; 0 for none.
    int valveCard(int32_t slot) { return sim.invoke({"ValGetType", {slot}}).intAt(0, 0); }
    int conditionerCard(int32_t slot)
    {
        const ControllerReply handle = sim.invoke({"CondAllocate", {slot}});
        const int type = sim.invoke({"CondGetType", {handle.intAt(0)}}).intAt(0, 0);
        sim.invoke({"CondClose", {handle.intAt(0)}});
        return type;
    }

    Profile profile;
    std::vector<std::string> reported;
    SimulatedController sim;
};

Profile fourChannels()
{
    Profile p{{"Control_Channel_Section/Number_of_Channels", "4"}};
    for (int n = 1; n <= 4; ++n)
        p["Control_Channel_Section/Valve_Slot_" + std::to_string(n)] = std::to_string(10 + n);
    return p;
}

TEST(StationLayout, TheBoxHasTheCardsOfEveryChannelTheProfileNames)
{
    Box box(fourChannels());
    for (int32_t slot : {11, 12, 13, 14})
        EXPECT_EQ(box.valveCard(slot), 7) << "slot " << slot;
    // Channels 3 and 4: displacement on slots 5 and 6 (AC), force on 7 and 8 (DC).
    EXPECT_EQ(box.conditionerCard(5), 1);
    EXPECT_EQ(box.conditionerCard(6), 1);
    EXPECT_EQ(box.conditionerCard(7), 2);
    EXPECT_EQ(box.conditionerCard(8), 2);
    // Channel 4's valve driver takes its settings, which a slot without a card refuses.
    EXPECT_TRUE(box.sim.invoke({"ValBalA", {int32_t(14), 1.5f}}).ok());
    EXPECT_FLOAT_EQ(box.sim.invoke({"ValGetBalA", {int32_t(14)}}).floatAt(0), 1.5f);
    EXPECT_EQ(box.sim.channels(), 4);
    EXPECT_TRUE(box.sim.standProblems().empty());

    // A station of two channels has no valve cards in 13 and 14.
    Box two(Profile{{"Control_Channel_Section/Number_of_Channels", "2"}});
    EXPECT_EQ(two.valveCard(12), 7);
    EXPECT_EQ(two.valveCard(13), 0);
    EXPECT_EQ(two.sim.invoke({"ValBalA", {int32_t(13), 1.5f}}).status, KRM_NO_CARD);
}

TEST(StationLayout, WhatTheBoxCannotHoldIsRefusedByItsKey)
{
    struct Case
    {
        std::string key, value, named;
        int32_t emptyValveSlot; // a valve slot left without a card, 0: none to check
    };
    const Case cases[] = {
        {"Control_Channel_Section/Valve_Slot_3", "15", "[Control_Channel_Section] Valve_Slot_3=15", 13},
        {"Control_Channel_Section/Valve_Slot_4", "12", "[Control_Channel_Section] Valve_Slot_4=12", 14},
        {"Control_Channel_Section/Valve_Slot_2", "eleven", "[Control_Channel_Section] Valve_Slot_2=eleven", 12},
        {"Control_Channel_Section/Number_of_Channels", "6", "[Control_Channel_Section] Number_of_Channels=6", 0},
        {"Test_Stand_Channel_2/Force_Input", "1", "[Test_Stand_Channel_2] Force_Input=1", 0},
        {"Test_Stand_Channel_4/Displacement_Input", "12", "[Test_Stand_Channel_4] Displacement_Input=12", 0},
    };
    for (const Case& c : cases) {
        Profile profile = fourChannels();
        profile[c.key] = c.value;
        Box box(profile);
        box.sim.invoke({"RtcGetRate", {}}); // the box reads the profile as it starts
        const std::vector<std::string> problems = box.sim.standProblems();
        ASSERT_EQ(problems.size(), 1u) << c.key;
        EXPECT_EQ(problems[0].rfind(c.named, 0), 0u) << problems[0];
        EXPECT_EQ(box.reported, problems) << "the refusal goes to the message log";
        if (c.emptyValveSlot) {
            EXPECT_EQ(box.valveCard(c.emptyValveSlot), 0) << c.key;
        }
    }
}

} // namespace
