/*
 * Installs itself as the current message handler on construction and puts the previous one back at
 * the end, meanwhile counting notices by their text and passing other kinds on.
 */
#include "platform/parameters/OperatorMessageBatch.h"

OperatorMessageBatch::OperatorMessageBatch() : previous_(OperatorMessages::install(this)), active_(true) {}

OperatorMessageBatch::~OperatorMessageBatch()
{
    end();
}

void OperatorMessageBatch::end()
{
    // The destructor calls this again after an explicit end(), which must then do nothing.
    if (!active_)
        return;
    active_ = false;
    // Another gatherer installed inside this one stays in charge until it ends.
    if (&OperatorMessages::current() == this)
        OperatorMessages::install(previous_);
}

MessageAnswer OperatorMessageBatch::ask(const OperatorMessage& message)
{
    const bool notice = message.kind == MessageKind::Error || message.kind == MessageKind::Warning ||
                        message.kind == MessageKind::Information;
    if (!notice) {
        static DefaultOperatorMessages byDefault;
        return previous_ ? previous_->ask(message) : byDefault.ask(message);
    }
    // Only the text is compared, so a warning with the text of an earlier error raises that
    // entry's count and the first message's kind stays.
    for (Entry& entry : entries_)
        if (entry.message.text == message.text) {
            ++entry.count;
            return MessageAnswer::Ok;
        }
    entries_.push_back({message, 1});
    return MessageAnswer::Ok;
}

Text OperatorMessageBatch::summary() const
{
    Text text;
    for (const Entry& entry : entries_) {
        if (!text.isEmpty())
            text += Text(u"\n");
        text += entry.message.text;
        if (entry.count > 1)
            text += Text::format(Text(u" (%d times)"), static_cast<long>(entry.count));
    }
    return text;
}
