// The credits pages against the stand-in in a window: the purchase screen (packs with their number,
// chip and ribbon, card payment unavailable, offline, a card checkout that is paid in the browser and
// updates the balance, a waiting dialog that a page covers and that still polls and shows the paid
// outcome, a paid answer whose purchase cannot be read, a refused launcher), the history (kinds,
// amounts, shortened descriptions, paging that keeps its list and token on failures) and the paywall
// (a dismissal and a purchase that falls short answer false or keep it open; one that reaches the
// cost answers true, also when a page covered the paywall meanwhile).

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include "core/content/content_assets.h"
#include "core/services/ad_reward_service.h"
#include "core/services/connectivity_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/theme/theme_catalog.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/controls_test_support.h"
#include "features/profile/presentation/checkout_waiting_dialog.h"
#include "features/profile/presentation/purchase_credits_screen.h"
#include "features/profile/presentation/purchase_history_screen.h"
#include "features/rewards/rewards_service.h"
#include "features/shop/presentation/insufficient_credits_dialog.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/credits_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/rewards_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

class CreditsScreensTest : public ::testing::Test {
protected:
    // The server has to be running before its address is handed to the credits service. A fatal
    // assertion here ends the set-up and keeps the test body from running, so the cases can use
    // the services without checking them again.
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        http_ = std::make_unique<HttpService>(tokens_);
        credits_ =
            std::make_unique<CreditsService>(*http_, *prefs_, stub_.url(fake::base::credits).toString());
        auto source = std::make_unique<testing::FakeReachabilitySource>();
        // The raw pointer is taken before the move hands the source over. It is borrowed from then
        // on, and lets a case change the reported connection while the connectivity service holds
        // the source.
        reach_ = source.get();
        connectivity_ = std::make_unique<ConnectivityService>(std::move(source));
        testing::await(connectivity_->initialize());
    }

    // Builds a fresh bundle for each page. The store service stays null, so purchases go through
    // the card checkout. The clock pointer is copied here, which means a case with its own clock
    // must set clock_ before the page is created.
    CreditsScreenServices services() {
        CreditsScreenServices s;
        s.credits = credits_.get();
        s.connectivity = connectivity_.get();
        s.clock = clock_;
        // Takes the place of the external browser: it records the address and gives the answer the
        // case chose. Both flags are read at launch, so a case may still change them after the
        // page has opened.
        s.launcher = [this](QUrl url) -> QCoro::Task<bool> {
            opened_.append(url);
            // The payment is awaited before the launcher answers, so the server has already
            // handled it when the page learns that the browser opened.
            if (payInBrowser_) {
                // The user presses Pay on the page.
                co_await http_->post(url.toString() + u"/pay"_s);
            }
            co_return launcherAnswer_;
        };
        return s;
    }
    // Pushes the page and waits until its first load has ended, which also holds for an offline
    // page. The check is an EXPECT because a fatal assertion cannot be used in a function that
    // returns a value; after a timeout the screen is still returned.
    PurchaseCreditsScreen* openPurchase() {
        window_.navigator()->push(std::make_unique<ShownAtOncePageRoute>(
            RouteSettings{u"purchase_credits"_s, {}},
            [this] { return new PurchaseCreditsScreen(services(), window_.home()); }));
        auto* screen = qobject_cast<PurchaseCreditsScreen*>(window_.navigator()->top()->content());
        EXPECT_TRUE(testing::spinUntil([&] { return !screen->loading(); }));
        return screen;
    }
    // Searches the cards the screen holds at this moment, so call it again after a reload instead
    // of keeping the pointer. It returns null for an id that is not on the page, and the callers
    // use the result unchecked.
    PackCard* card(PurchaseCreditsScreen* screen, const QString& id) {
        for (PackCard* c : screen->packCards()) {
            if (c->product().productId == id) {
                return c;
            }
        }
        return nullptr;
    }
    QWidget* top() { return window_.topContent(); }
    fake::CreditsState& state() { return stub_.state<fake::CreditsState>(); }

    fake::FakeService stub_;
    QTemporaryDir dir_;
    testing::FakeIdTokenSource tokens_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<CreditsService> credits_;
    testing::FakeReachabilitySource* reach_ = nullptr;
    std::unique_ptr<ConnectivityService> connectivity_;
    // Declared after the services because members are destroyed in reverse order: the window and
    // the pages in it go first, while the raw service pointers those pages were given still point
    // at live objects.
    testing::ControlsWindow window_;
    QList<QUrl> opened_;
    bool launcherAnswer_ = true;
    bool payInBrowser_ = false;
    async::Clock* clock_ = nullptr;  // the default clock unless a case sets one
};

TEST_F(CreditsScreensTest, PacksShowTheirNumberChipAndTheFirstPurchaseRibbon) {
    PurchaseCreditsScreen* screen = openPurchase();
    ASSERT_TRUE(screen->cardAvailable());
    ASSERT_EQ(screen->packCards().size(), 5);
    PackCard* first = card(screen, u"credits_100"_s);
    EXPECT_EQ(first->creditsText(), u"100"_s);  // the base: the bonus is shown apart
    // The first-purchase bonus equals the base, so this pack brings 100 + 100 = 200 credits. The
    // success dialog in the paid case shows that sum, while the card shows the two parts.
    EXPECT_EQ(first->chipText(), u"🎉 DOUBLE! +100 bonus"_s);
    EXPECT_TRUE(first->showsRibbon());
    EXPECT_EQ(card(screen, u"credits_300"_s)->chipText(), u"🎁 +30 bonus"_s);
    EXPECT_FALSE(card(screen, u"credits_300"_s)->showsRibbon());
    {
        // The bonus is a chip: a rounded patch of the warning colour behind its text.
        auto* chip = first->findChild<QLabel*>(u"credits-pack-chip"_s);
        ASSERT_NE(chip, nullptr);
        const QString said = chip->text();
        // With the text left in, a letter could cover the middle pixel and make the check pass
        // without any patch behind it.
        chip->setText(QString());  // the patch alone
        QImage picture(chip->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory, so it is cleared first; otherwise the alpha
        // values read below would mean nothing.
        picture.fill(Qt::transparent);
        // The empty flags matter: by default render() also paints the window background, which
        // would fill the corners and hide whether the ends are rounded.
        chip->render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
        chip->setText(said);
        EXPECT_GT(picture.pixelColor(chip->width() / 2, chip->height() / 2).alpha(), 0)
            << "a filled patch, not bare text";
        EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0) << "rounded ends";
    }
    EXPECT_EQ(first->findChild<QPushButton*>(u"credits-pack-buy"_s)->text(), u"$0.99"_s);
    EXPECT_TRUE(screen->findChild<QWidget*>(u"credits-buy-on-phone"_s) == nullptr);

    // The helper is static, so a product built by hand is enough and no page is needed.
    const CreditProduct plain{u"credits_9"_s, 9, 0, 9, false, u"1.00"_s};
    EXPECT_EQ(PurchaseCreditsScreen::shownCredits(plain), 9);
}

TEST_F(CreditsScreensTest, WithoutCardPaymentThePacksGiveWayToThePhoneNote) {
    // Set before the page opens, as the page learns during its load whether cards are accepted.
    state().cardAvailable = false;
    PurchaseCreditsScreen* screen = openPurchase();
    EXPECT_EQ(screen->products()->size(), 5);  // loaded, not shown
    EXPECT_TRUE(screen->packCards().isEmpty());
    EXPECT_TRUE(screen->findChild<QWidget*>(u"credits-buy-on-phone"_s) != nullptr);
}

TEST_F(CreditsScreensTest, OfflineSendsNothing) {
    reach_->set({ConnectionKind::none});
    // The log is compared with its earlier size, so requests made before the page opened do not
    // count against it.
    const size_t before = stub_.log().requests().size();
    PurchaseCreditsScreen* screen = openPurchase();
    EXPECT_TRUE(screen->offline());
    EXPECT_TRUE(screen->findChild<QWidget*>(u"credits-offline"_s) != nullptr);
    EXPECT_EQ(stub_.log().requests().size(), before);
}

TEST_F(CreditsScreensTest, ACardPurchasePaidInTheBrowserShowsTheSuccessAndTheNewBalance) {
    QList<std::optional<qint64>> shown;
    // Collects each balance that is announced, so the case can check that listeners were told and
    // not just that the stored value changed.
    QObject::connect(&credits_->balanceNotifier(), &BalanceNotifier::valueChanged,
                     [&](std::optional<qint64> v) { shown.append(v); });
    PurchaseCreditsScreen* screen = openPurchase();
    payInBrowser_ = true;
    // Emitting the card's signal takes the place of a click on its buy button.
    Q_EMIT card(screen, u"credits_100"_s)->buy();
    ASSERT_TRUE(
        testing::spinUntil([&] { return top() && top()->objectName() == u"purchase-success-dialog"_s; }));
    EXPECT_EQ(opened_.size(), 1);
    EXPECT_EQ(top()->findChild<QLabel*>(u"purchase-success-added"_s)->text(), u"+200 credits"_s);
    // The account starts at 500, and the pack with its bonus adds 200, which gives 700. The
    // dialog, the service and the last announced value must agree on it.
    EXPECT_EQ(top()->findChild<QLabel*>(u"purchase-success-balance"_s)->text(), u"New balance: 700"_s);
    EXPECT_EQ(credits_->balance(), 700);
    EXPECT_EQ(shown.last(), 700);
    EXPECT_FALSE(screen->buying());
    // The check stands above the title; the content lies on the dialog's own surface, whole.
    auto* dialog = qobject_cast<AppAlertDialog*>(top());
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->content()->autoFillBackground());
    auto* scroll = dialog->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // The layout settles in the event loop, so the scroll bar is judged after a short wait and not
    // in the state it had when the dialog was created.
    testing::settleFor(50);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "room for the 48 px icon and all content";
    // The reload ends the first-purchase offer.
    ASSERT_TRUE(testing::spinUntil([&] { return !card(screen, u"credits_100"_s)->showsRibbon(); }));
}

TEST_F(CreditsScreensTest, WhileTheWaitingDialogIsOpenEveryPackIsDisabledAndCloseShowsNothing) {
    PurchaseCreditsScreen* screen = openPurchase();
    // Nobody pays in this case, so the checkout stays open and the waiting dialog remains until it
    // is closed by hand.
    Q_EMIT card(screen, u"credits_300"_s)->buy();
    ASSERT_TRUE(testing::spinUntil([&] { return qobject_cast<CheckoutWaitingDialog*>(top()) != nullptr; }));
    EXPECT_EQ(screen->buying(), u"credits_300"_s);
    for (PackCard* c : screen->packCards()) {
        EXPECT_FALSE(c->isEnabled());
    }
    auto* dialog = qobject_cast<CheckoutWaitingDialog*>(top());
    dialog->actions().first()->click();  // Close
    ASSERT_TRUE(testing::spinUntil([&] { return !screen->buying(); }));
    EXPECT_EQ(top(), screen);  // back on the purchase page
    for (PackCard* c : screen->packCards()) {
        EXPECT_TRUE(c->isEnabled());
    }
    // Closing the dialog is the user's own choice and not a failure, so no message may appear.
    EXPECT_TRUE(window_.said().isEmpty());
}

TEST_F(CreditsScreensTest, APagePushedOverTheWaitingDialogKeepsThePollAndThePaidOutcomeShowsWhenItLeaves) {
    async::FakeClock clock;
    // This must come before openPurchase(), which copies the pointer into the page's services.
    // From here on the time between polls passes when the test advances it.
    clock_ = &clock;
    // Counts the polls from the server's log by their path, so a poll is seen as soon as it
    // arrives, even if its answer is still on the way.
    const auto polls = [&] {
        int n = 0;
        for (const auto& request : stub_.log().requests()) {
            n += request.path.startsWith(fake::base::credits + u"/purchase/checkout/"_s) ? 1 : 0;
        }
        return n;
    };
    PurchaseCreditsScreen* screen = openPurchase();
    Q_EMIT card(screen, u"credits_100"_s)->buy();
    ASSERT_TRUE(testing::spinUntil([&] { return qobject_cast<CheckoutWaitingDialog*>(top()) != nullptr; }));
    // The guarded pointer turns null when the dialog is deleted, which lets the checks below tell
    // a hidden dialog from a destroyed one.
    const QPointer<CheckoutWaitingDialog> dialog = qobject_cast<CheckoutWaitingDialog*>(top());
    // The first poll goes out without any advance of the clock; later ones need a full interval.
    ASSERT_TRUE(testing::spinUntil([&] { return polls() == 1; }));

    // A notification tap opens a page over everything; the dialog below is hidden, not closed.
    window_.navigator()->push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"notification"_s, {}},
                                                                     [] { return new QWidget; }));
    ASSERT_TRUE(testing::spinUntil([&] { return dialog && !dialog->isVisible(); }));
    testing::settleFor(50);
    ASSERT_EQ(opened_.size(), 1);
    // The test pays by itself here, after the page has covered the dialog, so the paid answer can
    // reach the dialog only while it is hidden.
    testing::await(http_->post(opened_.first().toString() + u"/pay"_s));
    // Each turn advances one interval and waits up to two seconds for the next poll and for the
    // balance. The first turn expects poll 2, the second poll 3. A turn that times out is not a
    // failure yet; the check after the loop decides.
    for (int i = 0; i < 3 && credits_->balance() != 700; ++i) {
        clock.advance(CardCheckout::kPollIntervalMs);
        testing::spinUntil([&] { return polls() >= 2 + i && credits_->balance() == 700; }, 2000);
    }
    EXPECT_EQ(credits_->balance(), 700) << "the poll went on under the page";
    testing::settleFor(50);
    ASSERT_TRUE(dialog) << "the outcome waits for the page to leave";
    EXPECT_EQ(window_.navigator()->top()->name(), u"notification"_s);
    // The purchase counts as under way until its outcome has been shown, although the credits have
    // already arrived.
    EXPECT_EQ(screen->buying(), u"credits_100"_s);

    // Taking the page away uncovers the waiting dialog, which then gives way to the success
    // dialog.
    window_.navigator()->pop();
    ASSERT_TRUE(
        testing::spinUntil([&] { return top() && top()->objectName() == u"purchase-success-dialog"_s; }));
    EXPECT_EQ(top()->findChild<QLabel*>(u"purchase-success-added"_s)->text(), u"+200 credits"_s);
    EXPECT_FALSE(screen->buying());
}

TEST_F(CreditsScreensTest, APaidCheckoutWhosePurchaseCannotBeReadEndsTheWaitWithTheErrorAndTheFreshBalance) {
    QList<std::optional<qint64>> shown;
    QObject::connect(&credits_->balanceNotifier(), &BalanceNotifier::valueChanged,
                     [&](std::optional<qint64> v) { shown.append(v); });
    // The status reads as paid, but the amount is a word where a number belongs, so the purchase
    // cannot be built from it. The script answers each checkout poll this way, so a second poll
    // would get the same reply and show up in the count below.
    stub_.scriptAlways(u"GET"_s, fake::base::credits + u"/purchase/checkout/<id>"_s,
                       Step::respond(fake::Reply::json(
                           QJsonObject{{"status"_L1, u"paid"_s}, {"creditsAdded"_L1, u"lots"_s}})));
    PurchaseCreditsScreen* screen = openPurchase();
    Q_EMIT card(screen, u"credits_100"_s)->buy();
    ASSERT_TRUE(testing::spinUntil([&] { return !screen->buying(); }));
    EXPECT_EQ(top(), screen) << "the waiting dialog has closed";
    // The whole list is compared, so a second message, such as the general purchase failure, would
    // fail the case too.
    EXPECT_EQ(window_.said(), QStringList{AppLocalizations::of(screen).checkoutPaidUnreadable()});
    // Nothing was paid on the server, so its balance is still the initial 500.
    EXPECT_EQ(credits_->balance(), 500) << "read afresh from the service";
    // Checked fatally because last() must not be called on an empty list.
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), 500);
    int polls = 0;
    for (const auto& request : stub_.log().requests()) {
        polls += request.path.startsWith(fake::base::credits + u"/purchase/checkout/"_s) ? 1 : 0;
    }
    EXPECT_EQ(polls, 1) << "no more polling after a paid answer";
}

TEST_F(CreditsScreensTest, ARefusedLauncherShowsNoDialogButTheFailure) {
    launcherAnswer_ = false;
    PurchaseCreditsScreen* screen = openPurchase();
    Q_EMIT card(screen, u"credits_300"_s)->buy();
    ASSERT_TRUE(testing::spinUntil([&] { return !window_.said().isEmpty(); }));
    EXPECT_EQ(window_.said().last(), u"Purchase failed. Please try again."_s);
    EXPECT_EQ(top(), screen);  // back on the purchase page
    EXPECT_FALSE(screen->buying());
}

// Walks through a table of ad states. A press is possible for ready, idle and error while no ad of
// this dialog is under way, so a failed ad can be tried again. Watching turns ready into the
// loading look, but the daily limit wins over it: both capped rows look the same.
TEST(PaywallAdButton, FollowsTheAdStatus) {
    const auto l10n = lookupAppLocalizations(u"en");
    using S = AdRewardStatus;
    struct Case {
        S status;
        bool watching;
        PaywallAdLook look;
    };
    const QString watch = u"Watch Ad for 15 Credits"_s;
    const QString loading = u"Loading ad..."_s;
    const Case cases[] = {
        {S::ready, false, {false, Glyph::play, watch, true}},
        {S::idle, false, {false, Glyph::play, watch, true}},
        {S::error, false, {false, Glyph::play, watch, true}},
        {S::rewarded, false, {false, Glyph::play, watch, false}},
        {S::loading, false, {true, Glyph::play, loading, false}},
        {S::showing, false, {true, Glyph::play, loading, false}},
        {S::ready, true, {true, Glyph::play, loading, false}},  // this dialog's ad under way
        {S::verifying, true, {true, Glyph::play, u"Verifying reward..."_s, false}},
        {S::capped, false, {false, Glyph::block, u"Daily limit reached"_s, false}},
        {S::capped, true, {false, Glyph::block, u"Daily limit reached"_s, false}},
    };
    for (const Case& c : cases) {
        // Packs the row into one number for the failure message: the status times ten, plus one
        // when watching. Status 3 while watching reads as 31.
        SCOPED_TRACE(int(c.status) * 10 + int(c.watching));
        EXPECT_EQ(adLookFor(c.status, c.watching, *l10n), c.look);
    }
}

TEST(TransactionTexts, KindsAmountsAndDescriptions) {
    const auto l10n = lookupAppLocalizations(u"en");
    EXPECT_EQ(transactionKindOf(u"purchase"_s, *l10n).label, u"Purchase"_s);
    EXPECT_EQ(transactionKindOf(u"ai_action"_s, *l10n).label, u"Replies & summaries"_s);
    // A kind this code does not know keeps its raw name as the label, with a neutral icon and
    // tone, so the history can still show an entry of a new type.
    const TransactionKind unknown = transactionKindOf(u"lottery"_s, *l10n);
    EXPECT_EQ(unknown.label, u"lottery"_s);
    EXPECT_EQ(unknown.glyph, Glyph::receipt);
    EXPECT_EQ(unknown.tone, TransactionKind::Tone::muted);

    // Kinds whose icon tells them apart from their neighbours in the list.
    const std::pair<const char*, Glyph> icons[] = {
        {"invite_reward", Glyph::groupAdd},
        {"social_post", Glyph::campaign},
        {"seats", Glyph::eventSeat},
        {"character_slots", Glyph::peopleOutline},
        {"image_slots", Glyph::photoLibraryOutline},
        {"emoji_slots", Glyph::emojiEmotionsOutline},
        {"animated_picture", Glyph::gifBoxOutline},
    };
    for (const auto& [type, glyph] : icons) {
        SCOPED_TRACE(type);
        EXPECT_EQ(transactionKindOf(QString::fromLatin1(type), *l10n).glyph, glyph);
    }

    // Zero is worded instead of shown as a number, and gains carry an explicit plus sign.
    EXPECT_EQ(amountText(0, *l10n), u"Free"_s);
    EXPECT_EQ(amountText(-25, *l10n), u"-25"_s);
    EXPECT_EQ(amountText(100, *l10n), u"+100"_s);

    // The text is cut at the first space and opening bracket that do not stand at the very start.
    // "Lanternfall [gpt] (42 messages)" is cut before "[gpt]", so both brackets go. " (whole)"
    // stays, since a cut there would leave nothing, and " [kept] (cut)" loses just its second
    // bracket.
    const std::pair<const char*, const char*> cuts[] = {
        {"Lanternfall [gpt] (42 messages)", "Lanternfall"},
        {"Seats (The Brass Tavern)", "Seats"},
        {" (whole)", " (whole)"},
        {" [kept] (cut)", " [kept]"},
        {"Plain", "Plain"},
        {"", ""},
    };
    for (const auto& [from, to] : cuts) {
        EXPECT_EQ(shortDescription(QString::fromUtf8(from)), QString::fromUtf8(to)) << from;
    }
}

TEST_F(CreditsScreensTest, HistoryPagesKeepTheirListAndTokenWhenARequestFails) {
    // One more entry than a page of 30 holds, so the first load leaves exactly one record for Load
    // More. The times fall with the index, which puts the newest first.
    for (int i = 0; i < 31; ++i) {
        state().transactions.append(QJsonObject{{"transaction_id"_L1, u"t%1"_s.arg(i)},
                                                {"amount"_L1, -1},
                                                {"transaction_type"_L1, u"ai_action"_s},
                                                {"description"_L1, u"Reply"_s},
                                                {"balance_after"_L1, 100 - i},
                                                {"created_at"_L1, 1700000000 - i}});
    }
    window_.navigator()->push(std::make_unique<ShownAtOncePageRoute>(
        RouteSettings{u"purchase_history"_s, {}},
        [this] { return new PurchaseHistoryScreen(*credits_, window_.home()); }));
    auto* screen =
        qobject_cast<PurchaseHistoryScreen*>(top() ? top() : window_.navigator()->top()->content());
    ASSERT_TRUE(testing::spinUntil([&] { return !screen->loading(); }));
    EXPECT_EQ(screen->model().records().size(), 30);
    EXPECT_EQ(screen->model().rowCount(), 31);  // the Load More item
    // Without a token there would be no next page to ask for, and the failures below would test
    // nothing.
    ASSERT_TRUE(screen->nextToken());

    const QString transactions = fake::base::credits + u"/transactions"_s;
    // The scripted step is used up by one request; requests after it get the server's normal
    // answer again.
    stub_.script(u"GET"_s, transactions, {Step::status(500)});
    testing::await(screen->loadMore());
    EXPECT_TRUE(screen->nextToken());  // Load More stays to try again
    EXPECT_EQ(screen->model().records().size(), 30);
    stub_.script(u"GET"_s, transactions, {Step::drop()});
    testing::await(screen->loadTransactions());
    EXPECT_EQ(screen->model().records().size(), 30);  // a failed refresh keeps the list

    // This works only if the token outlived both the failed page and the failed refresh.
    testing::await(screen->loadMore());
    EXPECT_EQ(screen->model().records().size(), 31);
    EXPECT_FALSE(screen->nextToken());
    // The same count as before, made up differently: first 30 records and the Load More item, now
    // 31 records and no such item.
    EXPECT_EQ(screen->model().rowCount(), 31);
    screen->list()->resize(600, 400);
    screen->list()->grab();  // paints every kind of row without tripping over one
}

TEST_F(CreditsScreensTest, ThePaywallAnswersByTheFreshBalance) {
    // Changes just the app's cached balance. The server keeps its own, so the dialog opens on 5
    // and has to fetch to learn of a purchase.
    credits_->applyBalance(5);
    qint64 afterPurchase = 5;
    PaywallServices paywall;
    paywall.credits = credits_.get();
    // Takes the place of the purchase page: it changes the balance on the server and returns,
    // without telling the credits service. The amount is captured by reference, so each click uses
    // the value set just before it.
    paywall.openPurchase = [&](QWidget*) -> QCoro::Task<void> {
        stub_.state<fake::CosmeticsState>().startingBalance = afterPurchase;
        co_return;
    };
    std::optional<bool> answer;
    // The coroutine reads its captures from this lambda object, so the lambda has a name and lives
    // until the answer has come; a temporary would be gone at the first suspension.
    auto ask = [&]() -> QCoro::Task<void> {
        answer = co_await showInsufficientCreditsDialog(window_.home(), 50, paywall);
    };
    async::detach(ask(), u"test"_s);
    ASSERT_TRUE(
        testing::spinUntil([&] { return qobject_cast<InsufficientCreditsDialog*>(top()) != nullptr; }));
    auto* dialog = qobject_cast<InsufficientCreditsDialog*>(top());
    EXPECT_EQ(dialog->findChild<QLabel*>(u"paywall-costs"_s)->text(),
              u"This action costs 50 credits.\nYour balance: 5 credits."_s);
    // Neither a rewards nor an ad service was given, so the dialog has no buttons for them.
    EXPECT_EQ(dialog->earnButton(), nullptr);
    EXPECT_EQ(dialog->adButton(), nullptr);

    afterPurchase = 20;  // bought, but fewer than the cost
    dialog->buyButton()->click();
    ASSERT_TRUE(testing::spinUntil([&] { return credits_->balance() == 20; }));
    // Gives the dialog a chance to act on the new balance, so that a wrong early close would show
    // in the next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(top(), dialog);
    EXPECT_FALSE(answer);

    // Now 60 covers the cost of 50, so the same button ends the dialog with true.
    afterPurchase = 60;
    dialog->buyButton()->click();
    ASSERT_TRUE(testing::spinUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);

    answer.reset();
    async::detach(ask(), u"test"_s);
    ASSERT_TRUE(
        testing::spinUntil([&] { return qobject_cast<InsufficientCreditsDialog*>(top()) != nullptr; }));
    // The last purchase left 60 credits, enough for the 50 asked, and the answer is still false: a
    // dismissal is not weighed against the balance.
    window_.navigator()->pop();  // a tap outside
    ASSERT_TRUE(testing::spinUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
}

TEST_F(CreditsScreensTest, APaywallCoveredByAPageAnswersByTheFreshBalanceWhenThePageLeaves) {
    credits_->applyBalance(5);
    PaywallServices paywall;
    paywall.credits = credits_.get();
    paywall.openPurchase = [&](QWidget*) -> QCoro::Task<void> {
        // The balance is raised before the page is pushed, so the dialog learns of the 60 credits
        // while it is already covered.
        stub_.state<fake::CosmeticsState>().startingBalance = 60;
        // As the purchase page closes, a notification tap opens a page over the paywall.
        window_.navigator()->push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"notification"_s, {}},
                                                                         [] { return new QWidget; }));
        co_return;
    };
    std::optional<bool> answer;
    auto ask = [&]() -> QCoro::Task<void> {
        answer = co_await showInsufficientCreditsDialog(window_.home(), 50, paywall);
    };
    async::detach(ask(), u"test"_s);
    ASSERT_TRUE(
        testing::spinUntil([&] { return qobject_cast<InsufficientCreditsDialog*>(top()) != nullptr; }));
    const QPointer<InsufficientCreditsDialog> dialog = qobject_cast<InsufficientCreditsDialog*>(top());
    dialog->buyButton()->click();
    ASSERT_TRUE(testing::spinUntil([&] { return credits_->balance() == 60; }));
    // The balance has arrived by now; the extra wait gives an answer sent too early the time to
    // show up.
    testing::settleFor(50);
    EXPECT_FALSE(answer) << "the answer waits for the page to leave";
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->isVisible());

    window_.navigator()->pop();
    ASSERT_TRUE(testing::spinUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    // The answer can come before the dialog is deleted, so its end is waited for separately.
    EXPECT_TRUE(testing::spinUntil([&] { return !dialog; }));
}

TEST_F(CreditsScreensTest, TheEarnPageIsOfferedWhileTheUserCanEarnAndCanPayTheWay) {
    PlatformDeviceIdentity device;
    RewardsService rewards(*credits_, *http_, device, *prefs_, stub_.url(fake::base::credits).toString());
    credits_->applyBalance(5);
    PaywallServices paywall;
    paywall.credits = credits_.get();
    paywall.rewards = &rewards;
    int earnOpened = 0;
    paywall.openEarn = [&](QWidget*) -> QCoro::Task<void> {
        ++earnOpened;
        stub_.state<fake::CosmeticsState>().startingBalance = 250;  // a friend joined meanwhile
        co_return;
    };
    // The returned handle keeps the running call's state: done tells that it has ended, and value
    // holds the answer.
    auto asked = testing::start(showInsufficientCreditsDialog(window_.home(), 200, paywall));
    ASSERT_TRUE(
        testing::spinUntil([&] { return qobject_cast<InsufficientCreditsDialog*>(top()) != nullptr; }));
    auto* dialog = qobject_cast<InsufficientCreditsDialog*>(top());
    ASSERT_NE(dialog->earnButton(), nullptr);
    ASSERT_TRUE(testing::spinUntil([&] { return rewards.state().has_value(); })) << "asked for on opening";
    // Asks whether the button would show if the dialog did, so the result does not depend on the
    // window itself being visible.
    EXPECT_TRUE(dialog->earnButton()->isVisibleTo(dialog));

    // Nothing left to earn: the button goes.
    fake::RewardsProgramState& program = stub_.state<fake::RewardsProgramState>();
    // The ways to earn are closed together, because one that remains keeps the button: below, a
    // single platform turned back to available brings it back.
    program.canClaim = false;
    program.maxFriends = 2;
    program.platforms = QJsonArray{QJsonObject{{"id"_L1, u"x"_s}, {"status"_L1, u"approved"_s}}};
    // The dialog follows the rewards service, so the change on the server takes effect once the
    // service has read it again.
    testing::await(rewards.refresh());
    EXPECT_FALSE(dialog->earnButton()->isVisibleTo(dialog));
    program.platforms = QJsonArray{QJsonObject{{"id"_L1, u"x"_s}, {"status"_L1, u"available"_s}}};
    testing::await(rewards.refresh());
    ASSERT_TRUE(dialog->earnButton()->isVisibleTo(dialog));

    QTest::mouseClick(qobject_cast<QPushButton*>(dialog->earnButton()), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return asked->done; }));
    EXPECT_EQ(earnOpened, 1);
    EXPECT_TRUE(*asked->value) << "the balance fetched after the earn page reaches the cost";
}

TEST_F(CreditsScreensTest, ShotsForTheEye) {
    // The pictures are for looking at, so the case checks nothing and is skipped unless the
    // variable is set. The folder must exist already, as saving a picture does not create it.
    const QString folder = qEnvironmentVariable("ZT_CREDITS_SHOTS");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "set ZT_CREDITS_SHOTS to a folder to render the credits pages and dialogs";
    }
    // Each row shows another look of the list: a charge whose description gets shortened, a free
    // entry with no description and an unknown balance, a gain, and a kind the app does not know.
    for (const QJsonValue& row :
         QJsonArray{QJsonObject{{"transaction_id"_L1, u"a"_s},
                                {"amount"_L1, -5},
                                {"transaction_type"_L1, u"ai_action"_s},
                                {"description"_L1, u"Summary of Lanternfall [gpt] (42 messages)"_s},
                                {"balance_after"_L1, 340},
                                {"created_at"_L1, 1766800000}},
                    QJsonObject{{"transaction_id"_L1, u"b"_s},
                                {"amount"_L1, 0},
                                {"transaction_type"_L1, u"ai_draft"_s},
                                {"description"_L1, u""_s},
                                {"balance_after"_L1, 345},
                                {"balance_known"_L1, false},
                                {"created_at"_L1, 1766700000}},
                    QJsonObject{{"transaction_id"_L1, u"c"_s},
                                {"amount"_L1, 150},
                                {"transaction_type"_L1, u"invite_reward"_s},
                                {"description"_L1, u"Mira joined"_s},
                                {"balance_after"_L1, 345},
                                {"created_at"_L1, 1766600000}},
                    QJsonObject{{"transaction_id"_L1, u"d"_s},
                                {"amount"_L1, -30},
                                {"transaction_type"_L1, u"lottery"_s},
                                {"description"_L1, u"Something new"_s},
                                {"balance_after"_L1, 195},
                                {"created_at"_L1, 1766500000}}}) {
        state().transactions.append(row);
    }
    const ThemeCatalog themes =
        testing::await(ThemeCatalog::load(ContentAssets::builtIn(), ContentAssets::builtIn()));
    for (const bool dark : {false, true}) {
        ThemeScope::setAppTheme(ThemeEngine::build(dark ? themes.dark() : themes.light()));
        // One width lies below the page's 720 cap and one above it, so both the full-width and the
        // capped layout are seen. Two themes by two widths with six pictures each make 24 files,
        // named like purchase_dark_600.png.
        for (const int width : {600, 1200}) {
            const QString tag = u"%1_%2"_s.arg(dark ? u"dark"_s : u"light"_s).arg(width);
            window_.window()->resize(width, 860);
            auto shot = [&](const QString& name) {
                // Gives the page time to load and settle before the window is captured.
                testing::settleFor(400);
                window_.window()->grab().save(folder + u"/"_s + name + u"_"_s + tag + u".png"_s);
            };
            for (const bool card : {true, false}) {
                state().cardAvailable = card;
                PurchaseCreditsScreen* screen = openPurchase();
                shot(card ? u"purchase"_s : u"purchase_no_card"_s);
                if (card) {
                    // The loop variable has the same name as the fixture's helper and hides it, so
                    // the helper is reached through this.
                    Q_EMIT this->card(screen, u"credits_300"_s)->buy();
                    shot(u"waiting"_s);
                    window_.navigator()->pop();
                    // Lets the checkout end after its dialog is popped, before the success dialog
                    // is put on the same page.
                    testing::settleFor(300);
                    // The numbers fit the pack bought above: 300 and a bonus of 30 make 330, and
                    // 500 + 330 gives 830.
                    showPurchaseSuccessDialog(screen, PurchaseResult{330, 30, 830, u"t"_s, false});
                    shot(u"success"_s);
                    window_.navigator()->pop();
                }
                window_.navigator()->pop();
            }
            window_.navigator()->push(std::make_unique<ShownAtOncePageRoute>(
                RouteSettings{u"purchase_history"_s, {}},
                [this] { return new PurchaseHistoryScreen(*credits_, window_.home()); }));
            shot(u"history"_s);
            window_.navigator()->pop();
            // Puts the cached balance below the cost of 50, so the dialog shows a real shortfall.
            credits_->applyBalance(12);
            PaywallServices paywall;
            paywall.credits = credits_.get();
            auto asked = testing::start(showInsufficientCreditsDialog(window_.home(), 50, paywall));
            shot(u"not_enough"_s);
            window_.navigator()->pop();
            testing::settleFor(300);
        }
    }
}

}  // namespace
}  // namespace zt
