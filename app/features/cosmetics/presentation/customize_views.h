#pragma once
// The pieces of the customize screen: sections, the tile strip with its None, item and get-more
// tiles, the buy bar, and the small previews of items (tiles and the unlock dialog's thumbnails).
//
// Only the selected tile animates; the others draw their still time, the card frames and profile
// effects among them from a picture taken once. A tile whose selection changed moves between its two
// looks over 180 ms (on the injectable clock). UI thread only.

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/cosmetics/cosmetics_catalog.h"

class QLabel;

namespace zt {

namespace async {
class Timer;
}

// A round plain avatar of that radius (the user's or the character's).
using CustomizeAvatar = std::function<QWidget*(double radius)>;

// A section: bold title, an optional muted hint, the content and space below.
QWidget* customizeSection(const QString& title, const std::optional<QString>& hint, QWidget* content,
                          QWidget* parent = nullptr);

// The preview of an item in a tile `tileWidth` wide, animated only when `animate`.
// `sample` is the bubble's text.
QWidget* customizeTilePreview(CosmeticKind kind, const std::optional<QString>& id, double tileWidth,
                              bool animate, const CustomizeAvatar& avatar, const QString& sample);
// The unlock dialog's 44 × 44 thumbnail of an item (animated).
QWidget* customizeThumbnail(const CosmeticItem& item, const CustomizeAvatar& avatar, const QString& sample);

class CustomizeTile : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr qint64 kChangeMs = 180;

    CustomizeTile(double width, const QString& label, bool selected, QWidget* preview, QWidget* mark,
                  QWidget* parent = nullptr);
    ~CustomizeTile() override;

    bool selected() const { return selected_; }
    QWidget* preview() const { return preview_; }
    // The selection changed at `changedAtMs` (monotonic) from the other look: the tile eases into
    // this one until 180 ms after it.
    void changedAt(qint64 changedAtMs);
    // How selected the tile looks now: 0 unselected, 1 selected.
    double selectedAmount() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool selected_;
    QPointer<QWidget> preview_;
    QPointer<QWidget> mark_;
    QLabel* label_;
    qint64 changedAtMs_ = -1;
    std::unique_ptr<async::Timer> frames_;
};

// The get-more tile: a thin primary outline, a storefront icon and the text below it.
class CustomizeMoreTile : public QAbstractButton {
    Q_OBJECT

public:
    CustomizeMoreTile(double width, const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The tiles of one kind in rows: None, each listed item, then get-more when given.
class CustomizeStripView : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        CosmeticKind kind = CosmeticKind::border;
        QList<CosmeticItem> items;
        std::optional<QString> chosen;
        QSet<QString> owned;
        QSet<QString> newIds;
        std::function<int(const QString&)> priceOf;
        CustomizeAvatar avatar;
        std::function<void(std::optional<CosmeticItem>)> pick;
        std::function<void()> getMore;  // shop mode only
        // The chosen id before the last pick and when that pick was made (monotonic ms; -1: no
        // pick), so the tiles whose selection changed ease into their new look.
        std::optional<QString> previous;
        qint64 changedAtMs = -1;
    };

    explicit CustomizeStripView(Inputs inputs, QWidget* parent = nullptr);

    int columns() const { return columns_; }
    QList<CustomizeTile*> tiles() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build(double width);
    void place();

    Inputs inputs_;
    int columns_ = 0;
    double builtWidth_ = -1;
    QList<QWidget*> cells_;
};

// A preview of the customize and framing screens fitted into its area: shown live, centred, where
// it fits; scaled down to fit where it does not (never up). Widgets cannot be scaled, so a scaled
// preview stays shown (its decorations keep their clocks) but stands outside this widget's
// rectangle, and is drawn through the scale from here: again at every tick of a decoration in it,
// every sprite that arrives, every `update`, and four times a second for anything else that changed
// (a picture that loaded). With `fitHeight` off only the width counts and the height follows (a
// scrolling column); `padding` keeps room above and below. While scaled, the pointer reaches this
// widget, not the child: `toChild` maps its positions (hosts that take input filter its events).
class FittedPreview : public QWidget {
    Q_OBJECT

public:
    static constexpr qint64 kRefreshMs = 250;

    FittedPreview(QWidget* child, bool fitHeight, int padding, QWidget* parent = nullptr);
    ~FittedPreview() override;

    QWidget* child() const { return child_; }
    // The scale the child is drawn at now (1: live).
    double scale() const { return scale_; }
    // The scale for a child of `natural` size in `area` (fitting the height too, or not).
    static double scaleFor(QSizeF natural, QSizeF area, bool fitHeight);
    // Where the child is drawn, in this widget's coordinates.
    QRectF target() const;
    // A position of this widget in the child's coordinates.
    QPointF toChild(QPointF position) const;

    bool hasHeightForWidth() const override { return !fitHeight_; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    QSize natural() const;

    QPointer<QWidget> child_;
    bool fitHeight_;
    int padding_;
    double scale_ = 1;
    std::unique_ptr<async::Timer> refresh_;
};

// The bottom bar offering to unlock the picked item.
class CustomizeBuyBar : public QWidget {
    Q_OBJECT

public:
    CustomizeBuyBar(const CosmeticItem& item, int price, bool busy, std::function<void()> buy,
                    QWidget* parent = nullptr);
};

}  // namespace zt
