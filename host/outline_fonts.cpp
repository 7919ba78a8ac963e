#include "host/outline_fonts.h"

#include <QApplication>

namespace zt::host {

QFont outlineOnly(QFont font) {
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::ForceOutline));
    return font;
}

void useOutlineFontsOnly() {
    // QApplication's setter, not QGuiApplication's: it also drops the system's fonts that Qt gives some
    // widget classes (menus, message boxes, item views, status bars), which are not made from the
    // application's font and so would not be outline-only; those widgets then take this font too.
    QApplication::setFont(outlineOnly(QApplication::font()));
}

}  // namespace zt::host
