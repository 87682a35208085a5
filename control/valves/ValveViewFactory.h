#pragma once
// ValveViewFactory: the makers of the adjust and setup sub-views that the valve
// drivers build for the drive adjust window ("Valve371", "ValveSetup371",
// "ValveDual371", "ValveSetupDual371", "Valve375", "ValveSetup375"). The window
// subsystem registers a maker under the view's class name; a driver asks for its view
// by that name and size, so the drivers do not depend on the windows. With no maker
// registered for a name, no view is made.

#include <functional>
#include <string>

class ValveDriver;
class QWidget;

namespace ValveViewFactory {

// Makes the view for (driver, parent window, width, height); the view belongs to the
// parent window once returned.
using Maker = std::function<QWidget*(ValveDriver* driver, QWidget* parent, int width, int height)>;

// Registers (or, with an empty maker, removes) the maker of a view class.
void registerMaker(const std::string& viewClass, Maker maker);
// The view of that class, or none when no maker is registered.
QWidget* make(const std::string& viewClass, ValveDriver* driver, QWidget* parent, int width, int height);

} // namespace ValveViewFactory
