#pragma once
// The unit-set library: the name of the operator's unit-assignment table.
//
// The profile's Unit_Set_Section names a user's set under the user's name and
// everyone else's under Global_Unit_Set; without it the shipped global set "SI".

#include <cstdint>

enum : int { KRMX_UNIT_SET_LENGTH = 200 }; // characters of the caller's buffer (400 bytes)

// The user's own set; 0 and the empty text when the user has none, or when the name the
// profile holds is too long (UserGetUnitSetProblem then says so).
int16_t UserGetActiveUnitSet(const char16_t* user, char16_t* buffer, int16_t length = KRMX_UNIT_SET_LENGTH);
// The global set; 1, or 0 and the empty text when the name the profile holds is too
// long (UserGetUnitSetProblem then says so).
int16_t UserGetGlobalUnitSet(char16_t* buffer, int16_t length = KRMX_UNIT_SET_LENGTH);
// Why the last of the two calls above refused the set the profile names, naming the
// profile file, the line and the key; the empty text when it did not. 0 when cut.
int16_t UserGetUnitSetProblem(char16_t* buffer, int16_t length);
