// A released handle takes the settings kept under it, and only those: a conditioner's
// Cond... settings and a pane's own rows go with their handle; another handle's, one
// whose number merely begins alike, and settings kept by other keys stay.
#include "platform/controller/ControllerStore.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::set<std::string> keys(const ControllerStore& store)
{
    std::set<std::string> out;
    for (const auto& entry : store.props)
        out.insert(entry.first);
    return out;
}

} // namespace

TEST(ControllerStore, AReleasedHandleTakesItsOwnSettingsOnly)
{
    ControllerStore store;
    const int16_t card = store.allocateHandle({"Cond", 3, 0});
    const int16_t pane = store.allocateHandle({"Pane", 1, 0});
    ASSERT_GT(card, 0);
    ASSERT_GT(pane, 0);
    const std::string c = std::to_string(card), p = std::to_string(pane);
    const std::set<std::string> others = {
        "CondGain/" + c + "1",           // another handle whose number begins alike
        "CondGain/" + c + "0/2",
        "Cond/" + p,                      // the pane's number under a Cond setting
        "PaneName/" + c,                  // the card's number under a pane setting
        "PaneNames/" + p,                 // a name that only begins like a pane's
        "ADScale/" + c,                   // settings kept by other keys
        "Reading/" + c,
        "Hydraulics",
    };
    for (const std::string& k : others)
        store.props[k] = {1};
    const std::set<std::string> ofCard = {"CondGain/" + c, "CondGain/" + c + "/2", "CondExcitation/" + c + "/1/4",
                                          "Cond/" + c};
    const std::set<std::string> ofPane = {"PaneName/" + p, "PaneRow/" + p + "/3", "PaneKeyLabel/" + p + "/1"};
    for (const std::string& k : ofCard)
        store.props[k] = {2};
    for (const std::string& k : ofPane)
        store.props[k] = {3};
    // The pane's messages are kept by line, not by pane: they stay.
    store.props["PaneMessage/" + p] = {4};

    store.forgetHandleLocked(card);
    std::set<std::string> expected = others;
    expected.insert(ofPane.begin(), ofPane.end());
    expected.insert("PaneMessage/" + p);
    EXPECT_EQ(keys(store), expected);
    EXPECT_EQ(store.handle(card, "Cond"), nullptr);

    store.forgetHandleLocked(pane);
    for (const std::string& k : ofPane)
        expected.erase(k);
    EXPECT_EQ(keys(store), expected);
    EXPECT_EQ(store.handle(pane, "Pane"), nullptr);
}

// A setting of every channel gathered at once reads what the setting of each channel
// reads one by one: only keys of one whole number, as the setters write them.
TEST(ControllerStore, ASettingOfEveryChannelReadsAsEachChannelsSetting)
{
    ControllerStore store;
    for (const char* k : {"ADScale/0", "ADScale/3", "ADScale/12", "ADScale/64", "ADScale/65", "ADScale/3/1",
                          "ADScale/03", "ADScale/-2", "ADScale/x", "ADScales/4", "ADScal/5"})
        store.props[k] = {static_cast<float>(std::string(k).size())};
    const auto all = store.byKey("ADScale", 65);
    ASSERT_EQ(all.size(), 65u);
    for (int32_t c = 0; c < 65; ++c) {
        const CallArgs one = store.prop("ADScale", {c}, {});
        SCOPED_TRACE(c);
        const CallArgs* gathered = all[static_cast<std::size_t>(c)];
        if (one.empty()) {
            EXPECT_EQ(gathered, nullptr);
        } else {
            ASSERT_NE(gathered, nullptr);
            EXPECT_EQ(*gathered, one);
        }
    }
}
