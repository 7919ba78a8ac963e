#pragma once
// The emoji, sticker and GIF grids of the picker panel as rows of the app's one painted list: a
// row holds one line of cells (an emoji glyph, a custom emoji's or a GIF's picture, or the add
// tile), or a section header, or a centred note. No widget per tile; emoji glyphs are drawn from
// pixmaps cached per text and size, pictures through InstantImagePaint.
//
//     PickerGrid grid(list, clock);
//     grid.setSections({PickerSection::header(u"h"_s, Glyph::history, l10n.stickersRecent()),
//                       PickerSection::cells(u"recent"_s, cells, style)});
//     connect(&grid, &PickerGrid::cellClicked, …);     // a tap
//     connect(&grid, &PickerGrid::cellMenu, …);        // a right-click or a press-and-hold
//
// Rows are rebuilt when the sections or the column count at the list's width change; a row whose
// cells are unchanged keeps its data, so its pictures stay decoded and it is not laid out again.
// UI thread only.

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <memory>
#include <optional>

#include "core/services/gif_service.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list_model.h"
#include "features/emojis/domain/custom_emoji.h"

namespace zt::async {
class Clock;
}

namespace zt {

class PaintedList;

struct PickerCell {
    enum class Kind { glyph, emoji, sticker, gif, add };
    Kind kind = Kind::glyph;
    QString key;   // the cell's identity ("emoji-result-😀", "sticker-recent-<id>")
    QString text;  // the glyph's emoji text; the add tile's caption
    QString tip;   // the add tile's tooltip (none: no tooltip)
    std::optional<CustomEmoji> emoji;
    std::optional<GifResult> gif;
    bool favorite = false;
    // A standard emoji of the grid with skin-tone variants (offered on a long press): its cell
    // carries a small grey mark in the bottom-right corner.
    bool tones = false;

    bool operator==(const PickerCell&) const = default;
};

struct PickerGridStyle {
    int columns = 8;                     // in a compact window (or always without maxCellWidth)
    std::optional<double> maxCellWidth;  // wide windows: as many cells of at most this as fit
    double spacing = 0;
    double aspect = 1;  // width / height
    QMargins inset;
    double glyphSize = 28;

    bool operator==(const PickerGridStyle&) const = default;
    int columnsIn(double width, bool wideLayout) const;
};

struct PickerSection {
    enum class Kind { cells, header, note, space };
    Kind kind = Kind::cells;
    QString key;
    QList<PickerCell> cells;
    PickerGridStyle style;
    std::optional<Glyph> glyph;
    QString text;
    double height = 0;  // header, note and space rows

    static PickerSection grid(QString key, QList<PickerCell> cells, PickerGridStyle style);
    static PickerSection header(QString key, std::optional<Glyph> glyph, QString text);
    static PickerSection note(QString key, QString text, double height);
    static PickerSection space(QString key, double height);
};

class PickerGrid : public QObject {
    Q_OBJECT
public:
    static constexpr int kCellRowKind = 620;
    static constexpr int kHeaderRowKind = 621;

    PickerGrid(PaintedList& list, async::Clock& clock);
    ~PickerGrid() override;

    void setSections(QList<PickerSection> sections);
    void setWideLayout(bool wide);
    void relayout();

    const PaintedListModel& model() const { return model_; }
    // The row index of a section's first row; -1 when absent.
    qsizetype rowOfSection(const QString& key) const;
    // The key of the section a row belongs to.
    QString sectionOfRow(qsizetype row) const;
    // The cell under a point of the list's viewport.
    std::optional<PickerCell> cellAt(QPointF viewportPoint) const;
    // Where a cell shows, in viewport coordinates (empty when not laid out).
    QRectF cellRect(const QString& cellKey) const;
    // Every cell, in order (tests).
    QList<PickerCell> cells() const;

    // The glyph of an emoji at a logical size, cached per text, size and pixel ratio.
    static QPixmap glyphPixmap(const QString& emoji, double size, qreal pixelRatio);

Q_SIGNALS:
    void cellClicked(const zt::PickerCell& cell);
    void cellMenu(const zt::PickerCell& cell, QRect globalRect);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<PaintedList> list_;
    PaintedListModel model_;
    QList<PickerSection> sections_;
    bool wide_ = false;
    int width_ = -1;
    std::shared_ptr<QString> pressedKey_ = std::make_shared<QString>();
};

}  // namespace zt
