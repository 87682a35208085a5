/*
 * Keeps at most one callback registered, on the parameter held at the moment: each replacement of
 * parameter_ disconnects the old one first.
 */
#include "platform/viewutil/ParmBinding.h"

void ParmBinding::bind(Parameter* parameter)
{
    // Rebinding the same parameter only reports, without registering twice; binding none again
    // stays silent.
    if (parameter_ == parameter) {
        if (changed_ && parameter)
            changed_();
        return;
    }
    if (parameter_)
        parameter_->disconSetupChangeCB(this, &ParmBinding::setupChangeCB);
    parameter_ = parameter;
    if (parameter_)
        parameter_->conSetupChangeCB(this, &ParmBinding::setupChangeCB);
    if (changed_)
        changed_();
}

int ParmBinding::setupChangeCB(Parameter& parameter, MStatus*)
{
    if (&parameter != parameter_)
        return 1;
    if (parameter.isDeleting()) {
        parameter.disconSetupChangeCB(this, &ParmBinding::setupChangeCB);
        // Cleared before changed_ runs, so get() already gives null there.
        parameter_ = nullptr;
    }
    if (changed_)
        changed_();
    return 1;
}

void ParmBinding::release()
{
    if (parameter_)
        parameter_->disconSetupChangeCB(this, &ParmBinding::setupChangeCB);
    parameter_ = nullptr;
}
