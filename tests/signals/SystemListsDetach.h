#pragma once
// Takes an input out of the System's valid lists before it is written on its own
// after the System: in a configuration the inputs follow the System in their slots,
// so the System's record holds none of them. A conditioned input's card leaves the
// analog output list with it.

#include "core/objects/InpSigVTGenList.h"
#include "core/objects/ValidFullGenList.h"
#include "core/objects/ValidPlusGenList.h"
#include "core/objects/SysPlusGenList.h"
#include "core/system/System.h"
#include "signals/CondInputSignal.h"
#include "signals/Conditioner.h"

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
    if (auto* conditioned = dynamic_cast<CondInputSignal*>(input); conditioned && conditioned->conditioner &&
                                                             system.analogOutputList) {
        system.analogOutputList->unwatchObject(conditioned->conditioner);
        system.analogOutputList->removeItem(conditioned->conditioner);
    }
}
