#pragma once
// What a theme change left in the old theme's colours, for tests that build screens in one theme,
// switch to another and look at what the user sees.
//
//     const StaleColours stale(lightTokens, darkTokens);
//     const QStringList left = stale.in(screen);
//     EXPECT_TRUE(left.isEmpty()) << left.join(u'\n').toStdString();
//
// `in` walks the visible widgets below a root and names each place whose colour is one of the old
// theme's that the new theme does not have: a palette role a widget set (its text, the background it
// fills, the base of a field, the face of a button), a colour in a style sheet, the ink of an icon on a
// button or a label, and the colour of a glyph or a progress spinner. A place is named where the colour
// starts: children that only inherit it are not repeated. Pure white and black count for backgrounds and
// icons but not for texts, which pictures, marks and coloured chips show in them whatever the theme.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"

namespace zt::testing {

class StaleColours {
public:
    StaleColours(const ZtTokens& before, const ZtTokens& after) {
        const QList<QColor> old = colours(before.colors);
        QSet<QRgb> now;
        for (const QColor& c : colours(after.colors)) {
            now.insert(c.rgb());
        }
        for (const QColor& c : old) {
            if (!c.isValid() || now.contains(c.rgb())) {
                continue;
            }
            fills_.insert(c.rgb());
            icons_.insert(c.rgb());
            if (c.rgb() != qRgb(255, 255, 255) && c.rgb() != qRgb(0, 0, 0)) {
                inks_.insert(c.rgb());
            }
        }
    }

    // The places below `root` (visible ones, `root` included) still in the old colours, one line each:
    // where, what, and the colour.
    QStringList in(const QWidget* root) const {
        QStringList found;
        visit(root, root, found);
        return found;
    }

    // "QLabel#name < QWidget#page < …", up to the root.
    static QString pathOf(const QWidget* widget, const QWidget* root) {
        QStringList parts;
        for (const QWidget* w = widget; w; w = w->parentWidget()) {
            const QString name = w->objectName();
            parts.append(QString::fromLatin1(w->metaObject()->className()) +
                         (name.isEmpty() ? QString() : QStringLiteral("#") + name));
            if (w == root || parts.size() >= 5) {
                break;
            }
        }
        return parts.join(QStringLiteral(" < "));
    }

private:
    static QList<QColor> colours(const ThemeColors& c) {
        QList<QColor> all{c.bg,
                          c.surface,
                          c.surfaceMuted,
                          c.primary,
                          c.onPrimary,
                          c.primaryContainer,
                          c.onPrimaryContainer,
                          c.secondary,
                          c.onSecondary,
                          c.ink,
                          c.inkMuted,
                          c.line,
                          c.danger,
                          c.onDanger,
                          c.success,
                          c.warning,
                          c.bubbleIc,
                          c.bubbleOoc,
                          c.bubbleNarrator,
                          c.bubbleInk,
                          c.navBar};
        if (c.notice) {
            all.append(*c.notice);
        }
        if (c.onNotice) {
            all.append(*c.onNotice);
        }
        return all;
    }

    static QString name(const QColor& c) { return c.name(QColor::HexRgb); }

    // A colour as a style sheet writes it (alpha first in eight digits).
    static QColor sheetColour(const QString& text) {
        if (text.startsWith(u'#')) {
            return QColor(text);
        }
        static const QRegularExpression parts(QStringLiteral("(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)"));
        const QRegularExpressionMatch m = parts.match(text);
        return m.hasMatch() ? QColor(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt())
                            : QColor();
    }

    // The colour an icon is drawn in: its most opaque pixel.
    static std::optional<QColor> inkOf(const QPixmap& pixmap) {
        if (pixmap.isNull()) {
            return std::nullopt;
        }
        const QImage image = pixmap.toImage();
        QColor solid(Qt::transparent);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > solid.alpha()) {
                    solid = c;
                }
            }
        }
        return solid.alpha() > 0 ? std::optional<QColor>(solid) : std::nullopt;
    }

    void visit(const QWidget* w, const QWidget* root, QStringList& found) const {
        if (w != root && !w->isVisibleTo(root)) {
            return;
        }
        const QWidget* parent = w == root ? nullptr : w->parentWidget();
        const QString where = pathOf(w, root);
        const auto role = [&](QPalette::ColorRole r, const QSet<QRgb>& stale, const char* what) {
            const QColor c = w->palette().color(r);
            if (stale.contains(c.rgb()) && (!parent || parent->palette().color(r) != c)) {
                found.append(where + QStringLiteral(": ") + QLatin1String(what) + QLatin1Char(' ') + name(c));
            }
        };
        role(QPalette::WindowText, inks_, "text");
        role(QPalette::ButtonText, inks_, "button text");
        if (w->autoFillBackground()) {
            role(QPalette::Window, fills_, "background");
        }
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractScrollArea*>(w)) {
            role(QPalette::Text, inks_, "field text");
            role(QPalette::Base, fills_, "field base");
        }
        if (qobject_cast<const QAbstractButton*>(w)) {
            role(QPalette::Button, fills_, "button face");
        }
        // #rrggbb, #aarrggbb and rgb()/rgba() values.
        static const QRegularExpression declaration(
            QStringLiteral("([a-z-]+)\\s*:\\s*[^;}]*?(#[0-9a-fA-F]{8}\\b|#[0-9a-fA-F]{6}\\b|rgba?\\(\\s*\\d+"
                           "\\s*,\\s*\\d+\\s*,\\s*\\d+)"));
        for (auto m = declaration.globalMatch(w->styleSheet()); m.hasNext();) {
            const QRegularExpressionMatch match = m.next();
            const QColor c = sheetColour(match.captured(2));
            // Shades of black and white written as rgba() are scrims and glass, the same in every theme.
            if (!match.captured(2).startsWith(u'#') &&
                (c.rgb() == qRgb(0, 0, 0) || c.rgb() == qRgb(255, 255, 255))) {
                continue;
            }
            const bool fill = match.captured(1).contains(QLatin1String("background")) ||
                              match.captured(1).contains(QLatin1String("border"));
            if ((fill ? fills_ : inks_).contains(c.rgb())) {
                found.append(where + QStringLiteral(": style sheet ") + match.captured(1) + QLatin1Char(' ') +
                             name(c));
            }
        }
        std::optional<QColor> icon;
        if (const auto* button = qobject_cast<const QAbstractButton*>(w);
            button && !button->icon().isNull()) {
            icon = inkOf(button->icon().pixmap(button->iconSize()));
        } else if (const auto* label = qobject_cast<const QLabel*>(w)) {
            icon = inkOf(label->pixmap());
        } else if (const auto* glyph = qobject_cast<const GlyphIcon*>(w)) {
            icon = glyph->effectiveColor();
            // A glyph that takes its colour from the palette is named where the palette is.
            if (parent && parent->palette().color(QPalette::WindowText) == *icon) {
                icon.reset();
            }
        } else if (const auto* spinner = qobject_cast<const ProgressSpinner*>(w)) {
            icon = spinner->effectiveColor();
        }
        if (icon && icons_.contains(icon->rgb())) {
            found.append(where + QStringLiteral(": icon ") + name(*icon));
        }
        for (const QObject* child : w->children()) {
            if (const auto* cw = qobject_cast<const QWidget*>(child); cw && !cw->isWindow()) {
                visit(cw, root, found);
            }
        }
    }

    QSet<QRgb> inks_;
    QSet<QRgb> fills_;
    QSet<QRgb> icons_;
};

}  // namespace zt::testing
