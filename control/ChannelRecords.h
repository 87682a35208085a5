#pragma once
// ChannelRecords: what a control channel asks of the parts it makes for itself (its
// compensators and its error and underpeak detectors) about their records on the
// controller. A channel counts a record refused while a part was made as a refusal of
// its own definition, and sends every part's records again when another channel's
// records for the same number went to the controller meanwhile.

#include <cstdint>

class ChannelRecords
{
public:
    virtual ~ChannelRecords() = default;
    // The first of the part's records the controller refused while it was made; 0
    // when it took them all.
    virtual int16_t madeRefusal() const = 0;
    // The part's records sent again as the part holds them (statuses not looked at).
    virtual void resendRecords() = 0;
};
