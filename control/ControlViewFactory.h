#pragma once
// ControlViewFactory: the makers of the sub-views that control channels and modes
// build for the windows (channel editor and detector rows, mode definition and
// tuning). The window subsystems register a maker under the view's class name; the
// models ask for a view by that name and size, so the models do not depend on the
// windows. With no maker registered for a name, no view is made. As with ViewMakers,
// a view the window layer kept on the screen over File > Open is offered first.

#include <functional>
#include <string>

class KRMValidObject;
class QWidget;

namespace ControlViewFactory {

// Makes the view for (model, parent window, width, height); the view belongs to the
// parent window once returned.
using Maker = std::function<QWidget*(KRMValidObject* model, QWidget* parent, int width, int height)>;

// Registers (or, with an empty maker, removes) the maker of a view class.
void registerMaker(const std::string& viewClass, Maker maker);
// The view of that class, or none when no maker is registered.
QWidget* make(const std::string& viewClass, KRMValidObject* model, QWidget* parent, int width, int height);

} // namespace ControlViewFactory
