#pragma once
// The composition of the program, which main makes once and the operator's workflow
// tests make as main does: the shell's `CorvantaViews` as the view root of every
// configuration, and the station's panel beside each configuration once it is shown
// (run mode 3 on the simulated controller), which the fault window brings back.
namespace program {
void compose();
}
