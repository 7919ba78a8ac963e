#pragma once
// The studio's grids and their tiles: one tile per theme (a 64 px swatch, the name, the badge), the
// placeholder of a theme being painted, the add tile and the tiles of ready-made sets. The grid lays
// cells at most 120 wide, 10 apart both ways, each `heightFor` tall, as tall as its content.
// Tiles are kept by key between rebuilds, so a spinning swatch keeps turning as the page changes.

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include "features/dice/domain/entities/dice_theme_spec.h"
#include "features/dice/presentation/widgets/dice_roll_view.h"

class QLabel;

namespace zt {

class AppLocalizations;
class DiceThemeSwatch;
class ProgressSpinner;

// The badge of a theme: "Starter", "Set", "Photo" or "Painted".
QString diceBadgeText(const DiceThemeSpec& theme, const AppLocalizations& texts);

class DiceStudioGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxCell = 120;
    static constexpr int kGap = 10;
    // 91 plus 47 scaled with the text.
    static int heightFor(const QWidget* context);
    static int nameHeightFor(const QWidget* context);

    explicit DiceStudioGrid(QWidget* parent = nullptr);

    // The tile keyed `key`, made by `make` when there is none yet; tiles not asked for again by the
    // next `finish` are dropped, the others put in the asked order.
    QWidget* tile(const QString& key, const std::function<QWidget*(QWidget* parent)>& make);
    void finish();
    QList<QWidget*> tiles() const { return order_; }
    QWidget* find(const QString& key) const;
    int columnsFor(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QList<QWidget*> order_;
    QList<QWidget*> asked_;
};

class DiceDieTile : public QAbstractButton {
    Q_OBJECT
public:
    DiceDieTile(const DiceThemeSpec& theme, DiceAtlasSource atlases, QWidget* parent = nullptr);
    void set(const DiceThemeSpec& theme, bool selected, bool painting);
    const DiceThemeSpec& theme() const { return theme_; }
    bool selected() const { return selected_; }
    bool painting() const { return painting_; }
    QString badge() const;
    DiceThemeSwatch* swatch() const { return swatch_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DiceThemeSpec theme_;
    bool selected_ = false;
    bool painting_ = false;
    DiceThemeSwatch* swatch_;
    ProgressSpinner* ring_;
    QLabel* name_;
    QLabel* badge_;
    QWidget* check_;
};

// The placeholder of a new theme being painted.
class DicePaintingTile : public QWidget {
    Q_OBJECT
public:
    explicit DicePaintingTile(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class DiceAddTile : public QAbstractButton {
    Q_OBJECT
public:
    explicit DiceAddTile(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class DiceSetTile : public QAbstractButton {
    Q_OBJECT
public:
    DiceSetTile(const DiceSet& set, DiceAtlasSource atlases, QWidget* parent = nullptr);
    void set(const DiceSet& set, bool buying);
    const DiceSet& diceSet() const { return set_; }
    bool buying() const { return buying_; }
    QString label() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DiceSet set_;
    bool buying_ = false;
    DiceThemeSwatch* swatch_;
    ProgressSpinner* ring_;
    QLabel* name_;
    QWidget* check_;
    QLabel* label_;
};

}  // namespace zt
