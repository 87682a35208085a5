#pragma once
// The table values of the signal windows (the input editor, adjuster and display,
// the output editor, the calculation constant editor):
// pictures, help number, caption, frame and menu text, set by each manager's
// initialisation step as the view root's table has them; and the head of their records.

class System;
class VArchiver;
class VClass;
class ViewManager;

namespace SignalWindowText {

enum Window { Edit, Adjust, Display, OutputEdit, ConstantEdit };

void initialize(ViewManager& manager, Window window);

// The head of the editors' and the adjuster's records after the manager's base part:
// version 1, the rebuild flag, the System. Reading answers false for another
// version (refused by the class's name) and leaves the flag and System as they are.
void putRecordHead(VArchiver& archiver, int contentsStale, System* system);
bool getRecordHead(VArchiver& archiver, const VClass& cls, int& contentsStale, System*& system);

// Runs `connect` on a choice that may be locked: unlocked for the moment, then
// locked again only if it was before.
template <class Choice, class F> void unlocked(Choice& choice, F&& connect)
{
    const int wasLocked = choice.isLocked();
    choice.unlock();
    connect();
    choice.lock(wasLocked);
}

} // namespace SignalWindowText
