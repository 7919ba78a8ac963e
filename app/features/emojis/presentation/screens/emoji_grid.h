#pragma once
// The emoji grid of the management page as rows of the app's one painted list: each row holds one
// line of cards (as many as the width gives), each card the emoji's picture fitted inside above its
// name on one line. Rows are rebuilt by key only when the width's column count or the list changes,
// so a card keeps its decoded picture while the grid scrolls.
//
//     EmojiGrid grid(list, clock);
//     grid.show(state.userEmojis, adaptiveGridDelegate(page, 4, 120, 0.85, 12, 12));
//     connect(&grid, &EmojiGrid::emojiTapped, ...);
//
// UI thread only.

#include <QList>
#include <QObject>
#include <QPointer>

#include "core/layout/window_class.h"
#include "core/widgets/painted_list_model.h"
#include "features/emojis/domain/custom_emoji.h"

namespace zt::async {
class Clock;
}

namespace zt {

class PaintedList;

class EmojiGrid : public QObject {
    Q_OBJECT
public:
    static constexpr int kRowKind = 61;
    static constexpr double kNameSize = 10;
    // Below the last row, so the floating create button never hides a card.
    static constexpr double kBottomSpace = 80;

    EmojiGrid(PaintedList& list, async::Clock& clock);
    ~EmojiGrid() override;

    // Lays the emojis out in rows by the rule at the list's width.
    void show(QList<CustomEmoji> emojis, AdaptiveGridRule rule);
    // Again at the list's current width (after a resize).
    void relayout();

    int columns() const { return columns_; }
    const PaintedListModel& model() const { return model_; }
    // The emoji under a point of the list's viewport, if any.
    std::optional<CustomEmoji> emojiAt(QPointF viewportPoint) const;

Q_SIGNALS:
    void emojiTapped(const zt::CustomEmoji& emoji);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<PaintedList> list_;
    PaintedListModel model_;
    QList<CustomEmoji> emojis_;
    AdaptiveGridRule rule_;
    int columns_ = 0;
};

}  // namespace zt
