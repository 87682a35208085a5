#pragma once
// EquationResolver: what the equation translator asks of the configuration. The
// calculated input answers from the System: names between braces to references
// while an equation is translated, references to present names while the shown
// equation is rebuilt, and the equations of the other calculated inputs so that
// no chain of calculated inputs comes back to the one being edited.

#include "platform/parameters/Text.h"
#include "signals/EquationReference.h"

#include <optional>
#include <string>

class EquationResolver
{
public:
    virtual ~EquationResolver() = default;

    // A defined input signal or the Time signal with exactly this name: an Input
    // reference (its controller channel) or, for a calculated input, a Calculated
    // reference (its calculated-input number). None when no signal has the name.
    virtual std::optional<EquationReference> findSignalNamed(const Text& name) const = 0;
    // A calculation constant with exactly this name (a Constant reference).
    virtual std::optional<EquationReference> findConstantNamed(const Text& name) const = 0;

    // The present name of the object a reference names; none when it names nothing now.
    virtual std::optional<Text> nameOf(const EquationReference& reference) const = 0;

    // The accepted code text of calculated input `number` (1 for the first); empty
    // when it has no equation or there is no such input.
    virtual std::string codeTextOf(int calculatedNumber) const = 0;
    // The number of the calculated input whose equation is being translated; 0 when
    // the equation belongs to none (no dependency check then).
    virtual int ownCalculatedNumber() const = 0;
};
