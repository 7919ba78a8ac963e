// The outline-only application font under wine with the cross-built Qt: text that needs fallback faces
// (CJK, Hangul, the ellipsis of an elided line, emoji) at the sizes and styles the program draws makes
// no font engine for a face that is not smoothly scalable. Qt's GDI engine reads garbage for a
// bitmap-only face with a character map (Noto Color Emoji here) and may end the program there.
// Prints one line per test and "N passed, N failed".

#include "host/outline_fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSet>
#include <QTextLayout>
#include <cstdio>

#include "testing/wine/wine_check.h"

namespace {

// The faces Qt made an engine for, from the font messages of its Windows font database.
QSet<QString> made;

void collect(QtMsgType, const QMessageLogContext&, const QString& message) {
    static const QString prefix = QStringLiteral("createEngine \"");
    if (message.startsWith(prefix)) {
        const qsizetype end = message.indexOf(u'"', prefix.size());
        made.insert(message.mid(prefix.size(), end - prefix.size()));
    }
}

void layOut(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QFontMetricsF(font).elidedText(text, Qt::ElideRight, 30);
}

void FallbackFacesAreOutlines() {
    QStringList bitmapFaces;
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isSmoothlyScalable(family)) {
            bitmapFaces.append(family);
        }
    }
    std::printf("    %lld faces that are not smoothly scalable\n",
                static_cast<long long>(bitmapFaces.size()));
    made.clear();
    for (const char* text : {"달빛 아래 정원", "放課後の部活動", "一杯茶，一个故事", "…", "😂 🍺 🍪"}) {
        for (const int pixels : {10, 13, 15, 17, 20}) {
            for (const bool italic : {false, true}) {
                QFont font;
                font.setPixelSize(pixels);
                font.setItalic(italic);
                font.setWeight(italic ? QFont::Normal : QFont::DemiBold);
                layOut(QString::fromUtf8(text), font);
            }
        }
    }
    CHECK(!made.isEmpty());
    for (const QString& face : bitmapFaces) {
        if (made.contains(face)) {
            std::printf("    an engine was made for %s\n", qPrintable(face));
        }
        CHECK(!made.contains(face));
    }
}

void ExplicitStrategyKeepsOutlines() {
    // A font given its own strategy (no merging) still matches outline faces only once made so.
    QFont font = zt::host::outlineOnly(QFont());
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoFontMerging));
    CHECK((font.styleStrategy() & QFont::ForceOutline) != 0);
    CHECK((QGuiApplication::font().styleStrategy() & QFont::ForceOutline) != 0);
}

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(collect);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.fonts.debug=true"));
    QGuiApplication app(argc, argv);
    zt::host::useOutlineFontsOnly();
    return zt::wine::runChecks({{"fallback faces are outlines", FallbackFacesAreOutlines},
                                {"explicit strategy keeps outlines", ExplicitStrategyKeepsOutlines}});
}
