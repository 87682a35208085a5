// File > Open on the controller, over an editor that stays on the screen: the signal
// choices offer the signals of the file's channels at once, as they did before the
// open, not only once the channels are next polled seconds later.

#include "core/system/CorvantaAppClass.h"
#include "core/objects/KRMObject.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/VMenuItem.h"
#include "tests/workflow/OperatorSession.h"
#include "tests/workflow/WorkflowSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The signal choices of the meter editor's timed definition.
std::vector<ChoiceBox*> timedSignalChoices(OperatorSession& s, VWindow* editor)
{
    std::vector<ChoiceBox*> boxes;
    for (ChoiceBox* box : s.probe(editor).all<ChoiceBox>())
        if (box->parentWidget() == s.probe(editor).byLabel(u"Timed Definition"))
            boxes.push_back(box);
    return boxes;
}

void channelSignalsOverFileOpen(OperatorSession& s)
{
    ASSERT_EQ(s.runMode(), KRMObject::RealController);
    VWindow* editor = s.open({u"Edit", u"Meters"}, u"Edit Meters");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(s.probe(editor).pick(s.probe(editor).byLabel(u"Type:"), u"Timed"));
    s.settle();
    std::vector<ChoiceBox*> boxes = timedSignalChoices(s, editor);
    ASSERT_FALSE(boxes.empty());
    // The axial channel's segment generator runs the channel's first mode (the PIDF
    // mode) as a controller does once the channel is defined: the channel's command
    // and error follow that mode.
    const std::vector<std::string> offered = OperatorSession::offeredBy(boxes[0]);
    auto offers = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    auto listed = [](const std::vector<std::string>& names) {
        std::string all;
        for (const std::string& n : names)
            all += n + "; ";
        return all;
    };
    const std::filesystem::path file = s.folder() / "channels.cvc";
    s.modals().chooseFile(ModalRequest::Kind::SaveFile, Text::fromUtf8(file.string()));
    ASSERT_TRUE(s.choose({Text::resource(2500), Text::resource(2502)}));
    s.settle();
    ASSERT_NO_FATAL_FAILURE(s.openThroughMenu(file));

    ASSERT_EQ(s.window(u"Edit Meters"), editor) << "the editor was kept";
    boxes = timedSignalChoices(s, editor);
    ASSERT_FALSE(boxes.empty());
    const std::vector<std::string> after = OperatorSession::offeredBy(boxes[0]);
    for (const char* name : {"Axial:Command", "Axial:Error", "Axial:Segment Count", "Axial:Valve"})
        EXPECT_TRUE(offers(after, name)) << name << " is not offered: " << listed(after);
    for (const std::string& name : offered)
        EXPECT_TRUE(offers(after, name)) << name << " was offered before the open: " << listed(after);
}

} // namespace

TEST(SignalChoicesOverFileOpen, TheChannelsSignalsAreOfferedAtOnceOnTheController)
{
    OperatorSession session(KRMObject::RealController);
    EXPECT_EQ(session.play({workflow::editControlChannels, channelSignalsOverFileOpen, workflow::exitWithoutSaving}), 1);
}
