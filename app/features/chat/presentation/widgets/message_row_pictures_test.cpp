// Pictures in message rows and the list's frosted backdrop: one capture of what lies behind the list
// serves every pill drawn from it, and a new capture is taken once however often it went stale; over
// a viewport's own opaque fill the backdrop is that fill, made in the paint, the same pixels; an
// AI picture carries its mark; a row keeps the list painting while a picture fades in, while an AI
// picture is revealed and while one is painted, and stops when they are done; a live roll's dice are
// thrown over 1,500 ms from the first paint and the row says so once, a settled roll draws them still.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include "core/theme/zt_tokens.h"
#include "core/widgets/painted_list_rows.h"
#include "features/chat/presentation/widgets/conversation_cards.h"
#include "features/chat/presentation/widgets/message_row.h"
#include "features/chat/presentation/widgets/message_row_layout.h"
#include "features/chat/presentation/widgets/message_row_test_support.h"
#include "features/chat/presentation/widgets/row_backdrop.h"
#include "features/dice/domain/entities/dice_roll.h"
#include "features/dice/presentation/painting/dice_caches.h"
#include "features/dice/presentation/widgets/dice_roll_view.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

class RedWall : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

TEST(RowBackdropTest, OneCaptureServesEveryPillAndStaleMarksMergeIntoOneNewCapture) {
    RedWall wall;
    wall.resize(240, 120);
    auto* viewport = new QWidget(&wall);
    viewport->setGeometry(20, 10, 200, 100);
    wall.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wall));
    RowBackdrop backdrop(viewport, 6);
    ASSERT_TRUE(testing::spinUntil([&] { return backdrop.ready(); }));
    EXPECT_EQ(backdrop.captureCount(), 1);

    QImage canvas(200, 100, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        for (int i = 0; i < 3; ++i)
            backdrop.paintUnder(painter, QRectF(10 + 60 * i, 30, 50, 20), 10);
    }
    for (int i = 0; i < 3; ++i) {
        const QColor c = canvas.pixelColor(35 + 60 * i, 40);
        EXPECT_GT(c.red(), 200) << i;
        EXPECT_LT(c.green(), 60) << i;  // the wall behind, not the white canvas
    }
    EXPECT_EQ(canvas.pixelColor(35, 80), QColor(Qt::white));  // outside every pill
    EXPECT_EQ(backdrop.captureCount(), 1);

    backdrop.invalidate();
    viewport->resize(190, 100);  // a resize goes stale too
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(backdrop.captureCount(), 2);
}

// A wall of one colour that counts its paints.
class CountingWall : public QWidget {
public:
    explicit CountingWall(QColor colour) : colour_(colour) {}
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), colour_);
    }

private:
    QColor colour_;
};

// Where the viewport fills itself with an opaque brush, the backdrop is that fill alone: made in the
// paint that first wants it (no turn of the event loop first), anew there after the fill changed, and
// never by painting what lies behind. Its pills show the very pixels a capture gives of a wall of the
// same colour behind a see-through viewport, at every scale.
TEST(RowBackdropTest, AnOpaqueViewportFillIsTheBackdropWithoutPaintingWhatIsBehind) {
    const QColor fill(30, 120, 200);
    CountingWall filledWall(Qt::red);
    CountingWall clearWall(fill);
    auto* filled = new QWidget(&filledWall);
    auto* clear = new QWidget(&clearWall);
    for (QWidget* viewport : {filled, clear}) {
        viewport->parentWidget()->resize(240, 120);
        viewport->setGeometry(20, 10, 200, 100);
    }
    QPalette palette = filled->palette();
    palette.setColor(filled->backgroundRole(), fill);
    filled->setPalette(palette);
    filled->setAutoFillBackground(true);
    filledWall.show();
    clearWall.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&filledWall));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&clearWall));
    const RowBackdrop fromFill(filled, 6);
    const RowBackdrop fromCapture(clear, 6);
    EXPECT_TRUE(fromFill.ready()) << "at once";
    ASSERT_TRUE(testing::spinUntil([&] { return fromCapture.ready(); }));
    const int wallPaints = filledWall.paints;

    const auto pills = [](const RowBackdrop& backdrop, double ratio) {
        QImage canvas((QSizeF(200, 100) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        backdrop.paintUnder(painter, QRectF(10, 30, 50, 20), 10);
        backdrop.paintUnder(painter, QRectF(90.5, 60.25, 70, 24), 12);
        return canvas;
    };
    for (const double ratio : {1.0, 1.25, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage made = pills(fromFill, ratio);
        EXPECT_EQ(made, pills(fromCapture, ratio));
        EXPECT_EQ(made.pixelColor((QPointF(35, 40) * ratio).toPoint()), fill);
    }
    EXPECT_EQ(fromFill.captureCount(), 1);

    // A new fill: the next paint shows it, without waiting for a turn of the event loop.
    const QColor next(200, 60, 90);
    palette.setColor(filled->backgroundRole(), next);
    filled->setPalette(palette);
    EXPECT_EQ(pills(fromFill, 1).pixelColor(35, 40), next);
    EXPECT_EQ(fromFill.captureCount(), 2);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(fromFill.captureCount(), 2) << "the stale mark it answered makes no second one";
    EXPECT_EQ(filledWall.paints, wallPaints) << "what is behind is never painted for the backdrop";
}

class RowPicturesTest : public ::testing::Test {
protected:
    RowPicturesTest() {
        picture_ = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
        picture_.fill(QColor(40, 120, 200));
    }
    MessageRowKind kind(MessageRowSources sources) {
        sources.picture = [this](const QString&, int) { return &picture_; };
        return MessageRowKind(
            MessageRowTexts{}, [] { return QDateTime(QDate(2024, 5, 1), QTime(13, 0)); }, sources);
    }
    static std::shared_ptr<MessageRow> imageRow(bool generated) {
        auto r = std::make_shared<MessageRow>();
        r->me = u"me"_s;
        r->message.messageId = u"m1"_s;
        r->message.userId = u"bob"_s;
        r->message.createdAt = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
        Attachment a;
        a.type = AttachmentType::image;
        a.id = u"a1"_s;
        a.url = u"https://cdn.example.com/a.png"_s;
        a.generated = generated;
        r->message.attachments = {a};
        r->motionKey = u"m1"_s;
        return r;
    }
    std::shared_ptr<PaintedRowLayout> lay(const MessageRowKind& k, const std::shared_ptr<MessageRow>& r) {
        return rowtest::lay(k, r, tokens_);
    }
    QImage paint(const MessageRowKind& k, const std::shared_ptr<MessageRow>& r) {
        return rowtest::paint(k, r, tokens_);
    }

    ZtTokens tokens_;
    QImage picture_;
};

TEST_F(RowPicturesTest, ACustomEmojiReactionShowsItsPictureAndAMissingOneIsAskedFor) {
    const QString known = u"aaaaaaaa-1111-4222-8333-444444444444"_s;
    const QString unknown = u"bbbbbbbb-1111-4222-8333-444444444444"_s;
    QStringList asked;
    MessageRowSources sources;
    sources.emojiUrl = [known](const QString& id) -> std::optional<QString> {
        return id == known ? std::optional<QString>(u"https://cdn.example.com/wave.png"_s) : std::nullopt;
    };
    sources.fetchEmoji = [&asked](const QString& id) { asked.append(id); };
    const MessageRowKind k = kind(sources);
    auto r = std::make_shared<MessageRow>();
    r->me = u"me"_s;
    r->message.messageId = u"m1"_s;
    r->message.userId = u"bob"_s;
    r->message.content = u"Hello"_s;
    r->message.createdAt = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
    r->message.reactions.insert(u"bob"_s, {u":e:"_s + known.toUpper() + u':', u":e:"_s + unknown + u':'});
    r->motionKey = u"m1"_s;
    const auto layout = lay(k, r);
    const auto& l = static_cast<const MessageRowLayout&>(*layout);
    ASSERT_EQ(l.chips.size(), 2);
    const QImage image = paint(k, r);
    const auto glyphCentre = [&](int chip) {
        const QRectF box = l.chips.at(chip).box;
        return image.pixelColor(QPointF(box.left() + 8 + 10.5, box.center().y()).toPoint());
    };
    EXPECT_EQ(glyphCentre(0), picture_.pixelColor(32, 32)) << "the known emoji's picture, ids in any case";
    EXPECT_NE(glyphCentre(1), picture_.pixelColor(32, 32));
    EXPECT_EQ(asked, QStringList{unknown}) << "the missing one is asked for";
}

TEST_F(RowPicturesTest, AnAiPictureCarriesItsMarkInTheBottomEndCorner) {
    const MessageRowKind k = kind({});
    const QImage plain = paint(k, imageRow(false));
    const QImage marked = paint(k, imageRow(true));
    const auto layout = lay(k, imageRow(true));
    const QRectF box = static_cast<const MessageRowLayout&>(*layout).attachments.value(0).box;
    ASSERT_FALSE(box.isEmpty());
    // The mark: 22 px, 6 px in from the bottom right; the rest of the picture is the same.
    const QPoint inMark = (box.bottomRight() - QPointF(6 + 11, 6 + 11)).toPoint();
    EXPECT_NE(plain.pixelColor(inMark), marked.pixelColor(inMark));
    const QPoint elsewhere = (box.topLeft() + QPointF(30, 30)).toPoint();
    EXPECT_EQ(plain.pixelColor(elsewhere), marked.pixelColor(elsewhere));
}

TEST_F(RowPicturesTest, ARowMovesWhileItsPicturesFadeRevealOrArePainted) {
    struct Case {
        const char* name;
        double opacity;
        std::optional<double> reveal;
        std::optional<qint64> painting;
        bool moving;
    };
    const Case cases[] = {
        {"shown whole", 1.0, std::nullopt, std::nullopt, false},
        {"fading in", 0.4, std::nullopt, std::nullopt, true},
        {"revealed", 1.0, 0.3, std::nullopt, true},
        {"painted", 1.0, std::nullopt, 500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageRowSources sources;
        sources.pictureOpacity = [&](const QString&, int, qint64) { return c.opacity; };
        sources.revealFor = [&](const QString&) { return c.reveal; };
        sources.paintingFor = [&](const QString&) { return c.painting; };
        const MessageRowKind k = kind(sources);
        const auto r = imageRow(true);
        r->message.status = MessageStatus::sent;
        const auto layout = lay(k, r);
        EXPECT_EQ(k.movingAt(PaintedRow{u"place:m1"_s, 2, r}, *layout, 1000), c.moving);
        EXPECT_EQ(static_cast<const MessageRowLayout&>(*layout).painting.isEmpty(), !c.painting.has_value());
        paint(k, r);  // every look paints
    }
}

TEST_F(RowPicturesTest, ALiveRollIsThrownOnceOverItsTimeAndASettledOneStandsStill) {
    const MessageRowKind k = kind({});
    auto r = imageRow(false);
    r->message.attachments.clear();
    DiceRoll roll;
    roll.notation = u"2d6"_s;
    roll.dice = {DieResult{6, 3}, DieResult{6, 5}};
    roll.total = 8;
    roll.seed = 42;
    r->message.diceRoll = roll;
    int thrown = 0;
    r->tumble = true;
    r->onThrown = [&] { ++thrown; };
    // The dice's face atlas baked beforehand, as a chat's warm-up leaves it: the roll shows at once.
    DiceFaceAtlasCache::instance().resetForTests();
    {
        const auto probe = DiceRollView::create(roll, false);
        ASSERT_TRUE(zt::testing::await(
            DiceFaceAtlasCache::instance().atlasFor(probe->atlasKeyFor(0), probe->theme())));
    }
    const auto layout = lay(k, r);
    auto paintAt = [&](qint64 nowMs) {
        QImage image(600, int(layout->height), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        RowPaintContext context;
        context.tokens = &tokens_;
        context.width = 600;
        context.height = layout->height;
        context.nowMs = nowMs;
        k.paint(painter, PaintedRow{u"place:m1"_s, 2, r}, *layout, context);
        return image;
    };
    const PaintedRow row{u"place:m1"_s, 2, r};
    paintAt(1000);
    EXPECT_TRUE(k.movingAt(row, *layout, 1000));
    const QImage inTheAir = paintAt(1000 + 300);
    EXPECT_EQ(thrown, 0);
    const QImage landed = paintAt(1000 + DiceRollMessageBlock::kThrowMs);
    EXPECT_EQ(thrown, 1);
    EXPECT_FALSE(k.movingAt(row, *layout, 1000 + DiceRollMessageBlock::kThrowMs));
    paintAt(1000 + 2 * DiceRollMessageBlock::kThrowMs);
    EXPECT_EQ(thrown, 1) << "told once";
    EXPECT_NE(inTheAir, landed);

    // The same roll settled: the dice where the throw ends, standing still from the first frame.
    auto still = imageRow(false);
    still->message = r->message;
    still->motionKey = u"m2"_s;
    const auto stillLayout = lay(k, still);
    auto paintStillAt = [&](qint64 nowMs) {
        QImage image(600, int(stillLayout->height), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        RowPaintContext context;
        context.tokens = &tokens_;
        context.width = 600;
        context.height = stillLayout->height;
        context.nowMs = nowMs;
        k.paint(painter, PaintedRow{u"place:m2"_s, 2, still}, *stillLayout, context);
        return image;
    };
    paintStillAt(5000);
    const QImage settled = paintStillAt(5000 + DiceRollView::kFadeMs);
    EXPECT_FALSE(k.movingAt(PaintedRow{u"place:m2"_s, 2, still}, *stillLayout, 5000 + DiceRollView::kFadeMs));
    EXPECT_EQ(settled, landed);
    const QRectF block = static_cast<const MessageRowLayout&>(*layout).block;
    int inked = 0;
    for (int x = int(block.left()) + 10; x < int(block.left()) + 10 + 92; x += 2)
        for (int y = int(block.top()) + 10; y < int(block.top()) + 54; y += 2)
            inked += settled.pixelColor(x, y) != QColor(Qt::white) ? 1 : 0;
    EXPECT_GT(inked, 50) << "the dice are drawn";
}

}  // namespace
}  // namespace zt
