#pragma once
// SystemParts: how the System makes the objects of the subsystems built on top of
// it. The System builds a new configuration's slot holders, fixed signals, panes
// and scope, but their classes live in the input, control, output and meter
// subsystems, which depend on the core and not the other way round. Each of those
// subsystems fills its entries here from a static initialiser next to its classes;
// an entry left empty makes its list stay empty (a kind whose subsystem is not part
// of the program yet).
//
// Every maker returns a new object that the caller owns, or none.

#include "platform/parameters/Text.h"

#include <vector>

class KRMSysObject;
class KRMValidObject;
class System;

struct SystemParts
{
    // SystemCalculatedConstant(system, n, none, 0, none).
    KRMSysObject* (*constantHolder)(System* system, short number) = nullptr;
    // SystemAction(system, type, n, 0).
    KRMSysObject* (*actionHolder)(System* system, int type, short number) = nullptr;
    // Signal(system, -1, name, none): the "Undefined" signal.
    KRMValidObject* (*undefinedSignal)(System* system, const Text& name) = nullptr;
    // InputSignal(system, -1, none, none, none): the undefined input signal.
    KRMValidObject* (*undefinedInputSignal)(System* system) = nullptr;
    // TimeSignal(system).
    KRMValidObject* (*timeSignal)(System* system) = nullptr;
    // SystemInputSignal(system, type 0, n, none, none, none).
    KRMSysObject* (*inputHolder)(System* system, short number) = nullptr;
    // LimitDetector(system, input): the limit detector of an input with a controller
    // channel, owned by the input.
    KRMSysObject* (*limitDetector)(System* system, KRMSysObject* input) = nullptr;
    // SystemOutputSignal(system, 0, n, 0).
    KRMSysObject* (*outputHolder)(System* system, short number) = nullptr;
    // SystemControlChannel(system, type, n, none, none); type 1 is a controller channel.
    KRMSysObject* (*channelHolder)(System* system, int type, short number) = nullptr;
    // PaneModel(system, n).
    KRMValidObject* (*pane)(System* system, short number) = nullptr;
    // PaneLine(system, name, text or none).
    KRMValidObject* (*paneLine)(System* system, const Text& name, const Text* text) = nullptr;
    // SystemMeter(system, 0, n).
    KRMSysObject* (*meterHolder)(System* system, short number) = nullptr;
    // CvScope(system, n, 0).
    KRMValidObject* (*scope)(System* system, short number) = nullptr;
    // The number of mode slots of the channel that a channel slot holder holds; -1
    // when it holds none.
    int (*modeSlotCount)(const KRMSysObject* channelHolder) = nullptr;
    // The channel a channel slot holder holds, on a controller that was reset and
    // could not be set up again: it runs nothing there, so a defined channel shows
    // undefined. True when it was defined.
    bool (*showNotRunning)(KRMSysObject* channelHolder) = nullptr;
    // Moves a calculated input held by an input slot holder up by 16 input numbers and
    // sends its definition again (a file of 14 hardware inputs on a 30-input station).
    void (*shiftInputNumber)(KRMSysObject* inputHolder) = nullptr;

    // What a signal's users (its user list) do not tell of: each subsystem that holds
    // a signal without joining that list (a scope trace, a pane line, an input's own
    // limit actions) adds a finder, which appends one line for each such use of
    // `signal` in the configuration, for the question before the signal goes.
    using SignalUseFinder = void (*)(System* system, KRMSysObject* signal, std::vector<Text>& uses);
    std::vector<SignalUseFinder> signalUseFinders;

    // The process's makers; subsystems fill them at static initialisation.
    static SystemParts& get();
};
