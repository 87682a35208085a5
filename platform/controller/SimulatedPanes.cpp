/*
 * Registers the display pane calls in the store's handler table. PaneCreateW allocates a handle,
 * and the other calls take that number as their first argument and use it in the property keys, so
 * what is written to a pane can be read back from store_.props.
 */
#include "platform/controller/SimulatedPanes.h"

#include "platform/controller/SimulatedCalls.h"
#include "platform/controller/krm.h"

using namespace simulated;

void SimulatedPanes::define()
{
    store_.binder("PaneConnectEvent", "Pane", 2, 2);
    store_.setter("PaneWriteMessageW", "PaneMessage", 1, 0, 16);
    store_.handlers["PaneWriteAttrAtFW"] = [this](const CallArgs& args) {
        const int32_t row = intArg(args, 2);
        // Rows count from 0, so 12 is the last of the 13.
        if (row < 0 || row > 12)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        // The arguments come as pane, attribute, row, column, text; pane and row go into the key.
        // Each write replaces the row's whole entry.
        store_.props["PaneRow/" + std::to_string(intArg(args, 0)) + "/" + std::to_string(row)] = {
            intArg(args, 1), intArg(args, 3), textArg(args, 4)};
        return okReply();
    };
    store_.handlers["PaneUpdate"] = [this](const CallArgs& args) {
        // The read and the write below must name the same property, or the count would stay at 1.
        // A pane not updated yet counts from 0.
        const int32_t updates = C::toInt(store_.prop("PaneUpdates", {intArg(args, 0)}, {0})[0]);
        store_.props[store_.key("PaneUpdates", args, 1)] = {updates + 1};
        return okReply();
    };
    store_.handlers["PaneCreateW"] = [this](const CallArgs& args) {
        const int16_t h = store_.allocateHandle({"Pane", static_cast<int16_t>(intArg(args, 1)), 0});
        if (!h)
            return ControllerReply::failed(KRM_NO_SEGMENT_GEN);
        store_.props["PaneName/" + std::to_string(h)] = {textArg(args, 0)};
        return okReply({int32_t(h)});
    };
    store_.handlers["PaneDestroy"] = [this](const CallArgs& args) {
        if (!store_.handle(intArg(args, 0), "Pane"))
            return ControllerReply::failed(KRM_BAD_HANDLE);
        store_.forgetHandleLocked(static_cast<int16_t>(intArg(args, 0)));
        return okReply();
    };
    store_.setter("PaneSetEnabled", "PaneEnabled", 1, 1, 32767, "Pane");
    store_.setter("PaneSetFocus", "PaneFocus", 1, 1, 32767, "Pane");
    store_.setter("PaneSetKeyLabelW", "PaneKeyLabel", 2, 1, 32767, "Pane");
}

