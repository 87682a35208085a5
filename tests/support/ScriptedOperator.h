#pragma once
// ScriptedOperator: the operator of a test. Installed as the operator messages
// (platform/parameters/OperatorMessages.h) for its lifetime, it records every message
// and answers from a script; a message the script does not expect fails the running
// test (ADD_FAILURE) and is answered with the cautious answer, so a test never blocks on
// a box. At its end, script entries not used fail the test too.
//
//   ScriptedOperator op;
//   op.expect(MessageAnswer::Yes, u"Save changes");   // answer Yes to a text containing ...
//   ... code under test ...
//   EXPECT_EQ(op.messages().size(), 1u);
//
// The shared test main installs one with an empty script for the whole run (in
// `strict` mode it only fails; a test's own responder takes over while it lives).

#include "platform/parameters/OperatorMessages.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

class ScriptedOperator : public OperatorMessages
{
public:
    struct Step
    {
        MessageAnswer answer;
        Text containing; // the message text must contain this (empty: any text)
    };

    ScriptedOperator() : previous_(OperatorMessages::install(this)) {}
    ~ScriptedOperator() override
    {
        OperatorMessages::install(previous_);
        for (const Step& step : script_)
            ADD_FAILURE() << "The operator was never asked the scripted message containing \""
                          << step.containing << "\"";
    }
    ScriptedOperator(const ScriptedOperator&) = delete;
    ScriptedOperator& operator=(const ScriptedOperator&) = delete;

    // The next message must contain `containing` and is answered `answer`.
    ScriptedOperator& expect(MessageAnswer answer, const Text& containing = Text())
    {
        script_.push_back({answer, containing});
        return *this;
    }

    MessageAnswer ask(const OperatorMessage& message) override
    {
        messages_.push_back(message);
        if (script_.empty()) {
            ADD_FAILURE() << "Unexpected operator message: [" << message.caption << "] " << message.text;
            return DefaultOperatorMessages::cautiousAnswer(message.kind);
        }
        Step step = script_.front();
        script_.pop_front();
        if (!step.containing.isEmpty() &&
            message.text.str().find(step.containing.str()) == std::u16string::npos)
            ADD_FAILURE() << "Operator message \"" << message.text << "\" does not contain \""
                          << step.containing << "\"";
        return step.answer;
    }

    const std::vector<OperatorMessage>& messages() const { return messages_; }
    std::size_t pending() const { return script_.size(); }

private:
    OperatorMessages* previous_;
    std::deque<Step> script_;
    std::vector<OperatorMessage> messages_;
};
