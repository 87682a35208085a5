#pragma once
// PaintCounter: counts the paint events that reach the widgets it watches, each widget
// and every widget inside it at the time it is watched.

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <map>
#include <vector>

class PaintCounter : public QObject
{
public:
    PaintCounter() = default;
    template <class Widget> explicit PaintCounter(const std::vector<QPointer<Widget>>& watched)
    {
        for (Widget* w : watched)
            watch(w);
    }
    void watch(QWidget* w)
    {
        w->installEventFilter(this);
        for (QWidget* child : w->findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++painted[watched];
        return false;
    }
    // The paints of each widget painted.
    std::map<QObject*, int> painted;
};
