#pragma once
// The controller access library's calls that tell why a file from outside was not
// taken whole: the profile and the sensor database. Texts are UTF-16.

#include "platform/controller/krm.h"

#include <cstdint>

// ProfReadStringW: a value longer than the buffer holds is cut to it and the read fails
// with this status, so that a cut value is never taken for the whole.
inline constexpr int16_t KRM_VALUE_TOO_LONG = 1068;

// What makes the profile's text ambiguous, in words naming its line: a section or a key
// of a section that stands twice (reads take the first), a NUL character (a value ends
// before it). The empty text when there is nothing of the kind, or the file cannot be
// read. Cut to the buffer's length.
void ProfGetProblemW(char16_t* buffer, int16_t length, int16_t* status);

// Where the profile holds a key, for a message that names it: the profile file's path,
// ", line " and the key's line, then " [section] key"; without the line when the key is
// not there. Cut to the buffer's length.
void ProfGetPlaceW(const char16_t* section, const char16_t* key, char16_t* buffer, int16_t length, int16_t* status);

// Why the last CalRetrieveData failed, in words for the operator: the calibration file
// and the line and key of the value out of reason, or why the file could not be read.
// The empty text after a retrieval that succeeded. Cut to the buffer's length.
void CalGetProblemW(char16_t* buffer, int16_t length);

// Why a sensor (external: nonzero for an external one) is not in the database, in
// words for the operator: the database file refused as a whole (a device, a pipe,
// larger than the library takes; the file named), or the file and line of the
// sensor's section that holds a value out of reason. The empty text when no reason is
// known. The text is cut to the buffer's length.
void SnGetProblemW(int16_t external, const char16_t* sensor, char16_t* buffer, int16_t length);

// What the operator is told of the sensor database as a whole, one line each: the file
// refused or not there, every sensor left out with the file and line of its value out
// of reason, and every sensor whose Dimension is none of `knownDimensions` (the names
// the program has, one a line, each followed by the symbols of its units, each after a
// tab) with its file and line, and every sensor whose Unit is none of its dimension's
// units (when the line gives them) with its file and line. The empty text when the file
// is taken whole. Cut to the buffer's length.
void SnGetFileProblemsW(const char16_t* knownDimensions, char16_t* buffer, int32_t length);
