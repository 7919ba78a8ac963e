#pragma once
// The rows of the questions screen's list: a turn (the user's question in a bubble on the right, an
// assistant's answer as Markdown in a bubble on the left), the thinking row while an answer loads and
// the error row. Bubbles are at most 80 % of the row wide, their lower corner on the speaker's side
// nearly square. Painted by the app's one list; answers go through MarkdownLayout. The text of a
// question or an answer can be selected: the screen keeps the selection, the kind finds text positions
// under a point and paints the selected range.
//
//     list.setDelegate(kAiQaTurnKind, std::make_shared<AiQaTurnKind>());
//     model.append({u"turn:0"_s, kAiQaTurnKind, std::make_shared<AiQaTurnRow>(AiQaTurnRow{{}, ...})});

#include <QColor>
#include <QPointF>
#include <QString>
#include <algorithm>
#include <optional>
#include <utility>

#include "core/widgets/painted_list_rows.h"

namespace zt {

inline constexpr int kAiQaTurnKind = 41;

struct AiQaTurnRow : PaintedRowData {
    enum class Kind { question, answer, thinking, error };
    AiQaTurnRow(Kind k, QString t) : kind(k), text(std::move(t)) {}
    Kind kind;
    QString text;  // the turn's text; the thinking and error rows' label
};

// The bubbles' colours from the theme's scheme; an invalid one falls back to the design tokens.
struct AiQaBubbleColours {
    QColor answer;    // the highest surface container
    QColor error;     // the error container
    QColor errorInk;  // on the error container
};

// A range of one turn's text (positions into what that turn copies), from where the press began to
// where the pointer is.
struct AiQaSelection {
    QString key;  // the row
    int anchor = 0;
    int caret = 0;
    bool empty() const { return key.isEmpty() || anchor == caret; }
    int from() const { return std::min(anchor, caret); }
    int to() const { return std::max(anchor, caret); }
};

class AiQaTurnKind final : public PaintedRowDelegate {
public:
    void setColours(AiQaBubbleColours colours) { colours_ = std::move(colours); }
    // The selection the kind paints; null: none.
    void setSelection(const AiQaSelection* selection) { selection_ = selection; }

    // The text position under `local` (row coordinates) of a question or an answer: within its text
    // unless `nearest`, which answers the nearest position for any point (a drag past the text).
    static std::optional<int> positionAt(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local,
                                         bool nearest = false);
    static QString textBetween(const PaintedRow& row, const PaintedRowLayout& layout, int from, int to);

    static constexpr double kMaxShare = 0.8;
    static constexpr double kPadX = 14;
    static constexpr double kPadY = 10;
    static constexpr double kGap = 8;

    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow&, int) const override { return 60; }
    bool movingAt(const PaintedRow& row, const PaintedRowLayout&, qint64) const override;
    bool selectable(const PaintedRow&) const override { return false; }
    std::optional<Qt::CursorShape> cursorAt(const PaintedRow& row, const PaintedRowLayout& layout,
                                            QPointF local) const override;

private:
    AiQaBubbleColours colours_;
    const AiQaSelection* selection_ = nullptr;
};

}  // namespace zt
