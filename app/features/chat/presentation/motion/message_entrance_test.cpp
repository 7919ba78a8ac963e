// The entrance pieces on a fake clock: the looks of each kind and the pop, the growing slot, the per-row
// entrance (arming on its first layout, flying rows leaving the list to the flight layer), the flight
// registry's identity rules and its one notification per frame, the bubble reveal at 0, 0.2 and 0.58 (by
// its values and by its pixels), and the double avatar's looks.

#include "features/chat/presentation/motion/message_entrance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "features/chat/presentation/motion/bubble_reveal.h"
#include "features/chat/presentation/motion/double_avatar.h"
#include "libs/async/fake_clock.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

Entrance entranceOf(EntranceKind kind, const SpringCurve& curve, bool flies = false) {
    Entrance e;
    e.kind = kind;
    e.curve = curve;
    e.flies = flies;
    e.armed = true;
    return e;
}

TEST(EntranceLookTest, EachKindAtOneMoment) {
    const double p = 0.1;
    const double v = 1.3;  // overshooting: clamped to 1.2 for height and scale
    const EntranceLook flying =
        EntranceLook::of(entranceOf(EntranceKind::sent, ChatSprings::sent(), true), true, p, v);
    EXPECT_DOUBLE_EQ(flying.value, 1.2);
    EXPECT_DOUBLE_EQ(flying.scale, 1.02);
    EXPECT_EQ(flying.alignment, Qt::AlignBottom | Qt::AlignRight);
    EXPECT_EQ(flying.opacity, 1.0);
    EXPECT_FALSE(flying.anchorBottom);

    const EntranceLook roll =
        EntranceLook::of(entranceOf(EntranceKind::sent, ChatSprings::sent()), true, p, 0.5);
    EXPECT_DOUBLE_EQ(roll.opacity, 0.5);  // fades in over the first 20 %
    EXPECT_DOUBLE_EQ(roll.scale, 0.95);

    Entrance typed = entranceOf(EntranceKind::fromTyping, ChatSprings::fromTyping());
    typed.fromHeight = 94;
    const EntranceLook fromTyping = EntranceLook::of(typed, false, p, 0.4);
    EXPECT_EQ(fromTyping.fromHeight, 94.0);
    EXPECT_EQ(fromTyping.opacity, 1.0);
    EXPECT_EQ(fromTyping.scale, 1.0);
    EXPECT_DOUBLE_EQ(fromTyping.value, 0.4);

    const Entrance l = entranceOf(EntranceKind::line, ChatSprings::line());
    EXPECT_EQ(EntranceLook::of(l, false, 0.2, 0.5).opacity, 0.0);
    EXPECT_DOUBLE_EQ(EntranceLook::of(l, false, 0.5, 0.5).opacity, 0.5);
    EXPECT_EQ(EntranceLook::of(l, false, 0.8, 0.5).opacity, 1.0);
    EXPECT_EQ(EntranceLook::of(l, false, 0.8, 1.1).value, 1.0);  // a line never grows past its height
    EXPECT_TRUE(EntranceLook::of(l, false, 0.8, 1.1).anchorBottom);

    const Entrance r = entranceOf(EntranceKind::received, ChatSprings::received());
    EXPECT_EQ(EntranceLook::of(r, false, 0.5, 0.9).alignment, Qt::AlignBottom | Qt::AlignLeft);
    EXPECT_EQ(EntranceLook::of(r, true, 0.5, 0.9).alignment, Qt::AlignBottom | Qt::AlignRight);
}

TEST(EntranceLookTest, AReceivedMessagePops) {
    const SpringCurve& spring = ChatSprings::received();
    const PopLook start = PopLook::at(spring, 0);
    EXPECT_EQ(start.grow, 0.0);
    EXPECT_EQ(start.scale, 0.5);
    EXPECT_EQ(start.opacity, 0.0);
    const PopLook early = PopLook::at(spring, 0.15);
    EXPECT_EQ(early.opacity, 0.0);
    EXPECT_EQ(early.scale, 0.5);
    EXPECT_GT(early.grow, 0.0);
    EXPECT_EQ(PopLook::at(spring, 0.7).grow, 1.0);
    EXPECT_NEAR(PopLook::at(spring, 0.15 + 0.18 * 0.85).opacity, 1.0, 1e-12);
    EXPECT_LT(PopLook::at(spring, 0.30).opacity, 1.0);
    EXPECT_EQ(PopLook::at(spring, 1.0), (PopLook{1, 1, 1}));
}

EntranceAlign slot(double value, std::optional<double> fromHeight = std::nullopt, bool anchorBottom = false) {
    return EntranceAlign{value, fromHeight, anchorBottom};
}

TEST(EntranceAlignTest, TheSlotGrowsFromZeroOrFromAHeight) {
    EXPECT_EQ(slot(0).layout(80).height, 0.0);
    EXPECT_EQ(slot(1).layout(80).height, 80.0);
    EXPECT_EQ(slot(-0.2).layout(80).height, 0.0);  // a spring below 0 never gives a negative slot
    EXPECT_EQ(slot(1.1).layout(80).height, 88.0);
    EXPECT_EQ((slot(0, 94.0).layout(60).height), 94.0);
    EXPECT_EQ((slot(0.5, 94.0).layout(60).height), 77.0);
    EXPECT_EQ(slot(0.5).layout(80, 0, 30).height, 30.0);
    // The row hangs from the slot's bottom, or sits at its top.
    EXPECT_EQ(slot(0.25).layout(80).childY, 0.0);
    EXPECT_EQ((slot(0.25, std::nullopt, true).layout(80).childY), -60.0);
    EXPECT_EQ((slot(1, std::nullopt, true).layout(80).childY), 0.0);
}

class MessageEntranceTest : public ::testing::Test {
protected:
    MessageEntranceTest() {
        QObject::connect(&motion_.flights(), &FlightRegistry::changed, [this] { ++notices_; });
        const QDateTime t0(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
        Message old;
        old.messageId = u"h1"_s;
        old.userId = u"bob"_s;
        old.createdAt = t0;
        history_ = {old};
        motion_.observe(history_, u"me"_s);
        sent_.messageId = u"temp_1"_s;
        sent_.userId = u"me"_s;
        sent_.content = u"hi"_s;
        sent_.createdAt = t0.addSecs(5);
    }

    void settleEvents() { QCoreApplication::processEvents(); }

    async::FakeClock clock_;
    ChatMotion motion_{clock_};
    QList<Message> history_;
    Message sent_;
    QWidget host_;
    int notices_ = 0;
};

TEST_F(MessageEntranceTest, ARowWithoutEntranceRestsAndRegistersNothing) {
    MessageEntrance row(motion_, u"h1"_s, false);
    row.setContent([](QPainter&, const QRectF&) {});
    const EntranceAlign::Box box = row.layout(&host_, QPointF(0, 100), 300, 40);
    EXPECT_EQ(box.height, 40.0);
    EXPECT_EQ(row.look(), EntranceLook::resting());
    EXPECT_FALSE(row.flying());
    settleEvents();
    EXPECT_TRUE(motion_.flights().isEmpty());
    EXPECT_EQ(notices_, 0);
}

TEST_F(MessageEntranceTest, ASentRowFliesFromItsFirstFrameUntilItSettles) {
    motion_.observe(history_ + QList<Message>{sent_}, u"me"_s);
    MessageEntrance row(motion_, u"temp_1"_s, true);
    int painted = 0;
    row.setContent([&painted](QPainter&, const QRectF&) { ++painted; });

    clock_.advance(200);  // not shown yet: the entrance waits for its first frame
    EXPECT_FALSE(motion_.entranceFor(u"temp_1"_s)->armed);
    EntranceAlign::Box box = row.layout(&host_, QPointF(0, 500), 300, 40);
    EXPECT_TRUE(motion_.entranceFor(u"temp_1"_s)->armed);
    EXPECT_EQ(box.height, 0.0);  // the slot starts empty
    EXPECT_TRUE(row.flying());
    // Moved again within the same frame: still one notification, after the frame.
    row.layout(&host_, QPointF(0, 499), 300, 40);
    EXPECT_EQ(notices_, 0);
    settleEvents();
    EXPECT_EQ(notices_, 1);
    ASSERT_EQ(motion_.flights().targets().size(), 1u);
    const FlightTarget* target = motion_.flights().target(u"temp_1"_s);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->box(), QRectF(0, 499, 300, 40));
    EXPECT_DOUBLE_EQ(target->scale(), 0.9);
    EXPECT_EQ(target->scaleOrigin(), QPointF(300, 539));

    // The list does not paint a flying row; the layer's copy does.
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    row.paint(painter);
    EXPECT_EQ(painted, 0);
    target->paintFlying(painter);
    EXPECT_EQ(painted, 1);

    clock_.advance(ChatSprings::sent().settle().count() / 2000);
    box = row.layout(&host_, QPointF(0, 480), 300, 40);
    EXPECT_GT(box.height, 20.0);
    clock_.advance(ChatSprings::sent().settle().count() / 1000);
    row.layout(&host_, QPointF(0, 460), 300, 40);
    EXPECT_FALSE(row.flying());
    EXPECT_EQ(row.look(), EntranceLook::resting());
    settleEvents();
    EXPECT_TRUE(motion_.flights().isEmpty());
    row.paint(painter);
    EXPECT_EQ(painted, 2);
}

TEST_F(MessageEntranceTest, ARecycledRowPlaysTheEntranceOfItsNewKey) {
    motion_.observe(history_ + QList<Message>{sent_}, u"me"_s);
    MessageEntrance row(motion_, u"h1"_s, true);
    row.setContent([](QPainter&, const QRectF&) {});
    row.layout(&host_, QPointF(0, 0), 300, 40);
    EXPECT_FALSE(row.flying());
    row.setRowKey(u"temp_1"_s);
    row.layout(&host_, QPointF(0, 0), 300, 40);
    EXPECT_TRUE(row.flying());
    settleEvents();
    EXPECT_NE(motion_.flights().target(u"temp_1"_s), nullptr);
    row.setRowKey(u"h1"_s);  // leaves under the old key at once
    EXPECT_EQ(motion_.flights().target(u"temp_1"_s), nullptr);
}

TEST_F(MessageEntranceTest, TheRegistryKeepsOnlyTheVeryTargetItHolds) {
    auto painter = [](QPainter&, const QRectF&) {};
    FlightTarget first(motion_.flights(), u"k"_s);
    first.setFlying(painter);
    first.setHidden(true);
    {
        FlightTarget second(motion_.flights(), u"other"_s);
        second.setRowKey(u"k"_s);  // not hidden: not registered, so its leaving changes nothing
    }
    EXPECT_EQ(motion_.flights().target(u"k"_s), &first);
    settleEvents();
    const int before = notices_;
    first.setHidden(true);  // the value it has: nothing happens
    settleEvents();
    EXPECT_EQ(notices_, before);
    first.setFlying({});  // nothing left to fly
    EXPECT_TRUE(motion_.flights().isEmpty());
}

// A message row kind that plays its rows' entrances through EntranceRows, as the message list does.
struct Line : PaintedRowData {
    bool mine = false;
};

class LineKind final : public PaintedRowDelegate {
public:
    explicit LineKind(std::shared_ptr<EntranceRows> entrances) : entrances_(std::move(entrances)) {}
    mutable int contentPaints = 0;

    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow&, const RowLayoutContext&) const override {
        auto l = std::make_shared<PaintedRowLayout>();
        l->height = 40;
        return l;
    }
    double shownHeight(const PaintedRow& row, const PaintedRowLayout& l, qint64 nowMs) const override {
        return entrances_->shownHeight(row.key, dataAs<Line>(row).mine, l.height, nowMs);
    }
    bool movingAt(const PaintedRow& row, const PaintedRowLayout&, qint64) const override {
        return entrances_->movingAt(row.key);
    }
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& l,
               const RowPaintContext& context) const override {
        entrances_->paint(painter, row.key, dataAs<Line>(row).mine, context.width, l.height,
                          [this](QPainter& p, const QRectF& box) {
                              ++contentPaints;
                              p.fillRect(box.adjusted(200, 4, -10, -4), Qt::blue);
                          });
    }

private:
    std::shared_ptr<EntranceRows> entrances_;
};

TEST_F(MessageEntranceTest, EntranceRowsPlayInsideThePaintedList) {
    auto entrances = std::make_shared<EntranceRows>(motion_);
    auto kind = std::make_shared<LineKind>(entrances);
    PaintedListModel model;
    PaintedList list(clock_);
    list.setDelegate(1, kind);
    list.setModel(&model);
    list.setReversed(true);
    list.resize(400, 300);
    auto line = [](bool mine) {
        auto data = std::make_shared<Line>();
        data->mine = mine;
        return data;
    };
    model.update({PaintedRow{u"h1"_s, 1, line(false)}});
    list.layoutNow();

    motion_.observe(history_ + QList<Message>{sent_}, u"me"_s);
    model.update({PaintedRow{u"temp_1"_s, 1, line(true)}, PaintedRow{u"h1"_s, 1, line(false)}});
    list.layoutNow();
    EXPECT_TRUE(motion_.entranceFor(u"temp_1"_s)->armed);  // its first frame armed it
    EXPECT_EQ(list.heightOf(0), 0.0);                      // the slot starts empty
    clock_.advance(100);
    list.layoutNow();
    EXPECT_GT(list.heightOf(0), 0.0);
    EXPECT_LT(list.heightOf(0), 40.0);

    const int before = kind->contentPaints;
    list.grab();
    EXPECT_EQ(kind->contentPaints, before + 1);  // only h1: the flying row is left to the layer
    QCoreApplication::processEvents();
    const FlightTarget* target = motion_.flights().target(u"temp_1"_s);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->host(), list.viewport());
    EXPECT_EQ(target->box().width(), list.viewport()->width());
    EXPECT_NEAR(target->box().top(), list.rowRect(0).top(), 1e-9);

    clock_.advance(800);  // the sent spring settles in 706.566 ms
    list.layoutNow();
    list.grab();
    QCoreApplication::processEvents();
    EXPECT_TRUE(motion_.flights().isEmpty());
    EXPECT_EQ(entrances->entering(), 0);
    EXPECT_EQ(list.heightOf(0), 40.0);
}

// ---- bubble reveal ----

BubbleReveal revealAt(double progress, double value) {
    BubbleReveal reveal;
    reveal.fromTyping = true;
    reveal.progress = progress;
    reveal.value = value;
    reveal.fromColor = QColor(0xEE, 0xEE, 0xEE);
    reveal.toColor = QColor(0x30, 0x60, 0xC0);
    reveal.radius = 12;
    reveal.ink = QColor(0x11, 0x11, 0x11);
    return reveal;
}

TEST(BubbleRevealTest, ValuesAtZeroTwentyAndFiftyEightPercent) {
    const QRectF box(0, 0, 200, 80);
    const BubbleReveal start = revealAt(0, 0);
    EXPECT_EQ(start.outline(box), QRectF(0, 0, 62, 36));
    EXPECT_EQ(start.fill(), QColor(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(start.contentOpacity(), 0.0);
    EXPECT_DOUBLE_EQ(start.dotsAlpha(), 0.65);

    const BubbleReveal fifth = revealAt(0.2, 0.6);
    EXPECT_EQ(fifth.dotsAlpha(), 0.0);
    EXPECT_NEAR(fifth.contentOpacity(), 0.04 / 0.42, 1e-12);

    const BubbleReveal later = revealAt(0.58, 1.0);
    EXPECT_EQ(later.contentAlpha(), 255);
    EXPECT_EQ(revealAt(0.16, 0.3).contentAlpha(), 0);
    EXPECT_EQ(later.outline(box), box);
    EXPECT_EQ(later.fill(), QColor(0x30, 0x60, 0xC0));

    // The outline overshoots by 3 % at most, however far the spring goes.
    const QRectF over = revealAt(0.4, 1.3).outline(box);
    EXPECT_DOUBLE_EQ(over.width(), 62 + 138 * 1.03);
    EXPECT_DOUBLE_EQ(over.height(), 36 + 44 * 1.03);
    EXPECT_EQ(over.topLeft(), box.topLeft());
    EXPECT_EQ(revealAt(0.4, 1.3).fill(), QColor(0x30, 0x60, 0xC0));
}

// Paints the reveal of a red content over a white canvas and reads three pixels: on a dot, inside the
// outline away from the dots, and outside the typing bubble.
struct RevealPixels {
    QColor dot;
    QColor inside;
    QColor outside;
};

RevealPixels paintReveal(const BubbleReveal& reveal) {
    QImage image(200, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    reveal.paint(painter, QRectF(0, 0, 200, 80),
                 [](QPainter& p) { p.fillRect(QRectF(0, 0, 200, 80), Qt::red); });
    painter.end();
    return {image.pixelColor(31, 18), image.pixelColor(50, 30), image.pixelColor(150, 60)};
}

TEST(BubbleRevealTest, PixelsShowTheTypingBubbleThenTheContent) {
    const RevealPixels start = paintReveal(revealAt(0, 0));
    EXPECT_LT(start.dot.red(), 0x80);                   // a dark dot
    EXPECT_EQ(start.inside, QColor(0xEE, 0xEE, 0xEE));  // the typing bubble, no content
    EXPECT_EQ(start.outside, QColor(Qt::white));        // nothing beyond it
    const RevealPixels fifth = paintReveal(revealAt(0.2, 0.5));
    EXPECT_EQ(fifth.dot, fifth.inside);  // no dot left: the fill and a trace of content
    EXPECT_NE(fifth.inside, start.inside);
    const RevealPixels later = paintReveal(revealAt(0.58, 1.0));
    EXPECT_EQ(later.inside, QColor(Qt::red));
    EXPECT_EQ(later.outside, QColor(Qt::red));
    EXPECT_EQ(later.dot, QColor(Qt::red));

    // Not from typing: the content alone, unchanged.
    BubbleReveal plain = revealAt(0, 0);
    plain.fromTyping = false;
    const RevealPixels unchanged = paintReveal(plain);
    EXPECT_EQ(unchanged.dot, QColor(Qt::red));
    EXPECT_EQ(unchanged.outside, QColor(Qt::red));
}

// ---- double avatar ----

TEST(DoubleAvatarTest, LooksAtTheEnds) {
    const DoubleAvatarLook alone = DoubleAvatarLook::at(0, 0, 0);
    EXPECT_EQ(alone.backOffset, QPointF(0, 0));
    EXPECT_EQ(alone.backScale, 1.0);
    EXPECT_EQ(alone.backOpacity, 1.0);
    EXPECT_EQ(alone.backShade, 0.0);
    EXPECT_EQ(alone.frontScale, 0.0);
    EXPECT_EQ(alone.frontOpacity, 0.0);

    const DoubleAvatarLook full = DoubleAvatarLook::at(1, 1, 0);
    EXPECT_EQ(full.frontOffset, QPointF(0, 0));
    EXPECT_EQ(full.frontRotation, 0.0);
    EXPECT_EQ(full.frontScale, 1.0);
    EXPECT_EQ(full.frontOpacity, 1.0);
    EXPECT_EQ(full.ringAlpha, 1.0);
    EXPECT_NEAR(full.backOffset.x(), -0.45, 1e-12);
    EXPECT_NEAR(full.backOffset.y(), -0.25, 1e-12);
    EXPECT_DOUBLE_EQ(full.backScale, 0.8);
    EXPECT_DOUBLE_EQ(full.backShade, 0.2);

    const DoubleAvatarLook tucked = DoubleAvatarLook::at(1, 1, 1);
    EXPECT_EQ(tucked.backOpacity, 0.0);
    EXPECT_EQ(tucked.ringAlpha, 0.0);
    EXPECT_NEAR(tucked.backOffset.x(), -0.45 * 0.35, 1e-12);

    // The character nods up with the middle dot and rests for the second half of the cycle.
    EXPECT_NEAR(nodAt(0.18 + 0.25).dy, -1.2, 1e-12);
    EXPECT_NEAR(nodAt(0.18 + 0.25).rotation, 0.03, 1e-12);
    EXPECT_EQ(nodAt(0.18 + 0.75).dy, 0.0);
}

}  // namespace
}  // namespace zt
