#pragma once
// The simulated controller's hand-held display panes (Pane): a pane made by PaneCreateW
// is a handle; its rows (13 of them, "PaneRow/<pane>/<row>": attribute, column, text),
// soft-key labels ("PaneKeyLabel/<pane>/<key>") and the message line
// ("PaneMessage/<line>") are kept as written; its events are bound under
// "Pane:<pane>:<code>" (codes 0, 2, 4 its three soft keys).

#include "platform/controller/ControllerStore.h"

class SimulatedPanes
{
public:
    explicit SimulatedPanes(ControllerStore& store) : store_(store) {}

    void define();

private:
    ControllerStore& store_;
};
