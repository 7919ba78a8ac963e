/*
 * Supplies the colours, fonts and text labels of the game widgets. Colors::of merges the theme's
 * scheme with the app's tokens into one palette, and callers pass its colours on to label(). The
 * label it returns holds on to that colour whatever palette it inherits later, so after a theme
 * change a widget has to make its labels again or keep the old ink.
 */
#include "features/games/presentation/games_look.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>

#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"

namespace zt::games {

namespace {
// A default-constructed QColor is invalid, which is how a colour the scheme leaves unset is
// recognised.
QColor either(const QColor& colour, const QColor& fallback) {
    return colour.isValid() ? colour : fallback;
}
}  // namespace

// Without a theme all colours come from the tokens, and the three container surfaces share one.
// With a theme each colour missing from the scheme is filled in singly, so the result can mix both
// sources.
Colors Colors::of(const QWidget* widget) {
    const auto theme = ThemeScope::of(widget);
    const ZtTokens tokens = zt(widget);
    Colors c;
    if (!theme) {
        c.primary = tokens.colors.primary;
        c.onPrimary = tokens.colors.onPrimary;
        c.surface = tokens.colors.surface;
        c.onSurface = tokens.colors.ink;
        c.onSurfaceVariant = tokens.colors.inkMuted;
        c.surfaceContainer = c.surfaceContainerHigh = c.surfaceContainerHighest = tokens.colors.surfaceMuted;
        c.outlineVariant = tokens.colors.line;
        c.error = tokens.colors.danger;
        c.onError = tokens.colors.onDanger;
        c.primaryContainer = tokens.colors.primaryContainer;
        c.onPrimaryContainer = tokens.colors.onPrimaryContainer;
        c.warning = tokens.colors.warning;
        return c;
    }
    const ColorScheme& s = theme->scheme;
    c.primary = either(s.primary, tokens.colors.primary);
    c.onPrimary = either(s.onPrimary, tokens.colors.onPrimary);
    c.surface = either(s.surface, tokens.colors.surface);
    c.onSurface = either(s.onSurface, tokens.colors.ink);
    c.onSurfaceVariant = either(s.onSurfaceVariant, tokens.colors.inkMuted);
    // These fall back to c.surface, not to a token, so it must be assigned first; the same holds
    // for c.primary and c.onPrimary further down. If the scheme has neither surface nor
    // surfaceContainer, both end up as the surface token.
    c.surfaceContainer = either(s.surfaceContainer, c.surface);
    c.surfaceContainerHigh = either(s.surfaceContainerHigh, c.surface);
    c.surfaceContainerHighest = either(s.surfaceContainerHighest, c.surface);
    // Two steps of fallback: the scheme's outlineVariant, then its onSurface, then the line token.
    c.outlineVariant = either(s.outlineVariant, either(s.onSurface, tokens.colors.line));
    c.error = either(s.error, tokens.colors.danger);
    c.onError = either(s.onError, tokens.colors.onDanger);
    c.primaryContainer = either(s.primaryContainer, c.primary);
    c.onPrimaryContainer = either(s.onPrimaryContainer, c.onPrimary);
    // Taken from the tokens with or without a theme.
    c.warning = tokens.colors.warning;
    return c;
}

namespace {
// The theme hands palettes down to every widget below it; this label keeps its own ink.
class TintedLabel : public QLabel {
public:
    TintedLabel(const QString& text, const QColor& colour, QWidget* parent)
        : QLabel(text, parent), colour_(colour) {
        apply();
    }

protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        // apply() calls setPalette, which can bring another PaletteChange here. The comparison in
        // apply() ends that loop: the second time the colour already matches and nothing is set.
        if (event->type() == QEvent::PaletteChange) {
            apply();
        }
    }
    // Drawn here in its own ink: hosts that paint their children themselves (the message list's
    // embedded views) otherwise lost the colour.
    void paintEvent(QPaintEvent*) override {
        // QLabel's own painting is not called, so the text is drawn as plain characters: markup
        // would appear literally, and a pixmap would not appear at all.
        QPainter p(this);
        p.setFont(font());
        QColor ink = colour_;
        if (!isEnabled()) {
            // Disabled text gets half of the colour's own alpha, 1.0 becoming 0.5; colour_ itself
            // is unchanged, so enabling the label restores it.
            ink.setAlphaF(ink.alphaF() * 0.5);
        }
        p.setPen(ink);
        const int flags = int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
        p.drawText(contentsRect(), flags, text());
    }

private:
    void apply() {
        if (palette().color(QPalette::WindowText) != colour_) {
            QPalette p = palette();
            p.setColor(QPalette::WindowText, colour_);
            setPalette(p);
        }
    }
    QColor colour_;
};
}  // namespace

// The parent owns the label; with a null parent the caller does, until a layout or another widget
// takes it over.
QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* l = new TintedLabel(text, colour, parent);
    l->setFont(font);
    return l;
}

// Takes the family from the application font as it is at the time of the call. `px` is in pixels,
// not points, and must be above 0; `weight` is on Qt 6's scale of 1 to 1000, where 400 is normal
// and 700 bold.
QFont font(int px, int weight) {
    QFont f = QApplication::font();
    f.setPixelSize(px);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QFont tabular(QFont font) {
    // Qt 6.4 sets no OpenType features; the default fonts' figures are tabular already.
    return font;
}

}  // namespace zt::games
