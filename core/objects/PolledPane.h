#pragma once
// PolledPane: what the pane polling list asks of a hand-held display pane.

class PolledPane
{
public:
    virtual ~PolledPane() = default;
    // Rewrites the pane's rows from its lines; the result is not used by the poll.
    virtual int refresh() = 0;
    // Blanks every row of the pane.
    virtual void clearAllRows() = 0;
};
