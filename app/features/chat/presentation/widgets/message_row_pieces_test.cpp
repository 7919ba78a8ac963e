// The message row's moving pieces: the reactions area growing in and shrinking away over 220 ms (at
// once without motion) with the row's shown height following it; the translation footer (a spinner
// while pending, the source note and the switch, which alone takes taps); and the typist's avatar
// tucking away behind the character's while a line grows out of its typing row; that line's bubble
// growing out of the typing bubble (its size, colour and dots) while its time row opens.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "core/theme/zt_tokens.h"
#include "features/chat/presentation/motion/bubble_reveal.h"
#include "features/chat/presentation/motion/chat_motion.h"
#include "features/chat/presentation/widgets/message_row.h"
#include "features/chat/presentation/widgets/message_row_layout.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Every message gets the same fixed time, so a test that needs a later message has to add seconds
// itself. The user id doubles as the username, and the type stays out-of-character unless the test
// changes it.
Message line(const QString& id, const QString& user) {
    Message m;
    m.messageId = id;
    m.chatId = u"chat"_s;
    m.userId = user;
    m.username = user;
    m.content = u"hello there"_s;
    m.messageType = MessageType::ooc;
    m.createdAt = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
    return m;
}

// All rows of a test go through the one kind_. Each helper builds a fresh PaintedRow, and the
// first test a fresh MessageRow per call too, so a height change under way has to be remembered by
// kind_ and not by the row object.
class MessageRowPiecesTest : public ::testing::Test {
protected:
    // The bubble colours are kept distinct because the pixel checks below tell bubbles apart by
    // them alone.
    MessageRowPiecesTest()
        : l10n_(lookupAppLocalizations(u"en")), kind_(MessageRowTexts::of(*l10n_), {}, sources()) {
        tokens_.colors.surface = Qt::white;
        tokens_.colors.ink = Qt::black;
        tokens_.colors.primary = QColor(90, 60, 200);
        tokens_.colors.primaryContainer = QColor(220, 40, 40);
        tokens_.colors.onPrimaryContainer = Qt::white;
        tokens_.colors.secondary = QColor(40, 160, 60);
        tokens_.colors.onSecondary = Qt::white;
        tokens_.colors.bubbleOoc = QColor(230, 230, 240);
        tokens_.colors.bubbleIc = QColor(230, 240, 230);
        tokens_.colors.bubbleInk = Qt::black;
    }
    // Only the character name source is set, and it answers "Knight" for any id. The rows
    // therefore have no picture or emoji lookups, and what they paint does not depend on loaded
    // images.
    static MessageRowSources sources() {
        MessageRowSources s;
        s.characterName = [](const QString&) -> std::optional<QString> { return u"Knight"_s; };
        return s;
    }
    // The message is copied here, so changing m afterwards affects only rows built later. The
    // motion pointer is not owned, and null means the row has no motion object. "me" matches
    // neither bob nor amy, so the rows are other people's lines.
    std::shared_ptr<MessageRow> row(const Message& m, ChatMotion* motion = nullptr) {
        auto r = std::make_shared<MessageRow>();
        r->message = m;
        r->me = u"me"_s;
        r->motion = motion;
        r->motionKey = m.messageId;
        return r;
    }
    // The place key is built from motionKey, and shown() and paint() build it the same way. A test
    // that spells the key out, such as "place:m1", must match it to reach the same row.
    std::shared_ptr<PaintedRowLayout> lay(const std::shared_ptr<MessageRow>& r) {
        RowLayoutContext context;
        context.width = 600;
        context.tokens = &tokens_;
        return kind_.layout(PaintedRow{u"place:"_s + r->motionKey, 2, r}, context);
    }
    // The time is handed in directly and does not come from a clock, so a test can step through a
    // transition by choosing nowMs.
    double shown(const std::shared_ptr<MessageRow>& r, const PaintedRowLayout& l, qint64 nowMs) {
        return kind_.shownHeight(PaintedRow{u"place:"_s + r->motionKey, 2, r}, l, nowMs);
    }
    // The image starts fully transparent, so an alpha of 0 in a later check means that nothing was
    // painted at that pixel. The context takes the layout's full height, not the height shown in
    // the middle of a transition.
    QImage paint(const std::shared_ptr<MessageRow>& r, const PaintedRowLayout& l) {
        QImage image(600, int(l.height), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        RowPaintContext context;
        context.width = 600;
        context.height = l.height;
        context.tokens = &tokens_;
        kind_.paint(painter, PaintedRow{u"place:"_s + r->motionKey, 2, r}, l, context);
        return image;
    }

    // Members are initialised in the order they are declared, and kind_ reads *l10n_ while it is
    // being constructed, so l10n_ has to stay above it.
    std::unique_ptr<AppLocalizations> l10n_;
    ZtTokens tokens_;
    MessageRowKind kind_;
};

TEST_F(MessageRowPiecesTest, TheReactionsAreaGrowsInAndShrinksAwayWithTheRow) {
    Message m = line(u"m1"_s, u"bob"_s);
    const auto bare = lay(row(m));
    EXPECT_EQ(shown(row(m), *bare, 1000), bare->height) << "a first layout plays nothing";

    // The id stays m1, so the next layout counts as a change to the row already laid out and not
    // as a first layout.
    m.reactions.insert(u"amy"_s, {u"👍"_s});
    const auto with = lay(row(m));
    // w refers into the layout held by "with", which has to stay alive because w.chipsHeight is
    // still used for the shrinking half below.
    const auto& w = static_cast<const MessageRowLayout&>(*with);
    ASSERT_FALSE(w.chips.isEmpty());
    ASSERT_GT(w.chipsHeight, 0);
    // The switch starts at its first frame: the row still stands at its old height.
    EXPECT_NEAR(shown(row(m), *with, 2000), with->height - w.chipsHeight, 0.01);
    // The switch was first asked for at 2000, so 2110 is 110 of its 220 ms.
    const double midway = shown(row(m), *with, 2110);
    EXPECT_GT(midway, with->height - w.chipsHeight + w.chipsHeight / 2)
        << "ease-out: more than half at half time";
    EXPECT_LT(midway, with->height);
    EXPECT_TRUE(kind_.movingAt(PaintedRow{u"place:m1"_s, 2, row(m)}, *with, 2110));
    // The end is compared exactly, without a tolerance: from 220 ms on the row must stand at its
    // laid-out height with no remainder, and one millisecond later it must no longer report
    // movement.
    EXPECT_EQ(shown(row(m), *with, 2220), with->height);
    EXPECT_FALSE(kind_.movingAt(PaintedRow{u"place:m1"_s, 2, row(m)}, *with, 2221));

    // The last reaction taken back: the area shrinks away from the taller row.
    m.reactions = ReactionMap();
    // This layout has no chips of its own, so the height it starts from is its own height plus the
    // chips height of the earlier layout.
    const auto without = lay(row(m));
    EXPECT_NEAR(shown(row(m), *without, 3000), without->height + w.chipsHeight, 0.01);
    // At 3110 half the time has gone, yet more than half of the area must still be showing.
    const double going = shown(row(m), *without, 3110);
    EXPECT_GT(going, without->height + w.chipsHeight / 2) << "ease-in: less than half gone at half time";
    EXPECT_EQ(shown(row(m), *without, 3220), without->height);

    // Without motion the change is immediate (1 ms).
    async::FakeClock clock;
    // The clock is declared before the motion that is built on it, so it is also destroyed after
    // it.
    ChatMotion still(clock);
    still.setStill(true);
    // A new id gives this part its own row, so the transitions played under m1 cannot affect it.
    m.messageId = u"m2"_s;
    m.reactions = ReactionMap();
    // The result is dropped on purpose, as this call only records the row without reactions.
    // Without it the next layout would be a first one, which plays nothing, and the check would
    // pass without testing the still mode.
    lay(row(m, &still));
    m.reactions.insert(u"amy"_s, {u"👍"_s});
    const auto at = lay(row(m, &still));
    // This call starts the switch at 5000. Its value is not checked, but without it the call at
    // 5001 would itself be the first frame.
    shown(row(m, &still), *at, 5000);
    EXPECT_EQ(shown(row(m, &still), *at, 5001), at->height);
}

TEST_F(MessageRowPiecesTest, TheTranslationFooterShowsASpinnerThenTheSourceAndTheSwitch) {
    Message m = line(u"m1"_s, u"bob"_s);
    auto r = row(m);
    // The translation is optional on the row, so an empty one is put in place before its status
    // can be set.
    r->translation = MessageTranslation{};
    r->translation->status = TranslationStatus::pending;
    const auto pending = lay(r);
    const auto& p = static_cast<const MessageRowLayout&>(*pending);
    EXPECT_TRUE(p.footerPending);
    EXPECT_EQ(p.footerText, u"Translating…"_s);
    EXPECT_FALSE(p.footer.isEmpty());
    EXPECT_EQ(MessageRowKind::hitKey(p, p.footer.center()), QString()) << "nothing to tap while pending";
    EXPECT_TRUE(kind_.movingAt(PaintedRow{u"place:m1"_s, 2, r}, p, 0)) << "the spinner turns";

    // A fresh row with the same id drops the pending state, while the pending layout above stays
    // valid through its own pointer.
    r = row(m);
    r->translation = MessageTranslation{};
    r->translation->status = TranslationStatus::translated;
    r->translation->text = u"bonjour"_s;
    // The note is passed in as finished text with its separator, and the layout puts the switch
    // after it.
    r->translationFooter = u"Translated from French · "_s;
    const auto done = lay(r);
    const auto& d = static_cast<const MessageRowLayout&>(*done);
    EXPECT_FALSE(d.footerPending);
    EXPECT_EQ(d.footerToggle, u"Show original"_s);
    EXPECT_GT(d.footerToggleBox.left(), d.footer.left()) << "the source note comes first";
    EXPECT_EQ(kind_.hitTest(PaintedRow{u"place:m1"_s, 2, r}, d, d.footerToggleBox.center()),
              MessageRowKind::translationFooter);
    EXPECT_EQ(MessageRowKind::hitKey(d, d.footerToggleBox.center()), u"m1"_s);
    // The point lies 2 px inside the footer's left edge, which falls on the note because the
    // switch was just shown to start further right.
    EXPECT_NE(kind_.hitTest(PaintedRow{u"place:m1"_s, 2, r}, d,
                            QPointF(d.footer.left() + 2, d.footer.center().y())),
              MessageRowKind::translationFooter)
        << "the note takes no taps";

    // The same row object is changed and laid out again. With the note cleared, the switch has to
    // begin exactly at the footer's left edge, with no gap left where the note was.
    r->translation->showingOriginal = true;
    r->translationFooter.clear();
    const auto original = lay(r);
    const auto& o = static_cast<const MessageRowLayout&>(*original);
    EXPECT_EQ(o.footerToggle, u"Show translation"_s);
    EXPECT_EQ(o.footerToggleBox.left(), o.footer.left());
}

TEST_F(MessageRowPiecesTest, TheTypistsAvatarTucksAwayBehindTheCharacters) {
    async::FakeClock clock;
    clock.advance(10'000);
    ChatMotion motion(clock);
    QList<Message> history = {line(u"h1"_s, u"bob"_s)};
    // The first observe makes h1 known as history. Only then can the second observe treat n1 as a
    // line that has just arrived.
    motion.observe(history, u"me"_s);
    // bob is typing as knight, the same character the message below carries, and his typing row
    // goes by the key "user:bob".
    motion.setPeopleTyping({{u"bob"_s, u"Bob"_s}}, {{u"bob"_s, u"knight"_s}}, u"me"_s);
    motion.reportTypingHeight(u"user:bob"_s, 60);
    motion.noteTypingLook(u"user:bob"_s, 1, 0.8);
    Message m = line(u"n1"_s, u"bob"_s);
    m.messageType = MessageType::ic;
    m.characterId = u"knight"_s;
    m.createdAt = m.createdAt.addSecs(60);  // newer than what was on screen
    history.append(m);
    motion.observe(history, u"me"_s);
    // The entrance is checked for presence before it is dereferenced. If it were of another kind,
    // the pixel checks below would be testing the wrong animation.
    ASSERT_TRUE(motion.entranceFor(u"n1"_s));
    ASSERT_EQ(motion.entranceFor(u"n1"_s)->kind, EntranceKind::fromTyping);

    const auto r = row(m, &motion);
    const auto laid = lay(r);
    const auto& l = static_cast<const MessageRowLayout&>(*laid);
    ASSERT_EQ(l.avatarKind, AvatarKind::character);
    // Up and to the left of the character's avatar, where the player's own avatar stands back.
    const QPoint behind = (l.avatar.topLeft() + QPointF(-8, 8)).toPoint();
    const QImage entering = paint(r, l);
    EXPECT_GT(qAlpha(entering.pixel(behind)), 100) << "the typist's avatar shows behind";

    clock.advance(5'000);  // the entrance is over
    // The same layout is painted again, so the difference between the two images comes from the
    // clock alone.
    const QImage settled = paint(r, l);
    EXPECT_EQ(qAlpha(settled.pixel(behind)), 0) << "only the character's avatar is left";
    // This guards against a blank image, which would also satisfy the check for alpha 0 above.
    EXPECT_GT(qAlpha(settled.pixel(l.avatar.center().toPoint())), 200);
}

TEST_F(MessageRowPiecesTest, ALineFromTypingGrowsOutOfTheTypingBubbleAndOpensItsTimeRow) {
    async::FakeClock clock;
    clock.advance(10'000);
    ChatMotion motion(clock);
    QList<Message> history = {line(u"h1"_s, u"bob"_s)};
    motion.observe(history, u"me"_s);
    // The character map is empty, so bob types out of character. That is why icMix is expected to
    // be 0 and why the first frame has the out-of-character colour.
    motion.setPeopleTyping({{u"bob"_s, u"Bob"_s}}, {}, u"me"_s);
    motion.reportTypingHeight(u"user:bob"_s, 60);
    Message m = line(u"n1"_s, u"bob"_s);
    m.messageType = MessageType::ic;  // no character: the bubble is the in-character colour
    m.content =
        u"A reply long enough to make its bubble wider and taller than the typing one, "
        u"running over a second line at this width for sure."_s;
    m.createdAt = m.createdAt.addSecs(60);
    history.append(m);
    motion.observe(history, u"me"_s);
    ASSERT_TRUE(motion.entranceFor(u"n1"_s));
    ASSERT_EQ(motion.entranceFor(u"n1"_s)->kind, EntranceKind::fromTyping);
    ASSERT_EQ(motion.entranceFor(u"n1"_s)->icMix, 0.0);

    const auto r = row(m, &motion);
    r->showTypeLabels = true;
    const auto laid = lay(r);
    const auto& l = static_cast<const MessageRowLayout&>(*laid);
    // These sizes keep the sample points meaningful. With a typing bubble of 62 × 36 the message's
    // bubble is wider than 124 and taller than 46, so a point 8 px in from its far corner lies
    // beyond 116 and 38, outside the typing bubble.
    ASSERT_GT(l.bubble.width(), 2 * BubbleReveal::kTypingWidth);
    ASSERT_GT(l.bubble.height(), BubbleReveal::kTypingHeight + 10);
    QRectF time;
    for (const MessageRowLayout::Piece& p : l.meta)
        if (p.role == MessageRowLayout::Piece::time)
            time = p.box;
    ASSERT_FALSE(time.isEmpty());
    // Adds up the differences of the three channels and ignores alpha. The two bubble colours
    // differ by 10 in green and 10 in blue, 20 in all, so with a limit of 12 neither passes for
    // the other.
    const auto near = [](QRgb a, const QColor& b) {
        return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue()) <
               12;
    };
    // Pixels of the time piece that are not the pill's own colour: the time's text.
    const auto timeInk = [&](const QImage& image) {
        // The reference colour is taken 2 px left of the time's box, from the same image, so the
        // count does not depend on the pill's actual colour. Transparent pixels are left out,
        // which makes a closed row count as 0.
        const QRgb pill = image.pixel(QPointF(time.left() - 2, time.center().y()).toPoint());
        int inked = 0;
        for (int y = int(time.top()); y < int(time.bottom()); ++y)
            for (int x = int(time.left()); x < int(time.right()); ++x)
                inked += image.pixel(x, y) != pill && qAlpha(image.pixel(x, y)) > 0;
        return inked;
    };
    const QPoint farCorner = (l.bubble.bottomRight() - QPointF(8, 8)).toPoint();
    const QPoint inTyping = (l.bubble.topLeft() + QPointF(6, 6)).toPoint();
    // Half of 62 × 36 puts this point at (31, 18) from the bubble's corner, the centre of the
    // typing bubble.
    const QPoint middleDot =
        (l.bubble.topLeft() + QPointF(BubbleReveal::kTypingWidth / 2, BubbleReveal::kTypingHeight / 2))
            .toPoint();

    // Its first frame: the typing bubble (62 × 36, the out-of-character colour, the still dots).
    const QImage start = paint(r, l);
    EXPECT_EQ(qAlpha(start.pixel(farCorner)), 0) << "nothing beyond the typing bubble yet";
    EXPECT_TRUE(near(start.pixel(inTyping), tokens_.colors.bubbleOoc));
    EXPECT_FALSE(near(start.pixel(middleDot), tokens_.colors.bubbleOoc)) << "a dot in the middle";
    EXPECT_EQ(timeInk(start), 0) << "the time row is still closed";

    // Settled: the message's own bubble, its text and the whole time row.
    motion.arm(u"n1"_s);
    clock.advance(5'000);
    // Layout and sample points are the same as for the first frame, so inTyping changing from one
    // bubble colour to the other shows the colour blend finishing.
    const QImage settled = paint(r, l);
    EXPECT_TRUE(near(settled.pixel(farCorner), tokens_.colors.bubbleIc));
    EXPECT_TRUE(near(settled.pixel(inTyping), tokens_.colors.bubbleIc));
    EXPECT_GT(timeInk(settled), 10);

    // Anyone else's line (no entrance from typing) never shows the typing bubble.
    Message other = line(u"n2"_s, u"amy"_s);
    other.messageType = MessageType::ic;
    other.content = m.content;
    const auto plain = row(other, &motion);
    const auto plainLaid = lay(plain);
    const auto& p = static_cast<const MessageRowLayout&>(*plainLaid);
    // This line is painted without moving the clock on. Its far corner must have the in-character
    // colour at once, where bob's line was still empty on its first frame.
    EXPECT_TRUE(near(paint(plain, p).pixel((p.bubble.bottomRight() - QPointF(8, 8)).toPoint()),
                     tokens_.colors.bubbleIc));
}

}  // namespace
}  // namespace zt
