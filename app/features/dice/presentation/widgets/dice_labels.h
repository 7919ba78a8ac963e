#pragma once
// The text styles of the dice tray, the studio and their sheets: sizes relative to the app's font, so
// every dice text follows the user's text size.
//
//     column->addWidget(diceLabel(texts.diceSetsHint(), parent, 0.9, -1, tokens.colors.inkMuted));

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

class QLabel;
class QWidget;

namespace zt {

// `font` `factor` times as large, in `weight` when one is given (> 0).
QFont diceFont(QFont font, qreal factor, int weight = -1);

// A word-wrapped plain-text label in diceFont(its font, factor, weight), in `colour` when given.
QLabel* diceLabel(const QString& value, QWidget* parent, qreal factor = 1.0, int weight = -1,
                  std::optional<QColor> colour = std::nullopt);

// The theme's tertiary colour in effect for `context` (the accent of dice being made and of own
// dice), and what is drawn on it; the secondary pair where the theme has no tertiary.
QColor diceTertiary(const QWidget* context);
QColor diceOnTertiary(const QWidget* context);

}  // namespace zt
