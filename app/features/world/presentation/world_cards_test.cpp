// The card and its threads line: the action chosen (Yours, Open, ring, Cancel Request, Full, Join) and
// the texts made once per build (filtered title, blank tagline, facts, live and ahead sessions with
// their RSVP button, the boost's highlight and its note), busy cards refusing taps, and the threads line
// loading on its first unfold only, keeping a failure and naming unnamed threads, folding out and in over its
// time.

#include <gtest/gtest.h>

#include "core/widgets/controls_test_support.h"
#include "features/world/presentation/discover_chat_card.h"
#include "features/world/presentation/world_card_grid.h"
#include "features/world/presentation/world_threads_line.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// The plain chat the tests start from: no tagline, boost, session, language or genre is set here,
// so a test sets just the fields it checks. The counts give the "3/10" and the owner name the "by
// mira" expected further down.
DiscoverChat listing() {
    DiscoverChat chat;
    chat.chatId = u"c1"_s;
    chat.title = u"Lantern Inn"_s;
    chat.maxParticipants = 10;
    chat.activeParticipantCount = 3;
    chat.ownerUsername = u"mira"_s;
    return chat;
}

// Most rows set flags that would fit a later action too, so the table pins the order of the
// checks: yours beats busy and a pending request, open beats full and busy, busy beats a request,
// and a request beats full. Swapping two checks in `actionOf` makes a row fail.
TEST(DiscoverChatCardTest, TheActionInItsOrder) {
    const struct {
        const char* what;
        bool own, member, full, busy, requested;
        CardAction action;
    } cases[] = {
        {"own and member", true, true, false, false, false, CardAction::yours},
        {"own and busy", true, false, false, true, true, CardAction::yours},
        {"member of a full chat", false, true, true, false, false, CardAction::open},
        {"member while busy", false, true, false, true, false, CardAction::open},
        {"busy", false, false, true, true, true, CardAction::busy},
        {"full with a request", false, false, true, false, true, CardAction::cancelRequest},
        {"full", false, false, true, false, false, CardAction::full},
        {"anyone", false, false, false, false, false, CardAction::join},
    };
    // The listing keeps its 3 of 10 seats even where `isFull` is set, so the full rows also show
    // that the action goes by the flag and not by the counts.
    for (const auto& c : cases) {
        DiscoverChat chat = listing();
        chat.isOwn = c.own;
        chat.isMember = c.member;
        chat.isFull = c.full;
        EXPECT_EQ(DiscoverChatCard::actionOf(chat, c.busy, c.requested), c.action) << c.what;
    }
}

// Builds card data against English texts and a fixed time, so the tests can compare whole strings
// and exact borders in time.
class CardTextsTest : public ::testing::Test {
protected:
    // Turns sessions and threads on but passes no threads line. The card data is made anew on each
    // call, so a change to `chat` shows only in a card made after it.
    std::shared_ptr<DiscoverChatCardData> make(const DiscoverChat& chat, bool busy = false) {
        DiscoverChatCard::Inputs in;
        in.busy = busy;
        in.now = now_;
        in.sessionsOn = true;
        in.threadsOn = true;
        return DiscoverChatCard::make(chat, in, *texts_, nullptr);
    }
    std::unique_ptr<AppLocalizations> texts_ = lookupAppLocalizations(u"en");
    // Sessions and boosts are set as offsets from this moment, which keeps the results apart from
    // the clock of the machine that runs the tests.
    const QDateTime now_{QDate(2026, 3, 10), QTime(12, 0)};
};

TEST_F(CardTextsTest, FactsTaglineAndBoost) {
    DiscoverChat chat = listing();
    // A tagline of spaces alone counts as none, so the card data holds no value for it rather than
    // a blank one.
    chat.tagline = u"   "_s;
    EXPECT_FALSE(make(chat)->tagline);
    EXPECT_EQ(make(chat)->facts, u"3/10"_s);
    // With language and genre set, the facts run seats, language, genre, joined by middle dots;
    // the code "de" becomes the language's own name and the genre id its label. With neither set,
    // the check above gets the seats alone and no stray dot.
    chat.language = u"de"_s;
    chat.genre = u"sliceoflife"_s;
    chat.tagline = u"Pull up a chair"_s;
    const auto d = make(chat);
    EXPECT_EQ(d->facts, u"3/10 \u00B7 Deutsch \u00B7 Slice of Life"_s);
    EXPECT_EQ(d->tagline, u"Pull up a chair"_s);
    EXPECT_EQ(d->owner, u"by mira"_s);
    EXPECT_FALSE(d->boosted);
    // Pins the border: a boost that ends one second after now still counts, one that ends exactly
    // now is over.
    chat.boostExpiresAt = now_.addSecs(1);
    EXPECT_TRUE(make(chat)->boosted);
    chat.boostExpiresAt = now_;
    EXPECT_FALSE(make(chat)->boosted);
}

TEST_F(CardTextsTest, SessionsLiveAndAhead) {
    DiscoverChat chat = listing();
    // Begun 30 minutes ago, the session is live, and a live session offers no RSVP text, though
    // its count of those going is still shown.
    chat.sessionAt = now_.addSecs(-30 * 60);
    chat.sessionRsvps = 1;
    auto live = make(chat);
    EXPECT_TRUE(live->sessionLive);
    EXPECT_EQ(live->sessionText, u"Happening now \u00B7 1 going"_s);
    EXPECT_FALSE(live->rsvpText);
    // Three hours after its start the session is no longer live and still offers no RSVP. The test
    // leaves open where between 30 minutes and three hours the change falls.
    chat.sessionAt = now_.addSecs(-3 * 3600);
    auto past = make(chat);
    EXPECT_FALSE(past->sessionLive);
    EXPECT_FALSE(past->rsvpText);
    // For a session ahead the text counts the minutes, and a count of zero is left out rather than
    // shown as "0 going".
    chat.sessionAt = now_.addSecs(20 * 60);
    chat.sessionRsvps = 0;
    auto ahead = make(chat);
    EXPECT_EQ(ahead->sessionText, u"Starts in 20 min"_s);
    EXPECT_EQ(ahead->rsvpText, u"I'm in"_s);
    // Once the user is going, the same button text turns from the offer into the answer given, and
    // the four RSVPs join the session text.
    chat.going = true;
    chat.sessionRsvps = 4;
    EXPECT_EQ(make(chat)->rsvpText, u"You're in"_s);
    EXPECT_EQ(make(chat)->sessionText, u"Starts in 20 min \u00B7 4 going"_s);
}

TEST_F(CardTextsTest, ABusyCardTakesNoTapAndNoRsvp) {
    testing::ControlsWindow window;
    async::FakeClock clock;
    DiscoverChatCardKind kind(nullptr, clock);
    DiscoverChat chat = listing();
    // Membership gives the card its open action and the session an hour ahead gives it an RSVP
    // button, so the idle round has both parts to find.
    chat.isMember = true;
    chat.sessionAt = now_.addSecs(3600);
    const ZtTokens tokens = zt(window.home());
    for (const bool busy : {false, true}) {
        const PaintedRow row = DiscoverChatCard::row(make(chat, busy));
        const auto layout = kind.layout(row, RowLayoutContext{900, &tokens, 1});
        // Makes sure the card is tall enough for the point at y 20 and for the sweep below to mean
        // something.
        ASSERT_GT(layout->height, 60);
        // A hit on no part is -1, and a busy card answers that even at its upper middle, where an
        // idle card takes the plain tap.
        EXPECT_EQ(kind.hitTest(row, *layout, QPointF(450, 20)), busy ? -1 : int(DiscoverChatCard::tap));
        EXPECT_EQ(kind.selectable(row), !busy);
        int rsvp = 0;
        int action = 0;
        // Tries points across the card, 4 apart sideways and 2 apart downwards, so the test finds
        // the buttons wherever the layout puts them and needs no coordinates of its own.
        for (double y = 0; y < layout->height; y += 2) {
            for (double x = 0; x < 900; x += 4) {
                const int part = kind.hitTest(row, *layout, QPointF(x, y));
                rsvp += part == DiscoverChatCard::rsvp ? 1 : 0;
                action += part == DiscoverChatCard::action ? 1 : 0;
            }
        }
        // The idle round must find both buttons. This proves that the zero counts of the busy
        // round come from being busy and not from a layout without buttons.
        EXPECT_EQ(rsvp > 0, !busy) << "busy " << busy;
        EXPECT_EQ(action > 0, !busy) << "busy " << busy;
    }
}

TEST_F(CardTextsTest, OnlyTheBoostedMarkCarriesTheOwnersNote) {
    testing::ControlsWindow window;
    async::FakeClock clock;
    DiscoverChatCardKind kind(nullptr, clock);
    const ZtTokens tokens = zt(window.home());
    DiscoverChat chat = listing();
    for (const bool boosted : {false, true}) {
        // An expiry equal to now means no boost, the same border as in the facts test, so the
        // first round has no mark at all.
        chat.boostExpiresAt = boosted ? now_.addSecs(3600) : now_;
        const PaintedRow row = DiscoverChatCard::row(make(chat));
        const auto layout = kind.layout(row, RowLayoutContext{900, &tokens, 1});
        int tipped = 0;
        int untipped = 0;
        for (double y = 0; y < layout->height; y += 2) {
            for (double x = 0; x < 900; x += 4) {
                const QString tip = kind.toolTipAt(row, *layout, QPointF(x, y));
                tipped += tip.isEmpty() ? 0 : 1;
                untipped += tip.isEmpty() ? 1 : 0;
                if (!tip.isEmpty()) {
                    EXPECT_EQ(tip, u"Promoted by the owner"_s);
                }
            }
        }
        // A small mark, not the whole card.
        EXPECT_EQ(tipped > 0, boosted);
        // Points without a tip must outnumber those with one by more than 20 to 1: 100 tipped
        // points would need over 2000 untipped ones. In the round without a boost this asks only
        // for some untipped point.
        EXPECT_GT(untipped, tipped * 20);
    }
}

// Stands in for the loader and counts its calls through `calls`, which must outlive the task. The
// `co_return` makes the whole function a coroutine, so the throw for a missing list is kept in the
// task and comes out where the task is awaited, not at the call.
QCoro::Task<QList<ThreadSummary>> answerWith(int* calls, std::optional<QList<ThreadSummary>> threads) {
    ++*calls;
    if (!threads) {
        throw std::runtime_error("Failed to load threads");
    }
    co_return *threads;
}

TEST(WorldThreadsLineTest, LoadsOnTheFirstUnfoldOnly) {
    std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(u"en");
    int calls = 0;
    // The three threads cover the cases of a row: no name, which falls back to the position; the
    // user's own with a chat to open; and the user's own without a chat id.
    ThreadSummary unnamed;
    unnamed.position = 2;
    unnamed.active = 1;
    unnamed.seats = 4;
    ThreadSummary mine;
    mine.position = 1;
    mine.name = u"Night Shift"_s;
    mine.mine = true;
    mine.chatId = u"t1"_s;
    ThreadSummary mineWithoutChat = mine;
    mineWithoutChat.chatId.reset();
    // The line is told of 7 threads while the loader answers with 3, so the header checked next
    // can only come from the count given up front.
    WorldThreadsLine line(u"c1"_s, 7, [&](QString) {
        return answerWith(&calls, QList{mine, unnamed, mineWithoutChat});
    });
    EXPECT_EQ(line.snapshot(*texts).header, u"7 threads"_s);
    // Out, in and out again: the second unfold must not start another load, and the line ends
    // unfolded.
    line.toggle();
    line.toggle();
    line.toggle();
    ASSERT_TRUE(testing::spinUntil([&] { return line.load() == WorldThreadsLine::Load::done; }));
    EXPECT_EQ(calls, 1);
    const WorldThreadsLine::Snapshot s = line.snapshot(*texts);
    ASSERT_EQ(s.rows.size(), 3);
    // `mine` sets no seats and no active count, hence "0/0". The rows keep the order of the
    // answer, so index 0 is this thread.
    EXPECT_EQ(s.rows[0].subtitle, u"0/0 \u00B7 You're in it"_s);
    EXPECT_EQ(s.rows[0].openChatId, u"t1"_s);
    EXPECT_EQ(s.rows[1].name, u"Thread 2"_s);
    // The unnamed thread is not the user's and the last one has no chat id, so neither row has a
    // chat to open.
    EXPECT_FALSE(s.rows[1].openChatId);
    EXPECT_FALSE(s.rows[2].openChatId);
    // One thread takes the singular form. The line is not unfolded here, so it gets by with an
    // empty loader.
    EXPECT_EQ(WorldThreadsLine(u"x"_s, 1, {}).snapshot(*texts).header, u"1 thread"_s);
}

TEST(WorldThreadsLineTest, AFailureStaysAndNoThreadsSaysZero) {
    std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(u"en");
    int calls = 0;
    // Passing no list makes `answerWith` throw, which the line must turn into its failed state.
    WorldThreadsLine failing(u"c1"_s, 2, [&](QString) { return answerWith(&calls, std::nullopt); });
    failing.toggle();
    ASSERT_TRUE(testing::spinUntil([&] { return failing.load() == WorldThreadsLine::Load::failed; }));
    // Folding in and out again after the failure must not try again: the count stays at one and
    // the message stays too.
    failing.toggle();
    failing.toggle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(failing.snapshot(*texts).message, u"Something went wrong. Please try again."_s);
    // Told of 3 threads but answered with none, the line goes by the answer and says zero.
    WorldThreadsLine empty(u"c2"_s, 3, [&](QString) { return answerWith(&calls, QList<ThreadSummary>{}); });
    empty.toggle();
    ASSERT_TRUE(testing::spinUntil([&] { return empty.load() == WorldThreadsLine::Load::done; }));
    EXPECT_EQ(empty.snapshot(*texts).message, u"0 threads"_s);
}

// Unfolding and folding in again: the line and its card grow and shrink over the fold's 220 ms from
// the height before the toggle to the settled one, and stop moving once it is over.
// Side by side in a grid row the cards are equal cells of equal height: a card without a tagline
// reaches down as far as its neighbour that has one.
TEST_F(CardTextsTest, CardsOfAGridRowShareTheTallestHeight) {
    testing::ControlsWindow window;
    async::FakeClock clock;
    // The grid shares this card kind, so the test can lay out single cards with the same kind and
    // compare them with the cells.
    auto cards = std::make_shared<DiscoverChatCardKind>(nullptr, clock);
    WorldCardGridKind grid(cards);
    const ZtTokens tokens = zt(window.home());
    DiscoverChat plain = listing();
    DiscoverChat told = listing();
    told.chatId = u"c2"_s;
    told.tagline = u"Pull up a chair by the fire, the night is long and the stories are longer still"_s;
    const PaintedRow row = WorldCardGrid::row(u"world-grid-0"_s, {make(plain), make(told), make(plain)}, 3);
    const auto layout = grid.layout(row, RowLayoutContext{1200, &tokens, 1});
    const QList<QRectF> frames = WorldCardGridKind::cardFrames(*layout);
    ASSERT_EQ(frames.size(), 3);
    // The height a plain card takes by itself at 400, a third of the row's 1200, as the measure
    // for what the grid adds to it.
    const double alone = DiscoverChatCardKind::frameOf(*cards->layout(DiscoverChatCard::row(make(plain)),
                                                                      RowLayoutContext{400, &tokens, 1}))
                             .height();
    // Without this check the equal heights below would prove nothing, since three cards of the
    // same natural height pass them anyway.
    EXPECT_GT(frames[1].height(), alone) << "the tagline makes the middle card taller";
    for (const QRectF& frame : frames) {
        EXPECT_DOUBLE_EQ(frame.top(), frames[1].top());
        EXPECT_DOUBLE_EQ(frame.height(), frames[1].height());
    }
    // The row is exactly as tall as its tallest card laid out alone, so the grid adds no height of
    // its own.
    EXPECT_DOUBLE_EQ(
        layout->height,
        cards->layout(DiscoverChatCard::row(make(told)), RowLayoutContext{400, &tokens, 1})->height);
}

TEST_F(CardTextsTest, TheThreadsLineFoldsOutAndInOverItsTime) {
    testing::ControlsWindow window;
    async::FakeClock clock;
    DiscoverChatCardKind kind(nullptr, clock);
    const ZtTokens tokens = zt(window.home());
    int calls = 0;
    WorldThreadsLine line(u"c1"_s, 2, [&](QString) {
        return answerWith(&calls, QList<ThreadSummary>{ThreadSummary{}, ThreadSummary{}});
    });
    DiscoverChat chat = listing();
    chat.threadCount = 2;
    // Makes the row from the line's present state on each call. A row made before a toggle would
    // not do for checking what comes after it.
    const auto cardOf = [&] {
        DiscoverChatCard::Inputs in;
        in.now = now_;
        in.threadsOn = true;
        in.threads = &line;
        return DiscoverChatCard::row(DiscoverChatCard::make(chat, in, *texts_, nullptr));
    };
    // A layout reports the height the card settles at, also in the middle of a fold; the height
    // shown at a given moment comes from `shownHeight`.
    const auto settledHeight = [&] {
        const PaintedRow row = cardOf();
        return kind.layout(row, RowLayoutContext{600, &tokens, 1})->height;
    };
    const double folded = settledHeight();
    // Checks one fold that began at `at`. For a start at 1000 and a fold of 220 ms it is at the
    // old height at 1000, strictly between both at 1110, still moving at 1219, and settled and
    // still at 1220.
    const auto check = [&](qint64 at, double from, double to) {
        const PaintedRow row = cardOf();
        const auto layout = kind.layout(row, RowLayoutContext{600, &tokens, 1});
        EXPECT_DOUBLE_EQ(layout->height, to);
        EXPECT_DOUBLE_EQ(kind.shownHeight(row, *layout, at), from);
        const double middle = kind.shownHeight(row, *layout, at + WorldThreadsLine::kFoldMs / 2);
        EXPECT_GT(middle, std::min(from, to));
        EXPECT_LT(middle, std::max(from, to));
        EXPECT_TRUE(kind.movingAt(row, *layout, at + WorldThreadsLine::kFoldMs - 1));
        EXPECT_DOUBLE_EQ(kind.shownHeight(row, *layout, at + WorldThreadsLine::kFoldMs), to);
        EXPECT_FALSE(kind.movingAt(row, *layout, at + WorldThreadsLine::kFoldMs));
    };
    line.toggle(1000);
    // The rows must have arrived before the open height is measured, as their number decides it.
    ASSERT_TRUE(testing::spinUntil([&] { return line.load() == WorldThreadsLine::Load::done; }));
    const double open = settledHeight();
    // Unfolding adds the two rows and nothing else to the card.
    ASSERT_DOUBLE_EQ(open - folded, 2 * WorldThreadsLine::kRowHeight);
    check(1000, folded, open);
    // Starts long after the first fold ended at 1220, so folding in begins from the full open
    // height.
    line.toggle(5000);
    check(5000, open, folded);
    // A toggle without a time changes at once.
    line.toggle();
    const PaintedRow row = cardOf();
    const auto layout = kind.layout(row, RowLayoutContext{600, &tokens, 1});
    EXPECT_DOUBLE_EQ(kind.shownHeight(row, *layout, 0), open);
    EXPECT_FALSE(WorldThreadsLine::moving(line.snapshot(*texts_), 0));
}

// The fold eases out (a cubic): a quarter of the way into its time it has covered most of the
// height; and while the platform asks for no animations a toggle changes the line at once.
TEST_F(CardTextsTest, TheThreadsLineEasesOutAndFollowsTheNoAnimationsSetting) {
    int calls = 0;
    WorldThreadsLine line(u"c1"_s, 2, [&](QString) {
        return answerWith(&calls, QList<ThreadSummary>{ThreadSummary{}, ThreadSummary{}});
    });
    // Unfolds once without a time just to load the rows, so that the timed unfold below starts
    // folded with its rows already there.
    line.toggle();
    ASSERT_TRUE(testing::spinUntil([&] { return line.load() == WorldThreadsLine::Load::done; }));
    line.toggle();  // folded again, at once
    const double width = 400;
    const double folded = WorldThreadsLine::height(line.snapshot(*texts_), width);
    line.toggle(1000);
    const double open = WorldThreadsLine::height(line.snapshot(*texts_), width);
    ASSERT_GT(open, folded);
    const double quarter =
        WorldThreadsLine::shownHeight(line.snapshot(*texts_), width, 1000 + WorldThreadsLine::kFoldMs / 4);
    // The share covered after a quarter of the time is 1 - 0.75^3, about 0.578; an even movement
    // would have covered 0.25, far outside the tolerance.
    const double eased = 1 - 0.75 * 0.75 * 0.75;
    EXPECT_NEAR((quarter - folded) / (open - folded), eased, 0.02);

    // From here to `clear` the checks must not leave the test early, as an ASSERT would: the
    // setting is reached through the class and not through this line, so a forced value would
    // carry over to other lines in the same run.
    WorldThreadsLine::motion().force(true);
    line.toggle(2000);
    EXPECT_DOUBLE_EQ(WorldThreadsLine::shownHeight(line.snapshot(*texts_), width, 2000), folded);
    EXPECT_FALSE(WorldThreadsLine::moving(line.snapshot(*texts_), 2000));
    WorldThreadsLine::motion().clear();
}

}  // namespace
}  // namespace zt
