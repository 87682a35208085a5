#pragma once
// SystemEquationResolver: the equation translator's questions answered from the
// System's look-ups. Names resolve among the defined input signals with the Time
// signal and among the calculation constants, letter case not counting (as in the
// System's name space); a calculated input is named by its
// calculated-input number, every other input by its controller channel.

#include "signals/EquationResolver.h"

class System;
class KRMSysObject;

class SystemEquationResolver : public EquationResolver
{
public:
    // `own`: the calculated-input number of the equation's owner (0: none).
    SystemEquationResolver(const System* system, int own) : system_(system), own_(own) {}

    std::optional<EquationReference> findSignalNamed(const Text& name) const override;
    std::optional<EquationReference> findConstantNamed(const Text& name) const override;
    std::optional<Text> nameOf(const EquationReference& reference) const override;
    std::string codeTextOf(int calculatedNumber) const override;
    int ownCalculatedNumber() const override { return own_; }

    // The object a reference names now; none when it names nothing.
    KRMSysObject* objectOf(const EquationReference& reference) const;

private:
    const System* system_; // owner
    int own_;
};
