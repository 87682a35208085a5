/*
 * Translates between the names in an equation and references made of a kind and a number, asking
 * the System for each answer. The find methods go from name to reference; objectOf() goes from
 * reference to object, and nameOf() and codeTextOf() build on it. Nothing is cached, so an answer
 * reflects the System at the time of the call. Without a System there is no match.
 */
#include "signals/SystemEquationResolver.h"

#include "core/system/System.h"
#include "signals/CalculatedInput.h"

std::optional<EquationReference> SystemEquationResolver::findSignalNamed(const Text& name) const
{
    if (!system_)
        return std::nullopt;
    KRMValidObject* found = system_->findSignalNamed(name);
    if (!found)
        return std::nullopt;
    // Asked before the Signal case, so that a calculated input is given by its calculation number
    // and not by its channel.
    if (const CalculatedInput* calculated = cvCast<CalculatedInput>(found))
        return EquationReference{EquationReference::Kind::Calculated, calculated->calculationNumber()};
    if (const Signal* signal = cvCast<Signal>(found))
        return EquationReference{EquationReference::Kind::Input, signal->channel};
    return std::nullopt;
}

std::optional<EquationReference> SystemEquationResolver::findConstantNamed(const Text& name) const
{
    if (!system_)
        return std::nullopt;
    KRMSysObject* found = system_->findConstantNamed(name);
    const SlotObject* slot = dynamic_cast<const SlotObject*>(found);
    if (!found || !slot)
        return std::nullopt;
    return EquationReference{EquationReference::Kind::Constant, slot->getSlotNumber()};
}

KRMSysObject* SystemEquationResolver::objectOf(const EquationReference& reference) const
{
    if (!system_ || !reference.isWritable())
        return nullptr;
    const auto number = static_cast<short>(reference.number);
    switch (reference.kind) {
    case EquationReference::Kind::Input: {
        KRMValidObject* found = system_->findSignalByNumber(number);
        // A calculated input found under this number is turned down: it can be reached only
        // through Kind::Calculated.
        return cvCast<CalculatedInput>(found) ? nullptr : found;
    }
    case EquationReference::Kind::Calculated:
        // Calculated inputs follow the hardware inputs in channel order: with 16 hardware inputs,
        // calculation 3 is looked up at channel 19. The cast gives null if another kind of signal
        // is there.
        return cvCast<CalculatedInput>(
            system_->findSignalByChannel(static_cast<short>(system_->numHardwareInputs + number)));
    case EquationReference::Kind::Constant:
        return system_->findConstantByNumber(number);
    }
    return nullptr;
}

std::optional<Text> SystemEquationResolver::nameOf(const EquationReference& reference) const
{
    if (KRMSysObject* object = objectOf(reference))
        return object->getName();
    return std::nullopt;
}

std::string SystemEquationResolver::codeTextOf(int calculatedNumber) const
{
    const CalculatedInput* calculated = cvCast<CalculatedInput>(
        objectOf(EquationReference{EquationReference::Kind::Calculated, calculatedNumber}));
    return calculated ? calculated->codeText : std::string();
}
