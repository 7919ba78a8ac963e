/*
 * Asks the navigator first and the application's keyboard focus last, stopping at the first sign
 * that a prompt would interrupt.
 */
#include "core/utils/calm_moment.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "core/navigation/navigator.h"

namespace zt {

namespace {

// Read-only fields count as not editing. A null widget fails each cast and gives false, so a
// screen without focus is quiet.
bool editsText(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
        return !line->isReadOnly();
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) {
        return !text->isReadOnly();
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
        return !plain->isReadOnly();
    }
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) {
        return !spin->isReadOnly();
    }
    return false;
}

}  // namespace

bool quietScreen(const Navigator* navigator) {
    if (!navigator || !navigator->isVisible()) {
        return false;
    }
    if (navigator->canPop()) {
        return false;
    }
    return !editsText(QApplication::focusWidget());
}

}  // namespace zt
