#pragma once
// One app theme as a tile: a miniature of the theme drawn from its own colours (a brand-gradient
// top bar, three message bars, a navigation bar), then its name and status (in use, owned, or
// locked with its price). The card itself wears the app's current theme. Also used by the chat
// theme picker's owned-themes row.
//
//     auto* card = new ThemePreviewCard(spec, ThemeCardStatus::locked, {}, 150, false, [] { … });
//
// From a text size of 130 % the status stacks under the name ("theme-card-stacked"); the grid gives
// every card `stackedExtra` more height so nothing is cut. One button for assistive technology.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/theme/theme_spec.h"

namespace zt {

class AppLocalizations;
struct ThemeState;

enum class ThemeCardStatus { inUse, owned, locked };

class ThemePreviewCard : public QWidget {
    Q_OBJECT
public:
    // The size in a row of themes (the chat theme picker's owned themes).
    static constexpr int kWidth = 128;
    static constexpr int kHeight = 164;

    ThemePreviewCard(ThemeSpec theme, ThemeCardStatus status, QString statusLabel, std::optional<int> price,
                     bool selected, std::function<void()> onTap, QWidget* parent = nullptr);

    const ThemeSpec& theme() const { return theme_; }
    ThemeCardStatus status() const { return status_; }
    const QString& statusLabel() const { return statusLabel_; }
    bool selected() const { return selected_; }
    bool stacked() const;
    // "Name, 150" or "Name, In use".
    QString semanticLabel() const;
    // The room the name is drawn in: the whole line when the status stacks, else what the status
    // leaves (the status takes at most half).
    double nameWidth() const;

    // 10 scaled by the text scale is at least 13.
    static bool stacksStatus(double textScale);
    // What a card needs beyond its grid share: max(0, 20 s(14)/14 − 20), plus max(16, 16 s(11)/11) + 2
    // when the status stacks.
    static double stackedExtra(double textScale);

    // The miniature alone, into `box` (tests, benchmarks).
    static void paintMiniature(QPainter& painter, const QRectF& box, const ThemeSpec& theme);

protected:
    void paintEvent(QPaintEvent* event) override;

    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFont nameFont(double scale) const;
    QFont statusFont(double scale) const;
    // The status's own width on its line, at most `cap`.
    double statusWidth(double scale, double cap) const;
    // Width of the name-and-status line inside the border.
    double lineWidth() const;

    ThemeSpec theme_;
    ThemeCardStatus status_;
    QString statusLabel_;
    std::optional<int> price_;
    bool selected_;
    std::function<void()> onTap_;
};

// "Match my device" under "auto", else the catalogue theme's name, else the id.
QString themeDisplayName(const AppLocalizations& l10n, const ThemeState& state);

}  // namespace zt
