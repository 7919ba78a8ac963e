#pragma once
// The pieces of the dice tray: the notation bar, the die-shape chips, the theme strip with its studio
// tile, and a wrapping row the tray and the studio lay chips and swatches out in. They show what
// the tray hands them and report taps; the tray keeps every piece of state.

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/services/dice_theme_catalog.h"
#include "core/widgets/flow_box.h"
#include "features/dice/presentation/widgets/dice_roll_view.h"

class QLabel;
class QHBoxLayout;

namespace zt::async {
class Timer;
}

namespace zt {

class DiceThemeSwatch;
class NewFeatureDot;
class ProgressSpinner;

// The notation on the left (or the "nothing picked" text), the error or the range on the right.
class DiceNotationBar : public QWidget {
    Q_OBJECT
public:
    explicit DiceNotationBar(QWidget* parent = nullptr);
    void set(const QString& notation, const QString& error, const QString& range);

    // What it shows: the notation or the placeholder, and the right-hand text.
    QString leading() const;
    const QString& trailing() const { return error_.isEmpty() ? range_ : error_; }
    bool showsError() const { return !error_.isEmpty(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString notation_;
    QString error_;
    QString range_;
};

// A choice chip "d<sides>": a tap adds, press-and-hold (or a right-click) removes. Selected while
// its count is above 0, with the count in a badge.
class DiceShapeChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr qint64 kHoldMs = 500;

    DiceShapeChip(int sides, QWidget* parent = nullptr);
    ~DiceShapeChip() override;

    int sides() const { return sides_; }
    int count() const { return count_; }
    // Without `canAdd` a tap does nothing.
    void set(int count, bool canAdd);
    bool canAdd() const { return canAdd_; }

    std::function<void()> onAdd;
    std::function<void()> onRemove;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void held();

    int sides_;
    int count_ = 0;
    bool canAdd_ = true;
    bool heldFired_ = false;
    std::unique_ptr<async::Timer> hold_;
};

// A 72-wide tile of one theme: its still swatch (46) over its name; framed while selected.
class DiceThemeTile : public QAbstractButton {
    Q_OBJECT
public:
    DiceThemeTile(const DiceThemeSpec& theme, DiceAtlasSource atlases, QWidget* parent = nullptr);
    const DiceThemeSpec& theme() const { return theme_; }
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    QSize sizeHint() const override { return {72, 92}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DiceThemeSpec theme_;
    bool selected_ = false;
    DiceThemeSwatch* swatch_;
    QLabel* name_;
};

// The tile that opens the studio: a plus over "Add", or a spinner over "Generating…" while a job runs.
class DiceStudioTile : public QAbstractButton {
    Q_OBJECT
public:
    explicit DiceStudioTile(QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    QString caption() const;
    QSize sizeHint() const override { return {72, 92}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool busy_ = false;
    QWidget* plus_;
    ProgressSpinner* spinner_;
    QLabel* text_;
};

// The horizontal strip: the studio tile (inside its new-items dot), then one tile per theme.
class DiceThemeStrip : public QWidget {
    Q_OBJECT
public:
    DiceThemeStrip(DiceAtlasSource atlases, QWidget* parent = nullptr);

    // Rebuilds the tiles only when the themes changed.
    void set(const QList<DiceThemeSpec>& themes, const QString& selectedId, bool busy, bool studioDot);

    std::function<void(const QString&)> onSelect;
    std::function<void()> onOpenStudio;

    DiceStudioTile* studioTile() const { return studio_; }
    NewFeatureDot* studioItem() const { return studioItem_; }
    QList<DiceThemeTile*> tiles() const;
    DiceThemeTile* tileFor(const QString& id) const;

private:
    DiceAtlasSource atlases_;
    QHBoxLayout* row_;
    DiceStudioTile* studio_;
    NewFeatureDot* studioItem_;
    QList<DiceThemeSpec> themes_;
    QList<DiceThemeTile*> tiles_;
};

}  // namespace zt
