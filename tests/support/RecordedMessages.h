#pragma once
// RecordedMessages: an operator who answers every box Ok and keeps its text, for the
// tests that ask whether a change or a read was told at all (installed for its lifetime).

#include "platform/parameters/OperatorMessages.h"
#include "platform/parameters/Text.h"

#include <string>
#include <vector>

class RecordedMessages : public OperatorMessages
{
public:
    RecordedMessages() : previous_(OperatorMessages::install(this)) {}
    ~RecordedMessages() override { OperatorMessages::install(previous_); }
    RecordedMessages(const RecordedMessages&) = delete;
    RecordedMessages& operator=(const RecordedMessages&) = delete;
    MessageAnswer ask(const OperatorMessage& message) override
    {
        texts.push_back(message.text);
        return MessageAnswer::Ok;
    }
    // The texts told, as UTF-8.
    std::vector<std::string> utf8() const
    {
        std::vector<std::string> out;
        for (const Text& t : texts)
            out.push_back(t.toUtf8());
        return out;
    }
    std::vector<Text> texts;

private:
    OperatorMessages* previous_;
};
