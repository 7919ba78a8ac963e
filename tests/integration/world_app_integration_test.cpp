// The World in the whole application against the stand-in, in a real window: the World tab loads the
// Hot feed (the caller's own chat only when asked for); a request to join with a message goes through
// the join request sheet, marks the card and the pending set, and withdrawing clears both; the owner
// approves a request, the chat list's resync clears the pending mark and after a refresh the card
// offers Open; the owner boosts an own listing through a 402 answered by buying credits, the sheet's
// time left counts down on its clock, and the card then wears the Boosted mark; a listing on a moving
// plate steps the tab's clock, which stands while the window is hidden or minimised.

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <functional>

#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/navigation/app_tab.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/home/main_navigation_screen.h"
#include "features/world/presentation/boost_sheet.h"
#include "features/world/presentation/discover_chat_card.h"
#include "features/world/presentation/join_request_sheet.h"
#include "features/world/presentation/world_card_grid.h"
#include "features/world/presentation/world_screen.h"
#include "features/world/world_services.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/locator/locator.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/discover_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

QJsonObject listed(const QString& id, const QString& title, const QString& owner) {
    return {{"chat_id"_L1, id},
            {"title"_L1, title},
            {"description"_L1, u"A listed chat"_s},
            {"created_by"_L1, owner},
            {"created_at"_L1, 1'700'000'000},
            {"updated_at"_L1, 1'700'000'000},
            {"max_participants"_L1, 6},
            {"participants"_L1, QJsonArray{QJsonObject{{"user_id"_L1, owner},
                                                       {"username"_L1, u"keeper"_s},
                                                       {"role"_L1, u"owner"_s},
                                                       {"is_active"_L1, true}}}},
            {"settings"_L1, QJsonObject{{"discoverable"_L1, true},
                                        {"is_public"_L1, true},
                                        {"language"_L1, u"en"_s},
                                        {"genre"_L1, u"mystery"_s},
                                        {"tagline"_L1, u"Someone keeps lighting the lamp."_s}}}};
}

class WorldAppTest : public zt::testing::WholeAppTest {
protected:
    void SetUp() override {
        WholeAppTest::SetUp();
        answeredFirstRunQuestionsEarlier();
    }

    MainNavigationScreen* startSignedIn() {
        auto& chats = service_.state<fake::ChatsState>().chats;
        chats[u"w_other"_s] = listed(u"w_other"_s, u"The Lighthouse"_s, u"user_keeper"_s);
        chats[u"w_mine"_s] = listed(u"w_mine"_s, u"My Own Tale"_s, user_->sub);
        signInEarlier();
        startApp();
        view().resize(900, 760);
        view().show();
        MainNavigationScreen* main = nullptr;
        EXPECT_TRUE(
            spinUntil([&] { return (main = view().findChild<MainNavigationScreen*>()) != nullptr; }, 10000));
        spinUntil([] { return false; }, 300);
        if (main) {
            main->switchToTab(static_cast<int>(AppTab::world));
        }
        return main;
    }
    WorldFeedTab* hot() {
        for (WorldScreen* screen : view().findChildren<WorldScreen*>()) {
            if (!screen->feedTabs().isEmpty()) {
                return screen->feedTabs().first();
            }
        }
        return nullptr;
    }
    const DiscoverChatCardData* card(const QString& chatId) {
        WorldFeedTab* tab = hot();
        if (!tab || !tab->list()->model()) {
            return nullptr;
        }
        const PaintedListModel& model = *tab->list()->model();
        for (qsizetype i = 0; i < model.size(); ++i) {
            if (model.at(i).kind != WorldCardGrid::kKind) {
                continue;
            }
            for (const auto& cell : dataAs<WorldCardGridData>(model.at(i)).cards) {
                if (cell->chat.chatId == chatId) {
                    return cell.get();
                }
            }
        }
        return nullptr;
    }
    std::optional<DiscoverChat> listing(const QString& chatId) {
        const DiscoverChatCardData* c = card(chatId);
        return c ? std::optional<DiscoverChat>(c->chat) : std::nullopt;
    }
    std::vector<fake::Request> joinPosts() {
        return service_.log().requests(u"POST"_s, fake::base::chat + "/chats/w_other/join-requests"_L1);
    }
    // Asks to join through the sheet, with `message`.
    void askToJoin(const QString& message) {
        hot()->activate(u"w_other"_s, DiscoverChatCard::action);
        JoinRequestSheet* sheet = nullptr;
        ASSERT_TRUE(
            spinUntil([&] { return (sheet = view().findChild<JoinRequestSheet*>()) != nullptr; }, 8000));
        spinUntil([] { return false; }, 300);
        sheet->field()->setPlainText(message);
        sheet->send();
    }
};

TEST_F(WorldAppTest, RequestToJoinAndWithdraw) {
    MainNavigationScreen* main = startSignedIn();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(spinUntil([&] { return card(u"w_other"_s) != nullptr; }, 8000));
    EXPECT_EQ(card(u"w_mine"_s), nullptr) << "the caller's own chat only when asked for";
    EXPECT_EQ(card(u"w_other"_s)->action, CardAction::join);
    EXPECT_EQ(card(u"w_other"_s)->facts, u"1/6 \u00B7 English \u00B7 Mystery"_s);
    QStringList said;
    flash::setAnnouncer([&](QWidget*, const QString& text) { said.append(text); });

    JoinRequestsCubit& pending = locator::locator().get<JoinRequestsCubit>();
    askToJoin(u"  I'd bring a lamplighter.  "_s);
    ASSERT_TRUE(spinUntil(
        [&] { return card(u"w_other"_s) && card(u"w_other"_s)->action == CardAction::cancelRequest; }, 8000));
    EXPECT_TRUE(pending.state().requestedChatIds.contains(u"w_other"_s));
    ASSERT_EQ(joinPosts().size(), 1u);
    EXPECT_EQ(QJsonDocument::fromJson(joinPosts().front().body).object().value("message"_L1).toString(),
              u"I'd bring a lamplighter."_s);
    EXPECT_TRUE(spinUntil([&] { return said.contains(u"Request sent \u2014 the owner will review it"_s); }));
    EXPECT_TRUE(spinUntil([&] { return view().findChild<JoinRequestSheet*>() == nullptr; }, 15000));

    hot()->activate(u"w_other"_s, DiscoverChatCard::action);
    ASSERT_TRUE(spinUntil(
        [&] { return card(u"w_other"_s) && card(u"w_other"_s)->action == CardAction::join; }, 8000));
    EXPECT_FALSE(pending.state().requestedChatIds.contains(u"w_other"_s));
    EXPECT_TRUE(spinUntil([&] { return said.contains(u"Request withdrawn"_s); }));
}

TEST_F(WorldAppTest, AnApprovedRequestClearsThroughTheChatListAndTheCardOffersOpen) {
    MainNavigationScreen* main = startSignedIn();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(spinUntil([&] { return card(u"w_other"_s) != nullptr; }, 8000));
    JoinRequestsCubit& pending = locator::locator().get<JoinRequestsCubit>();
    askToJoin(u"May I?"_s);
    ASSERT_TRUE(spinUntil([&] { return pending.state().requestedChatIds.contains(u"w_other"_s); }, 8000));

    fake::approveJoinRequest(service_, u"w_other"_s, user_->sub);
    ASSERT_TRUE(spinUntil([&] { return !pending.state().requestedChatIds.contains(u"w_other"_s); }, 8000))
        << "the chat list reloads the requests on the participant change and resyncs the pending set";
    hot()->pullToRefresh();
    ASSERT_TRUE(spinUntil(
        [&] { return card(u"w_other"_s) && card(u"w_other"_s)->action == CardAction::open; }, 8000));

    // Open on a wide window: the chat lands in the chats tab's pane, and the user is taken there
    // rather than left on World with the chat out of sight.
    view().resize(1500, 860);
    ChatPaneController& pane = ChatPaneController::instance();
    main->switchToTab(static_cast<int>(AppTab::chats));
    ASSERT_TRUE(spinUntil([&] { return pane.isShowingPane(); }, 8000));
    main->switchToTab(static_cast<int>(AppTab::world));
    ASSERT_TRUE(spinUntil([&] { return card(u"w_other"_s) != nullptr; }, 8000));
    const std::optional<DiscoverChat> other = listing(u"w_other"_s);
    ASSERT_TRUE(other.has_value());
    async::detach(hot()->openChat(*other), u"test"_s);
    ASSERT_TRUE(spinUntil([&] { return pane.currentChatId() == u"w_other"_s; }, 8000));
    EXPECT_EQ(main->currentIndex(), static_cast<int>(AppTab::chats));
}

TEST_F(WorldAppTest, BoostAnOwnListingAfterA402) {
    MainNavigationScreen* main = startSignedIn();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(spinUntil([&] { return card(u"w_other"_s) != nullptr; }, 8000));

    // The chat settings' boost row opens the sheet; here the tab does, with the sheet on its own clock.
    int paywalls = 0;
    BoostSheetServices services = BoostSheetServices::fromLocator();
    ASSERT_NE(services.world, nullptr);
    services.paywall = [&paywalls](QWidget*, qint64) -> QCoro::Task<bool> {
        ++paywalls;
        co_return true;
    };
    // Half a minute ahead of the stand-in, which stamps the boost's end in whole seconds of its own
    // clock: the sheet reads just under 48 hours however long the run takes to get there.
    async::FakeClock clock(QDateTime::currentDateTimeUtc().addSecs(30));
    services.clock = &clock;
    service_.script(u"POST"_s, fake::base::chat + "/chats/w_mine/boost"_L1,
                    {fake::Step::status(402, {{"error"_L1, u"Not enough credits"_s}})});
    async::detach(BoostSheet::show(hot(), u"w_mine"_s, services), u"test"_s);
    BoostSheet* sheet = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (sheet = view().findChild<BoostSheet*>()) && sheet->score(); }, 8000));
    sheet->buy();
    ASSERT_TRUE(spinUntil([&] { return sheet->boosted(); }, 8000));
    EXPECT_EQ(paywalls, 1);
    const auto left = [&] {
        QLabel* active = sheet->findChild<QLabel*>(u"boost-active"_s);
        return active ? active->text() : QString();
    };
    ASSERT_TRUE(spinUntil([&] { return left().startsWith(u"Boosted \u2014 47h 5"_s); }, 15000))
        << left().toStdString();
    const QString before = left();
    clock.advance(2 * 60'000);
    ASSERT_TRUE(spinUntil([&] { return left() != before; }, 15000));
    EXPECT_TRUE(left().startsWith(u"Boosted \u2014 47h 5"_s)) << left().toStdString();
    sheet->closeSheet();

    // The own listing, asked for, now wears the mark.
    DiscoveryFilter own;
    own.includeOwn = true;
    hot()->feed().add(RefreshFeed{own});
    ASSERT_TRUE(spinUntil([&] { return card(u"w_mine"_s) != nullptr; }, 8000));
    EXPECT_TRUE(card(u"w_mine"_s)->boosted);
    EXPECT_EQ(card(u"w_mine"_s)->action, CardAction::yours);
}

// A listing on a moving plate steps the tab's clock, which stands, and the list paints nothing, while
// the window is hidden or minimised.
TEST_F(WorldAppTest, AMovingPlateStandsStillWhileTheWindowIsHiddenOrMinimised) {
    service_.state<fake::DiscoverState>().listings[u"w_other"_s] =
        QJsonObject{{"nameplate"_L1, u"nameplate.aurora"_s}};
    ASSERT_NE(startSignedIn(), nullptr);
    ASSERT_TRUE(spinUntil(
        [&] {
            const std::optional<DiscoverChat> other = listing(u"w_other"_s);
            return other && other->nameplate;
        },
        10000));
    WorldFeedTab* tab = hot();
    CosmeticClockScope* scope = CosmeticClockScope::of(tab->list());
    ASSERT_NE(scope, nullptr);
    ASSERT_TRUE(
        spinUntil([&] { return scope->shared().running && scope->shared().clock().value() > 0.2; }, 10000))
        << "the plate runs the tab's clock";

    struct Case {
        const char* name;
        std::function<void()> away;
    };
    const Case cases[] = {
        {"hidden", [&] { view().hide(); }},
        {"minimised", [&] { view().showMinimized(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.away();
        spinUntil([] { return false; }, 200);
        const double seconds = scope->shared().clock().value();
        const int frames = tab->list()->paintedFrames();
        spinUntil([] { return false; }, 500);
        EXPECT_FALSE(scope->shared().running);
        EXPECT_EQ(scope->shared().clock().value(), seconds) << "the clock stands";
        EXPECT_EQ(tab->list()->paintedFrames(), frames) << "nothing is painted";
        view().showNormal();
        QApplication::setActiveWindow(&view());
        EXPECT_TRUE(spinUntil(
            [&] { return scope->shared().running && scope->shared().clock().value() > seconds; }, 5000))
            << "it goes on once the window is back";
    }
}

}  // namespace
}  // namespace zt
