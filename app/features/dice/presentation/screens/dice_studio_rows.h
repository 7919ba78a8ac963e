#pragma once
// The studio's page as rows of the app's painted list: lines of text (the hint, the count of own
// dice, the painting note, the sets' heading with its "New" dot and their hint) and the two grids as
// grid rows. A grid row holds one line of tiles: a theme (its swatch, the name in at most two lines,
// the badge, the check of the chosen one, a ring while it is repainted), the placeholder of a theme
// being painted, the add tile, or a ready-made set (its turning swatch, the name, "Owned" or the
// price, a ring while it is bought). Cells are at most 120 wide, 10 apart both ways, each
// `tileHeight` tall; the page's content is at most 1040 wide, centred, 16 in from its edges.
//
//     list.setDelegate(DiceStudioGridRow::kKind, std::make_shared<DiceStudioGridKind>());
//     rows.append(DiceStudioGridRow::row(u"dice-grid:0"_s, cells, style, columns, /*below=*/0));
//     // hit parts: 1 + the cell's index in its row, for the cells that can be tapped
//
// For assistive technology and the keyboard every tappable tile is a button of its row: a theme
// named by its theme and selected while chosen, a set by its name and label ("Owned" or the price),
// the add tile by its title; Left, Right, Up and Down move between them and Enter opens one, as a
// tap does. The tile under the keyboard wears the focus layer.
//
// Swatches are paint forms kept by the page per cell key (`DiceStudioSwatches`), so a turning die
// keeps turning while the page is rebuilt. Paint reads only the row and the context. UI thread only.

#include <QFont>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/widgets/painted_list_rows.h"
#include "features/dice/domain/entities/dice_theme_spec.h"
#include "features/dice/presentation/widgets/dice_roll_view.h"

class QWidget;

namespace zt::async {
class Clock;
}

namespace zt {

class AppLocalizations;
class DiceStudioBoxes;
class DiceSwatchPaint;

// The badge of a theme: "Starter", "Set", "Photo" or "Painted".
QString diceBadgeText(const DiceThemeSpec& theme, const AppLocalizations& texts);

// What the page's text follows: the app's font, and the user's text scale (TextScale) that the tiles'
// heights follow as every other screen's do.
struct DiceStudioStyle {
    QFont font;
    double textScale = 1;

    // The font of `context` and the text scale in force there.
    static DiceStudioStyle of(const QWidget* context);
    // 91 plus 47 scaled with the text.
    int tileHeight() const;
    int nameHeight() const;
    bool operator==(const DiceStudioStyle&) const = default;
};

// The page's content box in a list `width` wide: at most 1040, centred, 16 in on both sides.
struct DiceStudioContent {
    static constexpr double kMaxWidth = 1040;
    static constexpr double kPadding = 16;
    static QRectF in(double width);
};

// One tile of a grid.
struct DiceStudioCell {
    enum class Kind { die, painting, add, set };
    Kind kind = Kind::die;
    QString key;          // "dice-tile-<theme id>", "dice-painting", "dice-add", "dice-set-<set id>"
    DiceThemeSpec theme;  // a die's theme
    DiceSet set;          // a set
    QString name;         // the name shown (a die's theme, a set); the text of the others
    QString label;        // a die's badge ("Painting…" while repainted); a set's "Owned" or price
    QString spoken;       // what assistive technology reads for the add tile (its title)
    bool selected = false;
    bool busy = false;  // a die being repainted, a set being bought
    std::shared_ptr<const DiceSwatchPaint> swatch;

    bool tappable() const { return kind != Kind::painting; }
    bool operator==(const DiceStudioCell&) const = default;
};

struct DiceStudioGridData : PaintedRowData {
    QList<DiceStudioCell> cells;
    DiceStudioStyle style;
    int columns = 1;
    double below = 10;  // the gap under the row (none or the page's end under a grid's last row)
};

struct DiceStudioGridRow {
    static constexpr int kKind = 90;
    static constexpr double kMaxCell = 120;
    static constexpr double kGap = 10;
    static constexpr double kSwatch = 64;
    // As many cells of at most 120 as `contentWidth` takes, 10 apart.
    static int columnsFor(double contentWidth);
    static PaintedRow row(const QString& key, QList<DiceStudioCell> cells, DiceStudioStyle style, int columns,
                          double below = kGap);
};

class DiceStudioGridKind : public PaintedRowDelegate {
public:
    // `themed`: the widget whose theme gives the tiles their tertiary accent (own dice's badges,
    // dice being painted, the prices of sets); without one, the tokens' secondary.
    explicit DiceStudioGridKind(const QWidget* themed = nullptr);
    ~DiceStudioGridKind() override;
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow& row, int width) const override;
    bool movingAt(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const override;
    int hitTest(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override;
    std::optional<Qt::CursorShape> cursorAt(const PaintedRow& row, const PaintedRowLayout& layout,
                                            QPointF local) const override;
    bool selectable(const PaintedRow&) const override { return false; }
    QList<AccessiblePart> accessibleParts(const PaintedRow& row,
                                          const PaintedRowLayout& layout) const override;
    // The box of a cell of a laid-out row (row coordinates).
    static QRectF cellBox(const PaintedRowLayout& layout, int cell);
    // The bytes of the tiles' kept boxes.
    qsizetype keptBytes() const;

private:
    std::shared_ptr<DiceStudioBoxes> boxes_;
    QPointer<const QWidget> themed_;
};

// A line of the page's text: `factor` × the app's font, muted or in the ink, with room above and
// below; the sets' heading carries the "New" dot after its text while `dot` holds.
struct DiceStudioTextData : PaintedRowData {
    QString text;
    DiceStudioStyle style;
    double factor = 1;
    int weight = -1;
    bool muted = false;
    Qt::Alignment alignment = Qt::AlignLeft;
    double above = 0;
    double below = 0;
    bool dot = false;
    QString dotLabel;  // what assistive technology reads for the dot ("New")
};

struct DiceStudioTextRow {
    static constexpr int kKind = 91;
    static constexpr double kDot = 10;
    static PaintedRow row(const QString& key, DiceStudioTextData data);
};

class DiceStudioTextKind : public PaintedRowDelegate {
public:
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow&, int) const override { return 24; }
    bool selectable(const PaintedRow&) const override { return false; }
    // The text, and with the dot its label after a comma.
    QString accessibleName(const PaintedRow& row) const override;
    int hitTest(const PaintedRow&, const PaintedRowLayout&, QPointF) const override { return -1; }
};

// The swatches of the page's tiles, one per cell key, kept while the page asks for them again.
class DiceStudioSwatches {
public:
    // `changed` runs with the cell key whose swatch got its atlas.
    DiceStudioSwatches(DiceAtlasSource atlases, async::Clock& clock,
                       std::function<void(const QString& key)> changed);
    // The swatch of `key` with these settings: made when there is none, else set.
    std::shared_ptr<const DiceSwatchPaint> take(const QString& key, const DiceThemeSpec& theme,
                                                bool spinning);
    // Drops the swatches of every other key.
    void keepOnly(const QSet<QString>& keys);
    QList<std::shared_ptr<const DiceSwatchPaint>> all() const;

private:
    DiceAtlasSource atlases_;
    async::Clock& clock_;
    std::function<void(const QString&)> changed_;
    QHash<QString, std::shared_ptr<DiceSwatchPaint>> swatches_;
};

}  // namespace zt
