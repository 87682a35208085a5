#pragma once
// ControlModeKind: the stored codes of a control mode that the filtered mode lists
// read: the mode type (0 None, 1 PIDF, 2 CLC, 3 CASC, 4 Command) and the
// command-source kind (0 None, 1 Segment Generator, 2 Pod, 3 External).

class ControlModeKind
{
public:
    enum : long { ModeNone = 0, ModePIDF = 1, ModeCLC = 2, ModeCASC = 3, ModeCommand = 4 };
    enum : long { SourceNone = 0, SourceSegmentGenerator = 1, SourcePod = 2, SourceExternal = 3 };

    virtual ~ControlModeKind() = default;
    virtual long getModeType() const = 0;
    virtual long getCommandSourceKind() const = 0;
};
