// The outline-only application font under wine with the cross-built Qt: text that needs fallback faces
// (CJK, Hangul, the ellipsis of an elided line, emoji) at the sizes and styles the program draws makes
// no font engine for a face that is not smoothly scalable, also in the fonts that are not made from the
// application's (the system's fonts for some widget classes, a code font named by its family). Qt's GDI engine reads garbage for a
// bitmap-only face with a character map (Noto Color Emoji here) and may end the program there.
// Prints one line per test and "N passed, N failed".

#include "core/widgets/markdown_layout.h"
#include "host/outline_fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QLoggingCategory>
#include <QSet>
#include <QTextLayout>
#include <cstdio>
#include <functional>
#include <initializer_list>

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

// The texts that need fallback faces.
const char* const kFallbackTexts[] = {"달빛 아래 정원", "放課後の部活動", "一杯茶，一个故事", "…", "😂 🍺 🍪"};

// Lays out each fallback text at the sizes and styles the program draws, in the font `fontFor` gives
// (or through `layOutIn`), and checks that no engine was made for a face that is not smoothly scalable.
void checkOnlyOutlinesMade(const std::function<QFont(int pixels, bool italic)>& fontFor,
                           const std::function<void(const QString&, const QFont&)>& layOutIn = layOut) {
    QStringList bitmapFaces;
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isSmoothlyScalable(family)) {
            bitmapFaces.append(family);
        }
    }
    std::printf("    %lld faces that are not smoothly scalable\n", static_cast<long long>(bitmapFaces.size()));
    made.clear();
    for (const char* text : kFallbackTexts) {
        for (const int pixels : {10, 13, 15, 17, 20}) {
            for (const bool italic : {false, true}) {
                layOutIn(QString::fromUtf8(text), fontFor(pixels, italic));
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

void FallbackFacesAreOutlines() {
    checkOnlyOutlinesMade([](int pixels, bool italic) {
        QFont font;
        font.setPixelSize(pixels);
        font.setItalic(italic);
        font.setWeight(italic ? QFont::Normal : QFont::DemiBold);
        return font;
    });
}

void WidgetClassFontsAreOutlines() {
    // Qt gives some widget classes fonts of the system's (menus, message boxes, item views, status
    // bars) instead of the application's.
    QMenu menu;
    QMessageBox box;
    QListView list;
    QStatusBar bar;
    for (const QWidget* widget : std::initializer_list<const QWidget*>{&menu, &box, &list, &bar}) {
        CHECK((widget->font().styleStrategy() & QFont::ForceOutline) != 0);
    }
    checkOnlyOutlinesMade([&menu](int pixels, bool italic) {
        QFont font = menu.font();
        font.setPixelSize(pixels);
        font.setItalic(italic);
        return font;
    });
}

void MarkdownCodeIsOutlines() {
    // A reply's code block in the font its views give it, made from a family name alone.
    checkOnlyOutlinesMade(
        [](int pixels, bool italic) {
            QFont font(QStringLiteral("monospace"));
            font.setStyleHint(QFont::Monospace);
            font.setPixelSize(pixels);
            font.setItalic(italic);
            return font;
        },
        [](const QString& text, const QFont& code) {
            zt::MarkdownStyle style;
            style.body = QFont();
            style.heading = style.bullet = style.body;
            style.code = code;
            zt::MarkdownLayout layout(QStringLiteral("```\n%1\n```\n").arg(text));
            layout.setStyle(style);
            layout.layout(30);
        });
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
    QApplication app(argc, argv);
    zt::host::useOutlineFontsOnly();
    return zt::wine::runChecks({{"fallback faces are outlines", FallbackFacesAreOutlines},
                                {"explicit strategy keeps outlines", ExplicitStrategyKeepsOutlines},
                                {"widget class fonts are outlines", WidgetClassFontsAreOutlines},
                                {"markdown code is outlines", MarkdownCodeIsOutlines}});
}
