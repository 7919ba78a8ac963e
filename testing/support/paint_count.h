#pragma once
// Counts the paint events a widget gets, for tests that check what a step repaints.

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace zt {

class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace zt
