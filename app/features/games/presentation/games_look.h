#pragma once
// The colour roles and text styles the games views name, read from the theme in effect for a widget
// (each role falling back as the views describe when the theme leaves it unset).

#include <QColor>
#include <QFont>

class QLabel;
class QString;
class QWidget;

namespace zt::games {

struct Colors {
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor surface;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor outlineVariant;
    QColor error;
    QColor onError;
    QColor warning;

    static Colors of(const QWidget* widget);
};

// A label drawn in `colour` whatever palette the theme later gives it.
QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent);

// A font of the app's family at `px` logical pixels and `weight`.
QFont font(int px, int weight = QFont::Normal);
// The text styles by their role names.
inline QFont titleMedium(int weight = QFont::Normal) {
    return font(16, weight);
}
inline QFont titleSmall(int weight = QFont::Medium) {
    return font(14, weight);
}
inline QFont bodyMedium(int weight = QFont::Normal) {
    return font(14, weight);
}
inline QFont bodySmall(int weight = QFont::Normal) {
    return font(12, weight);
}
inline QFont labelLarge(int weight = QFont::Medium) {
    return font(14, weight);
}
inline QFont labelMedium(int weight = QFont::Medium) {
    return font(12, weight);
}
inline QFont labelSmall(int weight = QFont::Medium) {
    return font(11, weight);
}
// The same font with tabular figures.
QFont tabular(QFont font);

}  // namespace zt::games
