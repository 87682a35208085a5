#pragma once
// ViewMakers: a registry of the makers of the sub-views that the models of one family
// (input signals, output signals, ...) build for the windows. The window subsystems
// register a maker under the view's class name; the models ask for a view by that
// name and size, so the models do not depend on the windows. With no maker
// registered for a name, no view is made.
//
// Before a view is made, the window layer may offer one it kept on the screen over
// File > Open (see keptViewFinder): the kept view of that class, bound to the model
// asked for, is given instead of a new one.

#include <functional>
#include <map>
#include <string>

class QWidget;
class VObject;

// The window layer's finder of a kept view of class `viewClass` in `parent`, bound to
// `model`; none when it has none that can show `model`.
using KeptViewFinder = QWidget* (*)(const char* viewClass, VObject* model, QWidget* parent);
inline KeptViewFinder& keptViewFinder()
{
    static KeptViewFinder finder = nullptr;
    return finder;
}

template <class Model> class ViewMakers
{
public:
    // Makes the view for (model, parent window, width, height); the view belongs to
    // the parent window once returned.
    using Maker = std::function<QWidget*(Model* model, QWidget* parent, int width, int height)>;

    // Registers (or, with an empty maker, removes) the maker of a view class.
    static void registerMaker(const std::string& viewClass, Maker maker)
    {
        if (maker)
            table()[viewClass] = std::move(maker);
        else
            table().erase(viewClass);
    }
    // The view of that class, or none when no maker is registered.
    static QWidget* make(const std::string& viewClass, Model* model, QWidget* parent, int width, int height)
    {
        auto it = table().find(viewClass);
        if (it == table().end())
            return nullptr;
        if (KeptViewFinder find = keptViewFinder())
            if (QWidget* kept = find(viewClass.c_str(), model, parent))
                return kept;
        return it->second(model, parent, width, height);
    }

private:
    static std::map<std::string, Maker>& table()
    {
        static std::map<std::string, Maker> makers;
        return makers;
    }
};
