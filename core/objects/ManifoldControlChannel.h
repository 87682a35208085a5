#pragma once
// ManifoldControlChannel: what the station rows ask of a control channel of type
// Controller, the one kind of channel with a hydraulic service manifold: that
// manifold (none while the channel has not made it).

class HydSM;

class ManifoldControlChannel
{
public:
    virtual ~ManifoldControlChannel() = default;
    virtual HydSM* getHydSM() const = 0;
};
