#pragma once
// The character selection page's row on the painted list: the character's backdrop behind a list
// tile with the avatar (a check badge at its lower right while selected), the name (bold while
// selected), the description on one line and, at the end, a filled check or an empty circle. A row
// whose selection changed eases its tint in or out over 150 ms and cross-fades its mark over 200 ms;
// a thin divider separates the rows.
//
//     list.setDelegate(CharacterSelectRow::kKind, std::make_shared<CharacterSelectRowKind>(&list, &dressed,
//     ticker)); rows.append(CharacterSelectRow::row(data));   // key "character-select-" + id
//
// Texts are drawn as plain text. Paint reads only the row, the context and the helpers' caches.
// UI thread only.

#include <QPointer>
#include <QString>
#include <optional>

#include "core/widgets/painted_list_rows.h"

namespace zt {

class DressedRowTicker;
class DressedRows;
class PaintedList;

struct CharacterSelectRowData : PaintedRowData {
    QString id;
    QString name;
    QString description;
    std::optional<QString> avatarUrl;  // none: the initial
    std::optional<QString> nameplate;
    bool selected = false;
    qint64 changedMs = -1;  // the list's time when `selected` last changed (-1: at rest)
};

struct CharacterSelectRow {
    static constexpr int kKind = 73;
    static constexpr double kHeight = 72;
    static constexpr qint64 kTintMs = 150;
    static constexpr qint64 kMarkMs = 200;
    static PaintedRow row(std::shared_ptr<CharacterSelectRowData> data);
    static QString keyOf(const QString& id) { return QStringLiteral("character-select-") + id; }
};

// The room after the last row, so the floating button never covers it.
struct CharacterSelectEnd {
    static constexpr int kKind = 74;
    static constexpr double kHeight = 96;
    static PaintedRow row();
};

class CharacterSelectEndKind : public PaintedRowDelegate {
public:
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow&, const RowLayoutContext&) const override;
    void paint(QPainter&, const PaintedRow&, const PaintedRowLayout&, const RowPaintContext&) const override {
    }
    double estimatedHeight(const PaintedRow&, int) const override { return CharacterSelectEnd::kHeight; }
    bool selectable(const PaintedRow&) const override { return false; }
    int hitTest(const PaintedRow&, const PaintedRowLayout&, QPointF) const override { return -1; }
};

class CharacterSelectRowKind : public PaintedRowDelegate {
public:
    // `list` gives the pictures their clock; `dressed` keeps the backdrops' painters and `ticker`
    // their time. Any may be null (no picture, no backdrop).
    CharacterSelectRowKind(PaintedList* list, DressedRows* dressed, const DressedRowTicker* ticker);

    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow&, int) const override { return CharacterSelectRow::kHeight; }
    bool movingAt(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const override;
    int hitTest(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override;
    std::optional<Qt::CursorShape> cursorAt(const PaintedRow& row, const PaintedRowLayout& layout,
                                            QPointF local) const override;

    // How selected the row looks at `nowMs` for an animation of `durationMs` (0 … 1).
    static double selectedAt(const CharacterSelectRowData& row, qint64 nowMs, qint64 durationMs);

private:
    QPointer<PaintedList> list_;
    DressedRows* dressed_;
    const DressedRowTicker* ticker_;
};

}  // namespace zt
