/*
 * Wraps a row kind so that its rows can be painted, measured and reported as moving while they
 * enter the list. For each row the motion key is taken from the list key and ChatMotion is asked
 * for an entrance; if there is one, EntranceRows draws the wrapped kind's painting through its
 * transforms. Layout, hit tests, embeds and the other questions go to the wrapped kind unchanged,
 * so a row's content does not depend on whether it is entering. Once the ChatMotion is destroyed,
 * rows are shown at rest.
 */
#include "features/chat/presentation/widgets/message_list_entrances.h"

#include <QPainter>
#include <QPointer>

#include "features/chat/presentation/motion/chat_motion.h"
#include "features/chat/presentation/motion/message_entrance.h"
#include "features/chat/presentation/widgets/message_row.h"

namespace zt {

namespace {

class EnteringKind final : public PaintedRowDelegate {
public:
    EnteringKind(std::shared_ptr<const PaintedRowDelegate> inner, std::shared_ptr<EntranceRows> entrances,
                 ChatMotion& motion, bool messageRows)
        : inner_(std::move(inner)),
          entrances_(std::move(entrances)),
          motion_(&motion),
          messageRows_(messageRows) {}

    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override {
        return inner_->layout(row, context);
    }

    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override {
        const QString key = motionKeyOfRow(row);
        // Asked anew on each paint, so a row goes back to the plain path as soon as its entrance
        // is no longer reported.
        const std::optional<Entrance> entrance = motion_ ? motion_->entranceFor(key) : std::nullopt;
        if (!entrance) {
            inner_->paint(painter, row, layout, context);
            return;
        }
        MessageEntrance::Painter content;
        if (entrance->flies) {
            // The flight layer paints this copy after the list's paint: it owns its row, layout and tokens.
            const ZtTokens tokens = *context.tokens;
            RowLayoutContext layoutContext{context.width, &tokens, context.pixelRatio};
            std::shared_ptr<const PaintedRowLayout> own = inner_->layout(row, layoutContext);
            content = [inner = inner_, row, own, tokens, context](QPainter& p, const QRectF& box) {
                // The captured context still holds the caller's token pointer, which may be
                // dangling by now; it is pointed at the closure's own copy before the wrapped kind
                // reads it.
                RowPaintContext c = context;
                c.tokens = &tokens;
                p.save();
                p.translate(box.topLeft());
                inner->paint(p, row, *own, c);
                p.restore();
            };
        } else {
            // This closure borrows everything by reference, so it may be called only while this
            // paint call is running. Anything that keeps the content for later needs the owning
            // form above.
            content = [this, &row, &layout, &context](QPainter& p, const QRectF& box) {
                p.save();
                p.translate(box.topLeft());
                inner_->paint(p, row, layout, context);
                p.restore();
            };
        }
        // The height passed on is the layout's full one, not the partly grown height that
        // shownHeight reports.
        entrances_->paint(painter, key, mine(row), context.width, layout.height, content);
    }

    // A row entering is painted through the entrance's own transforms: only a row standing still is
    // prepared for.
    void prepare(const PaintedRow& row, const PaintedRowLayout& layout, const RowPaintContext& context,
                 const RowPainterState& painter) const override {
        if (motion_ && motion_->entranceFor(motionKeyOfRow(row)))
            return;
        inner_->prepare(row, layout, context, painter);
    }

    // The wrapped kind answers first and the entrance then adjusts its height, so a kind that
    // changes its own height still counts. Without a motion the full height is returned, and no
    // slot stays partly open.
    double shownHeight(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const override {
        const double inner = inner_->shownHeight(row, layout, nowMs);
        if (!motion_)
            return inner;
        return entrances_->shownHeight(motionKeyOfRow(row), mine(row), inner, nowMs);
    }
    // Either source of movement is enough: a row whose entrance has ended still counts as moving
    // while the wrapped kind animates something itself.
    bool movingAt(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const override {
        return (motion_ && entrances_->movingAt(motionKeyOfRow(row))) || inner_->movingAt(row, layout, nowMs);
    }

    double estimatedHeight(const PaintedRow& row, int width) const override {
        return inner_->estimatedHeight(row, width);
    }
    QMargins overhang(const PaintedRow& row, const PaintedRowLayout& layout) const override {
        return inner_->overhang(row, layout);
    }
    int hitTest(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override {
        return inner_->hitTest(row, layout, local);
    }
    QString toolTipAt(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override {
        return inner_->toolTipAt(row, layout, local);
    }
    std::optional<Qt::CursorShape> cursorAt(const PaintedRow& row, const PaintedRowLayout& layout,
                                            QPointF local) const override {
        return inner_->cursorAt(row, layout, local);
    }
    bool selectable(const PaintedRow& row) const override { return inner_->selectable(row); }
    SwipeRange swipeRange(const PaintedRow& row) const override { return inner_->swipeRange(row); }
    bool acceptsDrop(const PaintedRow& row, const QMimeData* mime) const override {
        return inner_->acceptsDrop(row, mime);
    }
    int embedKind(const PaintedRow& row) const override { return inner_->embedKind(row); }
    QWidget* createEmbed(int kind, QWidget* parent) const override {
        return inner_->createEmbed(kind, parent);
    }
    QRectF bindEmbed(QWidget* w, const PaintedRow& row, const PaintedRowLayout& l, double h) const override {
        return inner_->bindEmbed(w, row, l, h);
    }

private:
    // The flag must be tested first: lines and game cards carry other data types, and reading them
    // as a MessageRow would be wrong. For them the answer is false.
    bool mine(const PaintedRow& row) const { return messageRows_ && dataAs<MessageRow>(row).mine(); }

    std::shared_ptr<const PaintedRowDelegate> inner_;
    std::shared_ptr<EntranceRows> entrances_;
    QPointer<ChatMotion> motion_;  // the screen's; rows stop entering once it is gone
    bool messageRows_;
};

}  // namespace

// Strips the prefix at the start of the key, so "place:abc" gives "abc", while a key without it,
// such as that of the footer, is returned whole.
QString motionKeyOfRow(const PaintedRow& row) {
    static const QLatin1String prefix("place:");
    return row.key.startsWith(prefix) ? row.key.mid(prefix.size()) : row.key;
}

// The wrapper shares ownership of the wrapped kind and of the entrances, but watches the motion
// without owning it. Pass messageRows as true only for a kind whose rows hold MessageRow data.
std::shared_ptr<const PaintedRowDelegate> enteringKind(std::shared_ptr<const PaintedRowDelegate> inner,
                                                       std::shared_ptr<EntranceRows> entrances,
                                                       ChatMotion& motion, bool messageRows) {
    return std::make_shared<EnteringKind>(std::move(inner), std::move(entrances), motion, messageRows);
}

}  // namespace zt
