#pragma once
// The language name and the Japanese face of the default fonts live with the core,
// so every window layer can choose its defaults the same way.
#include "core/system/ShellFonts.h"
