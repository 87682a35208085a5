#pragma once
// ParmBinding: a control's hold on the parameter it shows. It follows the
// parameter's setup changes (value, list, lock) and calls the control back; when
// the parameter is being deleted it lets go of it (the control then shows
// nothing), so no control ever keeps a pointer to a deleted parameter.

#include "platform/parameters/Parameter.h"

#include <functional>

class ParmBinding
{
public:
    explicit ParmBinding(std::function<void()> changed) : changed_(std::move(changed)) {}
    ~ParmBinding() { release(); }
    ParmBinding(const ParmBinding&) = delete;
    ParmBinding& operator=(const ParmBinding&) = delete;

    // Follows `parameter` (none: nothing) and reports a change at once.
    void bind(Parameter* parameter);
    // Stops following without reporting (for destructors).
    void release();
    Parameter* get() const { return parameter_; }
    template <class T> T* as() const { return dynamic_cast<T*>(parameter_); }
    explicit operator bool() const { return parameter_ != nullptr; }

private:
    int setupChangeCB(Parameter& parameter, MStatus* status);

    std::function<void()> changed_;
    Parameter* parameter_ = nullptr;
};
