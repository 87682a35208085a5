#pragma once
// The window support library: the process's argument vector, the login check and
// window centring.

#include <cstdint>

// Filled by the login check: three fields of 40 UTF-16 characters (80 bytes) each,
// every text terminated within its field.
struct LoginInfo
{
    char16_t station[40];  // not used by the program
    char16_t userName[40]; // the operator
    char16_t password[40]; // always empty: the account is already authenticated
};

// The words of the process's command line: element 0 is the program, then at most 18
// words. The vector belongs to the library until FreeArguments.
char16_t** GetArguments(int16_t* count);
void FreeArguments(int16_t count, char16_t** vector);

// The operator is the account running the program, already authenticated by the
// system; with 3 or 4 words (program, user, password word[, file]) the user word of
// the command line names the operator instead. No password is taken or stored.
// Returns 0 (refused) when no user name can be found or it does not fit its field.
int16_t LoginChkParameters(int16_t count, char16_t** vector, const char16_t* title, const char16_t* years,
                           int16_t iconId, LoginInfo* info);

// Centres a window on the screen; the window layer does this itself when a window is
// shown, so the call has nothing to do here.
void CenterWindow(void* window);
