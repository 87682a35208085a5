#pragma once
// ControlParts: how a control channel and its mode slots make the objects whose
// classes come with later parts of the control and output subsystems: valve
// drivers, compensators, the CASC and CLC modes, and the channel's error and
// underpeak detectors. Each of those parts fills its entry from a static
// initialiser next to its classes. An entry left empty makes nothing: the channel
// then has no object of that kind (a drive type is still kept by its code), and a
// mode slot makes a plain ControlMode for a mode type whose class is missing.
//
// Every maker returns a new object that the caller owns, or none.

class ControlChannel;
class Text;
class ControlMode;
class KRMSysObject;
class KRMValidObject;
class System;
class ValveDriver;

struct ControlParts
{
    // The valve driver of drive type `type` (0 None, 1 371, 2 Dual 371, 3 375/376)
    // for the channel, with the polarity code (1 Normal, 0 Inverted).
    ValveDriver* (*valveDriver)(System* system, ControlChannel* channel, int type, int polarity) = nullptr;
    // A valve driver's drive type code and polarity code.
    int (*driveTypeOf)(ValveDriver* driver) = nullptr;
    int (*polarityOf)(ValveDriver* driver) = nullptr;
    // Compensator number `number` of type `type` (0 None, 1 Peak/Valley, 2 PAC).
    KRMValidObject* (*compensator)(System* system, ControlChannel* channel, int type, short number) = nullptr;
    // A CASC (type index 3) or CLC (type index 2) mode of the channel.
    ControlMode* (*mode)(System* system, ControlChannel* channel, int typeIndex, short number, const Text* name,
                         const Text* label) = nullptr;
    // The channel's error detector and underpeak detector.
    KRMSysObject* (*errorDetector)(System* system, ControlChannel* channel) = nullptr;
    KRMSysObject* (*underPeakDetector)(System* system, ControlChannel* channel) = nullptr;

    // The process's makers; the parts fill them at static initialisation.
    static ControlParts& get();
};
