// The World tab on the stand-in with a fake clock: a tab shown again refreshes after 60 s and not
// before, Random never by itself, a filter change reloads the tab shown and marks the others, three
// letters typed within 400 ms set the query once, a tall window pages until it scrolls, a failing
// page does not make the tab ask again and again, one action at a time, the columns by width, the
// tabs following the sessions switch, and the tab bar centred on wide windows.

#include "features/world/presentation/world_feed_tab.h"

#include <gtest/gtest.h>

#include <QStackedWidget>
#include <QTabBar>

#include "core/layout/window_class.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/painted_list.h"
#include "features/chat/domain/feature_switches.h"
#include "features/world/presentation/discovery_filter.h"
#include "features/world/presentation/world_screen.h"
#include "features/world/world_services.h"
#include "libs/async/fake_clock.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

// Builds the JSON of one listed chat. A larger `minutes` makes an older chat: 0 gives the time
// 100000 and 2 gives 99880, for creation and update alike.
QJsonObject listedChat(const QString& id, int minutes) {
    return {
        {"chat_id"_L1, id},
        {"title"_L1, QString(u"Chat "_s + id)},
        {"created_by"_L1, u"user_x"_s},
        {"created_at"_L1, 100000 - minutes * 60},
        {"updated_at"_L1, 100000 - minutes * 60},
        {"max_participants"_L1, 5},
        {"participants"_L1, QJsonArray{QJsonObject{{"user_id"_L1, u"user_x"_s}, {"username"_L1, u"xena"_s}}}},
        {"settings"_L1, QJsonObject{{"discoverable"_L1, true}, {"is_public"_L1, true}}}};
}

// Runs real tabs and services against the stub service. Member order matters, as members are
// destroyed in reverse: the tabs are children of window_.home() and hold a reference to filters_
// and a pointer to clock_, so window_ is declared after both and goes first. In the same way
// world_ uses http_, and http_ uses tokens_.
class WorldFeedTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stub has to run before its address is asked for below. A failure here ends SetUp(),
        // and the test body is then skipped.
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        http_ = std::make_unique<HttpService>(tokens_);
        world_ = std::make_unique<WorldService>(*http_, stub_.url(fake::base::chat).toString());
        joins_ = std::make_unique<JoinRequestsCubit>(*world_);
        // Seventy chats are more than one page, so the paging tests have something to fetch. The
        // number is padded to two digits, so 7 becomes w07, and each id is unique.
        for (int i = 0; i < 70; ++i) {
            const QString id = u"w%1"_s.arg(i, 2, 10, QLatin1Char('0'));
            stub_.state<fake::ChatsState>().chats[id] = listedChat(id, i);
        }
        clock_.setNow(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
        filters_ =
            std::make_unique<DiscoveryFilterCubit>([] { return false; }, nullptr, nullptr, std::nullopt);
        // The switch is shared by the whole process, so it is put back before and after each test.
        // Otherwise a test that turns it on would give later ones a fourth tab.
        SessionsSwitch::on().setValue(false);
    }
    void TearDown() override { SessionsSwitch::on().setValue(false); }

    // Lends the fixture's own objects to a tab, which must not outlive them. The callbacks for
    // opening chats and threads stay empty, so tests must not take those paths.
    WorldFeedServices services() {
        WorldFeedServices s;
        s.world = world_.get();
        s.actions.world = world_.get();
        s.actions.joinRequests = joins_.get();
        // Stands in for the join sheet: it counts the call and answers false, as if the reader had
        // sent nothing.
        s.actions.showJoinSheet = [this](QWidget*, DiscoverChat,
                                         JoinRequestSheet::OnSend) -> QCoro::Task<bool> {
            ++joinSheets_;
            co_return false;
        };
        s.currentUserId = [] { return std::optional<QString>(u"me"_s); };
        s.clock = &clock_;
        return s;
    }
    // Making the tab already asks for its first page, so a test that scripts the stub's answers
    // has to do it before calling this.
    WorldFeedTab* tab(DiscoverSort sort, int index = 0) {
        auto* t = new WorldFeedTab(sort, index, *filters_, services(), window_.home());
        window_.add(t);
        return t;
    }
    // Counts the feed requests of all tabs together, failed ones too. A request counts once the
    // stub has logged it, which is why tests spin for a rise instead of reading the count at once.
    int feedRequests() {
        int n = 0;
        for (const auto& r : stub_.log().requests()) {
            if (r.method == "GET"_L1 && r.path == fake::base::chat + "/chats/discover"_L1) {
                ++n;
            }
        }
        return n;
    }
    // An error also ends the wait. The status of an earlier load satisfies it too, so a test that
    // has just caused a refresh should let it start first.
    bool loaded(WorldFeedTab* t) {
        return testing::spinUntil([&] {
            const auto status = t->feed().state().status;
            return status == WorldFeedStatus::loaded || status == WorldFeedStatus::error;
        });
    }
    // Moves only the fake clock, which decides staleness and the search delay. Network replies
    // still need the event loop to run.
    void advance(qint64 ms) { clock_.advance(ms); }

    fake::FakeService stub_;
    testing::FakeIdTokenSource tokens_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<WorldService> world_;
    std::unique_ptr<JoinRequestsCubit> joins_;
    async::FakeClock clock_;
    std::unique_ptr<DiscoveryFilterCubit> filters_;
    testing::ControlsWindow window_;
    int joinSheets_ = 0;
};

TEST_F(WorldFeedTabTest, ShownAgainRefreshesAfterAMinuteButRandomNever) {
    for (const DiscoverSort sort : {DiscoverSort::hot, DiscoverSort::random}) {
        WorldFeedTab* t = tab(sort);
        ASSERT_TRUE(loaded(t));
        // Counted anew for each sort, since the log keeps the requests of the tab before.
        const int first = feedRequests();
        t->setShowing(true);
        t->setShowing(false);
        advance(59'000);
        t->setShowing(true);
        testing::settleFor(50);
        EXPECT_EQ(feedRequests(), first) << wireName(sort).toStdString() << ": 59 s is still fresh";
        t->setShowing(false);
        // Together with the 59'000 ms above this makes exactly 60'000, equal to kStaleMs, so the
        // limit itself already counts as stale.
        advance(1'000);
        t->setShowing(true);
        testing::settleFor(100);
        ASSERT_TRUE(loaded(t));
        EXPECT_EQ(feedRequests(), first + (sort == DiscoverSort::random ? 0 : 1))
            << wireName(sort).toStdString();
        EXPECT_FALSE(t->feed().state().items.isEmpty()) << "the list stays on screen";
        // Removed before the next round, so that the hot tab cannot add requests to the count for
        // Random.
        delete t;
    }
}

TEST_F(WorldFeedTabTest, AFilterChangeReloadsTheShownTabAndMarksTheOthers) {
    WorldFeedTab* hot = tab(DiscoverSort::hot, 0);
    WorldFeedTab* recent = tab(DiscoverSort::recent, 1);
    ASSERT_TRUE(loaded(hot));
    ASSERT_TRUE(loaded(recent));
    hot->setShowing(true);
    const int before = feedRequests();
    // Both tabs follow the same filter cubit. Just one new request shows that the hidden tab did
    // not ask.
    filters_->setQuery(u"Chat w1"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return feedRequests() == before + 1; }));
    EXPECT_EQ(stub_.log().requests().back().query.queryItemValue(u"sort"_s), u"hot"_s);
    EXPECT_FALSE(hot->reloadPending());
    EXPECT_TRUE(recent->reloadPending());
    ASSERT_TRUE(loaded(hot));
    hot->setShowing(false);
    recent->setShowing(true);
    // The mark is cleared within setShowing() itself, before any reply arrives.
    EXPECT_FALSE(recent->reloadPending());
    // Read straight after the call, so either sign of a reload under way is accepted: an emptied
    // list or the loading status.
    EXPECT_TRUE(recent->feed().state().items.isEmpty() ||
                recent->feed().state().status == WorldFeedStatus::loading)
        << "a pending reload clears the list";
    ASSERT_TRUE(testing::spinUntil([&] { return feedRequests() == before + 2; }));
    EXPECT_EQ(stub_.log().requests().back().query.queryItemValue(u"sort"_s), u"recent"_s);
}

TEST_F(WorldFeedTabTest, ATallWindowPagesUntilItScrolls) {
    // The window is made taller than the 4000 px tab, so that one page of cards cannot fill it.
    window_.window()->resize(420, 4200);
    WorldFeedTab* t = tab(DiscoverSort::hot);
    t->setFixedSize(420, 4000);
    testing::settleFor(50);
    // Running out of pages also ends the wait. In that case the check of maxOffset() below fails
    // with a clear result instead of a timeout.
    ASSERT_TRUE(testing::spinUntil([&] {
        const auto& s = t->feed().state();
        return s.status == WorldFeedStatus::loaded && (t->list()->maxOffset() > 0 || !s.hasMore);
    }));
    testing::settleFor(100);
    EXPECT_GT(t->feed().state().items.size(), WorldService::kPageSize);
    EXPECT_GT(t->list()->maxOffset(), 0);
    const int settled = feedRequests();
    testing::settleFor(200);
    EXPECT_EQ(feedRequests(), settled) << "no page once the list scrolls";
}

TEST_F(WorldFeedTabTest, AFailingPageIsNotAskedForAgainAndAgain) {
    window_.window()->resize(420, 4200);
    const QString path = fake::base::chat + "/chats/discover"_L1;
    // The first page is served and the second answered with 500. The script is set before the tab
    // exists, because the constructor sends the first request.
    stub_.script(u"GET"_s, path, {Step::pass(), Step::status(500)});
    WorldFeedTab* t = tab(DiscoverSort::hot);
    t->setFixedSize(420, 4000);
    ASSERT_TRUE(testing::spinUntil([&] { return feedRequests() >= 2; }));
    // Leaves time for a repeated request to show up, if the tab were to send one.
    testing::settleFor(300);
    EXPECT_EQ(feedRequests(), 2) << "the failed page waits for the reader";
    EXPECT_EQ(t->feed().state().items.size(), WorldService::kPageSize);
    // The size has to differ, 440 instead of 420, as Qt sends no resize event for an unchanged
    // size.
    t->setFixedSize(440, 4000);
    // At least three, not exactly three: once a page succeeds, the tab may go on to fill the
    // window.
    ASSERT_TRUE(testing::spinUntil([&] { return feedRequests() >= 3; })) << "a resize tries again";
}

TEST_F(WorldFeedTabTest, JoinDoesNothingWhileAnotherCardsRsvpRuns) {
    WorldFeedTab* t = tab(DiscoverSort::hot);
    ASSERT_TRUE(loaded(t));
    const QList<DiscoverChat> items = t->feed().state().items;
    ASSERT_GE(items.size(), 2);
    // Holds the reply back, so the first card stays busy until release().
    stub_.script(u"PUT"_s, fake::base::chat + "/chats/<id>/session/rsvp"_L1, {Step::hang()});
    auto rsvp = testing::start(t->toggleRsvp(items[0]));
    // Busy is set before the coroutine first waits, so it can be checked without spinning.
    EXPECT_EQ(t->busyChatId(), items[0].chatId);
    EXPECT_FALSE(testing::await(t->requestToJoin(items[1])));
    EXPECT_EQ(joinSheets_, 0);
    // The request must have reached the stub before release(), or there would be no held reply to
    // let go.
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount() == 1; }));
    stub_.release();
    ASSERT_TRUE(testing::spinUntil([&] { return rsvp->done; }));
    EXPECT_FALSE(t->busyChatId());
    EXPECT_FALSE(testing::await(t->requestToJoin(items[1])));
    EXPECT_EQ(joinSheets_, 1) << "free again: the sheet opens";
}

TEST_F(WorldFeedTabTest, ColumnsFollowTheWidth) {
    // With columns at least 400 px wide, 500 holds one and 900 two. 1600 would hold four but stops
    // at kMaxColumns, and 399 holds none in full but still gets one.
    const struct {
        int width;
        int columns;
    } cases[] = {{500, 1}, {900, 2}, {1600, 3}, {399, 1}};
    WorldFeedTab* t = tab(DiscoverSort::hot);
    ASSERT_TRUE(loaded(t));
    for (const auto& c : cases) {
        window_.window()->resize(c.width, 800);
        ASSERT_TRUE(testing::spinUntil([&] { return t->columns() == c.columns; })) << c.width;
    }
}

TEST_F(WorldFeedTabTest, SearchSetsTheQueryOnceAfterTheLastLetter) {
    WorldScreenServices services;
    services.feed = this->services();
    // A local object with a parent: it is destroyed at the end of the test, before the window, and
    // so takes itself off the parent's list of children.
    WorldScreen screen(true, u"me"_s, services, window_.home());
    int queries = 0;
    screen.filters().listen(&screen, [&](const DiscoveryFilter&) { ++queries; });
    screen.searchChanged(u"a"_s);
    advance(150);
    screen.searchChanged(u"ab"_s);
    advance(150);
    screen.searchChanged(u"abc"_s);
    // The last letter came at 300 ms, so this is 699 ms, one short of 300 + 400. Had the letters
    // not restarted the wait, the first would have set the query at 400 ms.
    advance(399);
    EXPECT_EQ(queries, 0);
    advance(1);
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(screen.filters().state().query, u"abc"_s);
}

TEST_F(WorldFeedTabTest, TabsFollowTheSessionsSwitch) {
    EXPECT_EQ(WorldScreen::tabs(false),
              (QList<DiscoverSort>{DiscoverSort::hot, DiscoverSort::recent, DiscoverSort::random}));
    WorldScreenServices services;
    services.feed = this->services();
    WorldScreen screen(true, u"me"_s, services, window_.home());
    EXPECT_EQ(screen.tabBar()->count(), 3);
    // The open screen follows the switch at once. The new tab goes in at position 1, while the tab
    // at 0 stays the current one.
    SessionsSwitch::on().setValue(true);
    ASSERT_EQ(screen.tabBar()->count(), 4);
    EXPECT_EQ(screen.feedTabs()[1]->sort(), DiscoverSort::upcoming);
    EXPECT_TRUE(screen.feedTabs()[0]->showing());
    EXPECT_FALSE(screen.feedTabs()[1]->showing());
    // With the World no longer selected, even its current tab counts as not showing.
    screen.setTabSelected(false);
    EXPECT_FALSE(screen.feedTabs()[0]->showing());
}

TEST_F(WorldFeedTabTest, TheTabBarIsCentredOnWideWindowsAndSpreadOverTheWidthOnNarrowOnes) {
    WorldScreenServices services;
    services.feed = this->services();
    auto* screen = new WorldScreen(true, u"me"_s, services, window_.home());
    window_.add(screen);
    QList<bool> seen;
    for (const int width : {900, 480}) {
        window_.window()->resize(width, 700);
        testing::settleFor(50);
        const QRect bar = screen->tabBar()->geometry();
        const QWidget* row = screen->tabBar()->parentWidget();
        // Takes the layout from the screen's own width, not the window's, so each width is checked
        // against the rule that applies to it.
        const bool wide = isWideLayoutFor(screen->width());
        seen.append(wide);
        if (wide) {
            EXPECT_LT(bar.width(), row->width() / 2) << "the tabs keep their own widths";
            EXPECT_NEAR(bar.center().x(), row->rect().center().x(), 2) << "and stand in the middle";
        } else {
            EXPECT_GE(bar.width(), row->width() - 1) << "the tabs share the whole width";
        }
    }
    // Makes sure that both branches ran; without it, two widths of the same class would pass with
    // half the checks skipped.
    EXPECT_EQ(seen, (QList<bool>{true, false})) << "one wide and one narrow window";
}

}  // namespace
}  // namespace zt
