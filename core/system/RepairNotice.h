#pragma once
// RepairNotice: after a configuration is loaded, an object whose settings the
// controller refused (or that no longer fits the station) is put back on safe
// settings: a slot's object becomes a fresh one of the slot's first type, a channel
// detector goes back to the Disabled action. Each repair is noted here with the
// object's name and what was done and why, and so is every object that used a reset
// object and lost it. The configuration reader shows the notes of one load in the one
// box of that read; notes made outside a read are shown together on the next turn of
// the GUI thread's event loop.

#include "platform/parameters/Text.h"

class MStatus;

#include <vector>

namespace RepairNotice {

// Notes one repaired object: its name and what happened to it (a sentence).
void add(const Text& objectName, const Text& what);
// The reason of a refusal: "the controller refused its settings (<the status's text>)";
// for a status of number 1 (the program's own reason in words) "its settings were
// refused (<its words>)", with no parenthesis when it has none.
Text refusal(const MStatus& why);
// The notes not yet shown, one line each ("name: what").
std::vector<Text> pending();
// The notes not yet shown, as the text of a message; they are forgotten (empty text
// when there were none).
Text take();
// The notes not yet shown, one line each; they are forgotten.
std::vector<Text> takeLines();
// Shows the notes now (when there are any) and forgets them.
void show();

} // namespace RepairNotice
