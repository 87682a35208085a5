/*
 * Holds the one table of makers, built on first use.
 */
#include "control/ControlParts.h"

ControlParts& ControlParts::get()
{
    static ControlParts parts;
    return parts;
}
