// The earn page and the proof sheet against the stand-in in a window: loading then the cards (the
// friends count and names, the copy button putting the link on the clipboard, the share text), a
// used-up invite, the claim card's texts, the platform rows (tappable or not, unknown ids), a failed
// first load with Retry, opening it twice, and the proof sheet (ready only with a link or a
// screenshot, a screenshot alone sent and shown pending, a bad link keeping the sheet, a month used
// closing it) and the JPEG re-encoding of picked screenshots.

#include "features/rewards/presentation/earn_credits_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImageReader>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "core/navigation/navigator_utils.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/theme/color_utils.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/toolkit_theme.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/rounded_panel.h"
#include "features/rewards/presentation/post_proof_sheet.h"
#include "features/rewards/rewards_service.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/rewards_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

// Runs the page, the proof sheet and the services under them over HTTP against a stub server on
// this machine. A test shapes the stub's program state first and opens the page after, because the
// page sees a change only with its next fetch. It then works the widgets and spins the event loop
// until the tree, the navigator or the spoken messages show the outcome. Widgets are found by
// object name, so those names are part of what is tested. Sharing and picking a screenshot are
// replaced by lambdas that record the text or hand back a prepared picture.
QByteArray pictureBytes(const QSize& size, const char* format, bool alpha = false) {
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? QColor(20, 120, 200, 128) : QColor(20, 120, 200));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, format);
    return bytes;
}

// Members are destroyed in reverse order of declaration: the window with its pages goes first,
// then the services the pages point at, then the stub that answers them. Keep that order when
// adding a member.
class EarnCreditsScreenTest : public ::testing::Test {
protected:
    // Each service takes references to the ones built before it, so the order of construction
    // matters. A stub that fails to start ends the test here, before anything asks for its
    // address.
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        ASSERT_TRUE(dir_.isValid());
        // Registered before the first page is pushed, so the observer hears of each route the
        // tests open.
        window_.navigator()->addObserver(NavigatorUtils::observer());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        http_ = std::make_unique<HttpService>(tokens_);
        // CreditsService and RewardsService get the same base, so both talk to the stub.
        const QString base = stub_.url(fake::base::credits).toString();
        credits_ = std::make_unique<CreditsService>(*http_, *prefs_, base);
        rewards_ = std::make_unique<RewardsService>(*credits_, *http_, identity_, *prefs_, base);
    }
    // Leaves just the home page. The tasks returned by open() finish when their page is left, and
    // the short settling lets them do so while the services still exist.
    void TearDown() override {
        while (window_.navigator()->depth() > 1) {
            window_.navigator()->pop();
        }
        testing::settleFor(20);
    }

    // Both lambdas are coroutines that reach the fixture through their closure, not through the
    // coroutine frame. They never suspend, so the closure is still alive when it is read; a
    // co_await placed before that use would need the std::function to outlive it.
    EarnCreditsServices services() {
        EarnCreditsServices s;
        s.rewards = rewards_.get();
        s.share = [this](QWidget*, QString text) -> QCoro::Task<void> {
            shared_.append(text);
            co_return;
        };
        // Reads picked_ at the time of the call, so a test can change the answer between two picks
        // with the same sheet open.
        s.pickScreenshot = [this](QWidget*) -> QCoro::Task<std::optional<QByteArray>> { co_return picked_; };
        return s;
    }
    // The task of open() ends only when the page is left, so it is started and kept in opened_
    // instead of awaited. The first wait is for the page to be on top, the second for its load to
    // end, in success or in failure: a scripted 500 also gets past it. Returns null if the page
    // never came up, which callers check.
    EarnCreditsScreen* openScreen() {
        opened_ = testing::start(EarnCreditsScreen::open(window_.home(), services()));
        EXPECT_TRUE(
            testing::spinUntil([&] { return qobject_cast<EarnCreditsScreen*>(window_.topContent()); }));
        auto* screen = qobject_cast<EarnCreditsScreen*>(window_.topContent());
        EXPECT_TRUE(testing::spinUntil([&] { return screen && !screen->loading(); }));
        return screen;
    }
    // Searches the whole subtree and gives null when nothing has that name and type. Tests lean on
    // the null to prove that a card or button is absent, so a renamed widget would make such a
    // check pass for nothing.
    template <typename T = QWidget>
    T* part(QWidget* in, const QString& name) {
        return in->findChild<T*>(name);
    }
    QStringList texts(QWidget* in, const QString& name) {
        QStringList out;
        for (QLabel* label : in->findChildren<QLabel*>(name)) {
            out.append(label->text());
        }
        return out;
    }
    // Null whenever something other than a proof sheet is on top, so it also serves to wait for
    // the sheet to open or close.
    PostProofSheet* sheet() { return qobject_cast<PostProofSheet*>(window_.topContent()); }
    // The live state the stub answers from. A change made while the page is open shows after the
    // next refresh.
    fake::RewardsProgramState& program() { return stub_.state<fake::RewardsProgramState>(); }

    fake::FakeService stub_;
    QTemporaryDir dir_;
    testing::FakeIdTokenSource tokens_;
    PlatformDeviceIdentity identity_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<CreditsService> credits_;
    std::unique_ptr<RewardsService> rewards_;
    testing::ControlsWindow window_;
    std::shared_ptr<testing::Pending<void>> opened_;
    QStringList shared_;
    std::optional<QByteArray> picked_;
};

// The temporary note sits on the theme's tertiary container, apart from the disclosure note's
// secondary one.
TEST_F(EarnCreditsScreenTest, TheTemporaryNoteSitsOnTheTertiaryContainer) {
    QFile file(QStringLiteral(ZT_THEMES_DIR) + u"/zantux.json"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::shared_ptr<const ToolkitTheme> theme =
        ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object()));
    // Installed before the page opens, so that the page is built with these colours.
    ThemeScope::install(window_.window(), theme);
    EarnCreditsScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    auto* note = part<RoundedPanel>(screen, u"earn-temporary-note"_s);
    ASSERT_NE(note, nullptr);
    // The expected colour is 16% tertiary laid over the surface. Only rgb() is compared here,
    // since it leaves out the alpha; the panel's own opacity of 0.6 is checked apart, with a
    // tolerance for rounding.
    const QColor expected =
        alphaBlend(withAlpha(theme->scheme.tertiary, 0.16), theme->tokens->colors.surface);
    EXPECT_EQ(note->fill().rgb(), expected.rgb());
    EXPECT_NEAR(note->fill().alphaF(), 0.6, 0.01);
    // The named widget is the note as a whole; the coloured panel is a child inside it.
    const auto* disclosure = part(screen, u"earn-post-disclosure"_s)->findChild<RoundedPanel*>();
    ASSERT_NE(disclosure, nullptr);
    EXPECT_NE(note->fill().rgb(), disclosure->fill().rgb()) << "the two notes are told apart";
    ThemeScope::install(window_.window(), nullptr);
}

TEST_F(EarnCreditsScreenTest, TheInviteCardShowsFriendsAndSharesTheLink) {
    EarnCreditsScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    QWidget* invite = part(screen, u"earn-invite"_s);
    ASSERT_NE(invite, nullptr);
    // The stub starts with two friends, and the card draws three places: two joined and one open.
    // The heading is therefore not yet marked done, and the code and share button are still
    // offered.
    EXPECT_EQ(invite->findChildren<QWidget*>(u"earn-friend-joined"_s).size(), 2);
    EXPECT_EQ(invite->findChildren<QWidget*>(u"earn-friend-open"_s).size(), 1);
    // Compares the whole list, so the order of the friends counts too. The second one shows the
    // fallback name.
    EXPECT_EQ(texts(invite, u"earn-invite-friend"_s),
              (QStringList{u"Mira Sol joined: +150 credits"_s, u"Unknown User joined: +150 credits"_s}));
    EXPECT_EQ(part(invite, u"heading-done"_s), nullptr);
    EXPECT_EQ(part<QLabel>(invite, u"earn-invite-code-text"_s)->text(), u"ZT4K9Q"_s);

    QTest::mouseClick(part<QToolButton>(invite, u"earn-invite-copy"_s), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), u"https://zantux.app/invite/ZT4K9Q"_s)
        << "the link, not the code";
    EXPECT_EQ(window_.said().last(), u"Invite link copied"_s);
    QTest::mouseClick(part<QPushButton>(invite, u"earn-invite-share"_s), Qt::LeftButton);
    // Sharing runs as a coroutine behind the click, so the text is waited for.
    ASSERT_TRUE(testing::spinUntil([&] { return !shared_.isEmpty(); }));
    EXPECT_EQ(
        shared_.first(),
        u"Join me on Zantux! Use my invite and we both get 150 free credits: https://zantux.app/invite/ZT4K9Q"_s);

    EXPECT_EQ(texts(part(screen, u"earn-claim"_s), u"earn-claim-text"_s),
              QStringList{u"Invites are claimed in the Zantux app on your phone."_s});
    EXPECT_EQ(screen->shownPlatforms(),
              (QStringList{u"tiktok"_s, u"instagram"_s, u"youtube"_s, u"x"_s, u"reddit"_s, u"bluesky"_s}));
}

TEST_F(EarnCreditsScreenTest, UsedUpInvitesClaimTextsAndPlatformRows) {
    // The third friend takes the last open place: 2 + 1 = 3 joined, which turns the card into its
    // used-up form without code or share button.
    program().friends.append(QJsonObject{{"name"_L1, u"Kai"_s}});
    program().canClaim = false;
    program().claimed = true;
    program().inviterName = u"Noor"_s;
    // An id the page has no name for. Its row must still appear and be tappable, with the raw id
    // as its title.
    program().platforms.append(QJsonObject{{"id"_L1, u"mastodon"_s}, {"status"_L1, u"available"_s}});
    EarnCreditsScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    QWidget* invite = part(screen, u"earn-invite"_s);
    EXPECT_EQ(invite->findChildren<QWidget*>(u"earn-friend-joined"_s).size(), 3);
    EXPECT_NE(part(invite, u"heading-done"_s), nullptr);
    EXPECT_NE(part(invite, u"earn-invite-used-up"_s), nullptr);
    EXPECT_EQ(part(invite, u"earn-invite-code"_s), nullptr);
    EXPECT_EQ(part(invite, u"earn-invite-share"_s), nullptr);
    EXPECT_EQ(texts(part(screen, u"earn-claim"_s), u"earn-claim-text"_s),
              QStringList{u"You joined with Noor's invite."_s});

    // One row for each status: available and rejected posts can be tapped, pending and approved
    // ones can't. A rejected row such as x also gives the reason and invites another try.
    const struct {
        QString id;
        bool tappable;
        QString title;
        QString subtitle;
    } rows[] = {
        {u"tiktok"_s, true, u"TikTok"_s, u"Earn 100 credits"_s},
        {u"instagram"_s, false, u"Instagram"_s, u"Waiting for review"_s},
        {u"youtube"_s, false, u"YouTube"_s, u"Done this month"_s},
        {u"x"_s, true, u"X"_s, u"Not approved: The post isn't public. Tap to send it again."_s},
        {u"mastodon"_s, true, u"mastodon"_s, u"Earn 100 credits"_s},
    };
    for (const auto& r : rows) {
        auto* row = part<QPushButton>(screen, u"earn-platform-"_s + r.id);
        ASSERT_NE(row, nullptr) << r.id.toStdString();
        EXPECT_EQ(row->isEnabled(), r.tappable) << r.id.toStdString();
        EXPECT_EQ(part<QLabel>(row, u"title"_s)->text(), r.title);
        EXPECT_EQ(part<QLabel>(row, u"subtitle"_s)->text(), r.subtitle);
    }

    // Neither claimable nor claimed: no claim card.
    program().claimed = false;
    // Refreshes the service, not the page, so this also proves that the page follows the service's
    // announcement. The rebuild replaces the cards, so look them up again afterwards; the invite
    // pointer from above must not be used any more.
    testing::await(rewards_->refresh());
    EXPECT_EQ(part(screen, u"earn-claim"_s), nullptr);
}

TEST_F(EarnCreditsScreenTest, AFailedFirstLoadOffersRetryAndOpeningAgainDoesNotStack) {
    // Scripts a single answer: the first load gets the 500, and the one behind Retry gets the
    // stub's normal reply.
    stub_.script(u"GET"_s, fake::base::credits + "/rewards"_L1, {Step::status(500)});
    EarnCreditsScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    // Visibility is asked relative to the page, because the failure view can exist while another
    // view covers it.
    EXPECT_TRUE(part(screen, u"earn-failure"_s)->isVisibleTo(screen));
    QTest::mouseClick(part<QPushButton>(screen, u"earn-retry"_s), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return part(screen, u"earn-invite"_s) != nullptr; }));

    // The depth with the page on top is the mark for both checks below: opening it again must
    // leave the depth alone, and opening it from under another page must bring it back to this
    // number.
    const int depth = window_.navigator()->depth();
    testing::start(EarnCreditsScreen::open(window_.home(), services()));
    // There is no event to wait for when nothing should happen, so the loop just runs for a moment
    // to give a wrong push time to show.
    testing::settleFor(20);
    EXPECT_EQ(window_.navigator()->depth(), depth) << "already on top";
    window_.navigator()->push(
        std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"other"_s, {}}, [] { return new QWidget; }));
    testing::start(EarnCreditsScreen::open(window_.home(), services()));
    ASSERT_TRUE(testing::spinUntil([&] { return window_.navigator()->depth() == depth; }));
    // Equal depth alone could also mean that the page was replaced by a new one; the same pointer
    // shows that it wasn't.
    EXPECT_EQ(window_.topContent(), screen) << "popped back to it";

    // The page answers the reset within the call, so no waiting is needed. With no rewards left to
    // draw it falls back to the failure view.
    rewards_->reset();
    EXPECT_TRUE(part(screen, u"earn-failure"_s)->isVisibleTo(screen)) << "after a sign-out reset";
}

TEST_F(EarnCreditsScreenTest, AProofSheetSendsAScreenshotAndThePlatformTurnsPending) {
    EarnCreditsScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    screen->openPlatform(u"tiktok"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return sheet() != nullptr; }));
    PostProofSheet* s = sheet();
    EXPECT_FALSE(s->sendButton()->isEnabled());
    s->linkField()->setText(u"   "_s);
    EXPECT_FALSE(s->sendButton()->isEnabled()) << "spaces are no link";

    picked_ = screenshotJpeg(pictureBytes(QSize(40, 80), "PNG"));
    s->pickScreenshot();
    ASSERT_TRUE(testing::spinUntil([&] { return s->screenshot().has_value(); }));
    EXPECT_TRUE(s->preview()->isVisibleTo(s));
    EXPECT_EQ(s->screenshotButton()->text(), u"Change screenshot"_s);
    // A copy, so that it can be compared after the second pick. The next picture has another size,
    // which makes its bytes differ.
    const QByteArray first = *s->screenshot();
    picked_ = screenshotJpeg(pictureBytes(QSize(60, 60), "PNG"));
    s->pickScreenshot();
    ASSERT_TRUE(testing::spinUntil([&] { return s->screenshot() != first; })) << "a second pick replaces it";
    EXPECT_TRUE(s->sendButton()->isEnabled()) << "a screenshot alone is enough";

    s->send();
    ASSERT_TRUE(testing::spinUntil([&] { return sheet() == nullptr; }));
    ASSERT_TRUE(testing::spinUntil(
        [&] { return window_.said().contains(u"Sent! You'll get a notification when it's reviewed."_s); }));
    ASSERT_TRUE(testing::spinUntil([&] {
        // Looked up anew on every turn, because the refresh rebuilds the rows and an earlier
        // pointer would dangle.
        auto* row = part<QPushButton>(qobject_cast<EarnCreditsScreen*>(window_.topContent()),
                                      u"earn-platform-tiktok"_s);
        return row && part<QLabel>(row, u"subtitle"_s)->text() == u"Waiting for review"_s;
    })) << "the refresh after the proof shows it pending";
    const auto posted = stub_.log().requests(u"POST"_s, fake::base::credits + "/rewards/social"_L1);
    ASSERT_EQ(posted.size(), 1u);
    // The link field still holds the three spaces typed above, so this shows that a blank link is
    // left out of the body and not sent as an empty url.
    EXPECT_FALSE(posted[0].jsonObject()->contains("url"_L1));
}

TEST_F(EarnCreditsScreenTest, RefusalsKeepOrCloseTheSheet) {
    EarnCreditsScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    // Shows the sheet without going through the page. The stub has instagram pending, so its row
    // on the page can't be tapped, yet the refusal for a used month has to be reached. The
    // returned task holds the sheet's result once it closes.
    auto sheetFor = [&](const QString& platform) {
        auto shown =
            testing::start(PostProofSheet::show(screen, 100, platform, *rewards_, services().pickScreenshot));
        EXPECT_TRUE(testing::spinUntil([&] { return sheet() != nullptr; }));
        return shown;
    };
    auto bad = sheetFor(u"tiktok"_s);
    sheet()->linkField()->setText(u"https://example.com/me"_s);
    sheet()->send();
    ASSERT_TRUE(
        testing::spinUntil([&] { return window_.said().contains(u"That link isn't a TikTok post."_s); }));
    ASSERT_NE(sheet(), nullptr) << "stays open for a correction";
    // After the refusal the sheet must be usable again with the typed link intact, so that it can
    // be corrected.
    EXPECT_FALSE(sheet()->busy());
    EXPECT_EQ(sheet()->linkField()->text(), u"https://example.com/me"_s);
    QTest::mouseClick(sheet()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return bad->done; }));
    // False means that no post was accepted, here after Cancel and below after the refusal that
    // closes the sheet by itself.
    EXPECT_FALSE(*bad->value);

    auto used = sheetFor(u"instagram"_s);
    sheet()->linkField()->setText(u"https://instagram.com/p/2"_s);
    sheet()->send();
    ASSERT_TRUE(testing::spinUntil([&] { return used->done; }));
    EXPECT_FALSE(*used->value);
    EXPECT_EQ(window_.said().last(), u"You already sent a post for this platform this month."_s);
}

TEST(DisclosureNoteTest, SitsOnTheSecondaryContainerAtHalfOpacity) {
    testing::ControlsWindow window;
    QFile file(QStringLiteral(ZT_THEMES_DIR) + u"/zantux.json"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::shared_ptr<const ToolkitTheme> theme =
        ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object()));
    // Guards the test itself: if the theme gave both roles one colour, a note drawn with the wrong
    // one would still pass.
    ASSERT_NE(theme->scheme.secondaryContainer.rgb(), theme->scheme.secondary.rgb());
    ThemeScope::install(window.window(), theme);
    auto* note = new DisclosureNote(window.home());
    const auto* panel = note->findChild<RoundedPanel*>();
    ASSERT_NE(panel, nullptr);
    QColor expected = theme->scheme.secondaryContainer;
    expected.setAlphaF(0.5);
    // Compares the full colour, the alpha of one half included.
    EXPECT_EQ(panel->fill(), expected);
    // Deleted while the window and its theme are still there; deleting a child also takes it out
    // of its parent, so it isn't freed twice.
    delete note;
    ThemeScope::install(window.window(), nullptr);
}

TEST(ScreenshotJpegTest, PicturesBecomeJpegWithinTheirLimits) {
    // The expected sizes fit within 1600 wide and 3200 tall with the proportions kept. 800 by 600
    // stays as it is, 3200 by 1000 is halved for its width to 1600 by 500, and 1000 by 6400 is
    // halved for its height to 500 by 3200. The second case has an alpha channel, which JPEG can't
    // store.
    const struct {
        QSize size;
        const char* format;
        bool alpha;
        QSize expected;
    } cases[] = {
        {{800, 600}, "PNG", false, {800, 600}},
        {{3200, 1000}, "PNG", true, {1600, 500}},
        {{1000, 6400}, "BMP", false, {500, 3200}},
    };
    for (const auto& c : cases) {
        const QByteArray jpeg = screenshotJpeg(pictureBytes(c.size, c.format, c.alpha));
        QBuffer in;
        in.setData(jpeg);
        in.open(QIODevice::ReadOnly);
        // Reads from a buffer without a file name, so the format is recognised from the bytes
        // themselves.
        QImageReader reader(&in);
        EXPECT_EQ(reader.format(), "jpeg");
        EXPECT_EQ(reader.size(), c.expected);
    }
    // Bytes that can't be decoded give an empty array, not an error.
    EXPECT_TRUE(screenshotJpeg("not a picture").isEmpty());
}

}  // namespace
}  // namespace zt
