#pragma once
// SlotObject: what the System reads of the objects that its hardware lists hold and
// of the objects its watching lists file: the number of the object in its family
// (input, calculation constant, output, action, control channel, pane, scope), and,
// where the kind has them, the controller channel, the concrete flag, the label, the
// dimension name, the kind code, the sensor name, the analog-bus source and the
// controller's pane id. The model classes of the input, control, output and meter
// subsystems implement it next to their KRMSysObject base; a kind answers only what
// it has and leaves the rest at the "none" answers here.

#include "platform/parameters/Text.h"

#include <cstdint>

class SlotObject
{
public:
    virtual ~SlotObject() = default;

    // The 1-based number of the object in its family; inputs count their slots
    // (hardware inputs first, then the calculated inputs).
    virtual short getSlotNumber() const = 0;
    // A signal's controller channel number; -1 when it has none.
    virtual short getControllerChannel() const { return -1; }
    // 1 for an object of a real kind, 0 for the None kind of a slot.
    virtual long isConcreteObject() const { return 0; }
    // The label the operator gave the object (inputs, programmable outputs, channels).
    virtual Text getLabelText() const { return {}; }
    // The name of a signal's dimension.
    virtual Text getDimensionName() const { return {}; }
    // The kind code: an input's type code (0 None, 1 AC, 2 DC, 3 External,
    // 4 Calculation), an output's kind (2 programmable, 3 analog bus).
    virtual long getKindCode() const { return 0; }
    // 1 for a sensor input signal; its sensor name.
    virtual int isSensorInput() const { return 0; }
    virtual Text getSensorName() const { return {}; }
    // An analog-bus output's selected source; empty when it has none.
    virtual Text getSelectedSourceName() const { return {}; }
    // A pane's controller pane id (valid once the pane has been made).
    virtual int16_t getControllerPaneId() const { return 0; }
};
