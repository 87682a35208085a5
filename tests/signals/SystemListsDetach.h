#pragma once
// Takes an input out of the System's valid lists before it is written on its own
// after the System: in a configuration the inputs follow the System in their slots,
// so the System's record holds none of them.

#include "core/objects/InpSigVTGenList.h"
#include "core/objects/ValidFullGenList.h"
#include "core/objects/ValidPlusGenList.h"
#include "core/system/System.h"

inline void detachFromSystemLists(System& system, KRMValidObject* input)
{
    for (ValidGenList* l : {static_cast<ValidGenList*>(system.signalPlusUndefinedList),
                            static_cast<ValidGenList*>(system.signalPlusTimeList),
                            static_cast<ValidGenList*>(system.inputValidList),
                            static_cast<ValidGenList*>(system.inputPlusUndefinedList),
                            static_cast<ValidGenList*>(system.inputPlusTimeList),
                            static_cast<ValidGenList*>(system.paneDisplayList)}) {
        if (l) {
            l->unwatchObject(input);
            l->removeItem(input);
        }
    }
}
