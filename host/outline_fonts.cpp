#include "host/outline_fonts.h"

#include <QGuiApplication>

namespace zt::host {

QFont outlineOnly(QFont font) {
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::ForceOutline));
    return font;
}

void useOutlineFontsOnly() {
    QGuiApplication::setFont(outlineOnly(QGuiApplication::font()));
}

}  // namespace zt::host
