#pragma once
// The System's own reset of its detectors as a configuration is built or read (not
// the operator's Reset Detectors at the station): a reset the controller refuses then
// is not told, as the operator asked for nothing; the detectors stay as the
// controller holds them.

class System;

void resetDetectorsQuietly(System& system);
