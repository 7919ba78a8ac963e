/*
 * Keeps one flag for the whole application: a key press sets it, a mouse press or touch clears it.
 * Both public functions go through the same lazily made object, so whichever runs first installs
 * the event filter. Until a key press has passed the filter the answer is false.
 */
#include "core/widgets/last_input.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace zt {

namespace {

class LastInput : public QObject {
public:
    static LastInput& instance() {
        // The application object is the parent and deletes the watcher; the QPointer then turns
        // null, so a later call makes a new one instead of using a dangling pointer.
        static QPointer<LastInput> watch;
        if (!watch) {
            watch = new LastInput(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watch);
        }
        return *watch;
    }
    bool keyboard() const { return keyboard_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
                keyboard_ = true;
                break;
            case QEvent::MouseButtonPress:
            case QEvent::TouchBegin:
                if (keyboard_) {
                    keyboard_ = false;
                    if (QWidget* focused = QApplication::focusWidget()) {
                        focused->update();  // a frame it shows goes
                    }
                }
                break;
            default:
                break;
        }
        // False lets the event go on to its receiver; the filter only looks.
        return false;
    }

private:
    using QObject::QObject;
    bool keyboard_ = false;
};

}  // namespace

void watchInput() { LastInput::instance(); }

bool lastInputWasKeyboard() { return LastInput::instance().keyboard(); }

}  // namespace zt
