#pragma once
// The characters list's own row kinds on the painted list: the letter header of a section, and a row
// of up to three character cards side by side (equal cells 12 px apart, the last row filled with
// empty cells). A card shows the avatar (the picture when its address is known, else the initial),
// the name in bold, the description in at most two lines or, while searching, the folder that holds
// the character above it, and a menu button at the end; the revealed card fades a primary tint in
// and out over 400 ms, a dragged card is drawn at 35 %.
//
//     list.setDelegate(CharacterCardsRow::kKind, std::make_shared<CharacterCardsRowKind>(&list));
//     rows.append(CharacterCardsRow::row(u"character-row-" + first.id, data));
//     // hit parts: CharacterCardsRow::cardPart(i), CharacterCardsRow::menuPart(i)
//
// Texts are drawn as plain text. Paint reads only the row and the context. UI thread only.

#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "core/widgets/painted_list_rows.h"

namespace zt {

struct CharacterLetterHeaderData : PaintedRowData {
    QString letter;
    double height = 36;
};

struct CharacterLetterHeader {
    static constexpr int kKind = 70;
    static PaintedRow row(const QString& key, QString letter, double height = 36);
};

class CharacterLetterHeaderKind : public PaintedRowDelegate {
public:
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow&, int) const override { return 36; }
    bool selectable(const PaintedRow&) const override { return false; }
    int hitTest(const PaintedRow&, const PaintedRowLayout&, QPointF) const override { return -1; }
};

struct CharacterCard {
    QString id;
    QString name;
    QString description;
    std::optional<QString> folderName;  // searching: the folder that holds it
    std::optional<QString> avatarUrl;   // none: the initial
    std::optional<QString> nameplate;
    std::optional<QString> border;
    std::optional<QString> avatarEffect;
    bool tinted = false;
    qint64 tintChangedMs = -1;  // when `tinted` last changed (-1: at rest)
    bool dimmed = false;        // the card being dragged
    bool operator==(const CharacterCard&) const = default;
};

struct CharacterCardsRowData : PaintedRowData {
    QList<CharacterCard> cards;
    int columns = 1;
    double indent = 0;
    QString menuTooltip;
};

struct CharacterCardsRow {
    static constexpr int kKind = 71;
    static constexpr double kSpacing = 12;
    static constexpr double kSidePadding = 16;
    static constexpr qint64 kTintMs = 400;
    static PaintedRow row(const QString& key, std::shared_ptr<CharacterCardsRowData> data);
    static int cardPart(int cell) { return 1 + cell * 2; }
    static int menuPart(int cell) { return 2 + cell * 2; }
    // The cell of a part (-1 for none) and whether it is the menu button.
    static int cellOf(int part) { return part >= 1 ? (part - 1) / 2 : -1; }
    static bool isMenu(int part) { return part >= 1 && part % 2 == 0; }
};

class PaintedList;
class InstantImagePaint;
class DressedRowTicker;
class DressedRows;
class KeptPixels;

class CharacterCardsRowKind : public PaintedRowDelegate {
public:
    // With a `list` the avatars are instant images on its clock; without one every card draws its
    // initial. With `dressed` (and its `ticker`, the list's) avatars wear their border and effect and
    // the backdrops move on the clock scope's time; both outlive the delegate's use.
    explicit CharacterCardsRowKind(PaintedList* list = nullptr, DressedRows* dressed = nullptr,
                                   const DressedRowTicker* ticker = nullptr);
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow&, int) const override { return 96; }
    bool movingAt(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const override;
    QMargins overhang(const PaintedRow& row, const PaintedRowLayout& layout) const override;
    int hitTest(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override;
    QString toolTipAt(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override;
    std::optional<Qt::CursorShape> cursorAt(const PaintedRow& row, const PaintedRowLayout& layout,
                                            QPointF local) const override;
    // The boxes of a laid-out row (row coordinates), for hit tests and tests.
    static QRectF cardBox(const PaintedRowLayout& layout, int cell);
    static QRectF menuBox(const PaintedRowLayout& layout, int cell);
    // Where the row's worn art draws, row coordinates: the cards that wear a nameplate, the avatars
    // that wear a border or an effect with their reach. A step of the clock repaints these alone.
    static QList<QRectF> wornRects(const PaintedRow& row, const PaintedRowLayout& layout);

    // The faces under moving borders and effects, kept as images (turned off in tests to compare).
    KeptPixels& keptPixels() const;

    // How far a worn border or effect reaches past the 40 px avatar (0.75 r + 6).
    static constexpr double kAvatarReach = 0.75 * 20 + 6;

private:
    QPointer<PaintedList> list_;
    DressedRows* dressed_;
    const DressedRowTicker* ticker_;
    // The faces under moving borders and effects, laid at every step instead of clipped and scaled.
    mutable std::shared_ptr<KeptPixels> kept_;
};

}  // namespace zt
