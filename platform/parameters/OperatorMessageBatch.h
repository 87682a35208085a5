#pragma once
// OperatorMessageBatch: while it lives, the notices shown to the operator (error,
// warning and information boxes) are gathered instead of shown, each distinct text
// once with the number of times it came; questions still go to the operator at
// once. An operation that may raise the same notice many times (reading a damaged
// file, where every refused record reports itself) shows what it gathered in one
// box at its end.
//
//   OperatorMessageBatch batch;
//   ... read ...
//   batch.end();
//   if (!batch.isEmpty()) OperatorMessages::show(caption, batch.summary(), MessageKind::Error);

#include "platform/parameters/OperatorMessages.h"

#include <vector>

class OperatorMessageBatch : public OperatorMessages
{
public:
    struct Entry
    {
        OperatorMessage message;
        int count = 0;
    };

    OperatorMessageBatch();
    // Ends the gathering when end() was not called; what was gathered is dropped.
    ~OperatorMessageBatch() override;
    OperatorMessageBatch(const OperatorMessageBatch&) = delete;
    OperatorMessageBatch& operator=(const OperatorMessageBatch&) = delete;

    MessageAnswer ask(const OperatorMessage& message) override;

    // Gives the operator messages back to the realisation this batch replaced.
    void end();

    bool isEmpty() const { return entries_.empty(); }
    const std::vector<Entry>& entries() const { return entries_; }
    // The gathered texts, one a line in the order they first came, each followed by
    // " (n times)" when it came more than once.
    Text summary() const;

private:
    OperatorMessages* previous_ = nullptr;
    bool active_ = false;
    std::vector<Entry> entries_;
};
