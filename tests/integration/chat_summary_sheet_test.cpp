// The chat summary sheet over the real summary services against the stand-in: a stored summary made
// at 40 messages opened at 52 is marked stale (at 52 it is not); the user's own key asks no price;
// the price badge for 0, 3 and a refused estimate; story content (out-of-character, deleted and
// system lines do not count); a generation that streams in under the cursor, ends loaded and lands in
// the history; too few credits open the paywall and its yes starts the generation; an own-key failure
// worded; a summary holding raw HTML shown as its text. The history page: empty without "Clear All",
// deleting the last record, cancelling changes nothing, clearing keeps the latest summary.

#include "features/chat/presentation/summary/chat_summary_sheet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/ai_features/ai_services.h"
#include "core/services/ai/ai_service.h"
#include "core/services/connectivity_service.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/services/websocket_service.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/rounded_panel.h"
#include "features/chat/data/datasources/cache_test_support.h"
#include "features/chat/data/datasources/sqlite_summary_store.h"
#include "features/chat/data/services/chat_summary_service.h"
#include "features/chat/presentation/summary/summary_history_screen.h"
#include "features/chat/presentation/summary/summary_views.h"
#include "l10n/app_localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/async/sleep.h"
#include "libs/dotenv/dotenv.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/fake_service/service_bases.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

Message line(int second, MessageType type = MessageType::ic, bool deleted = false) {
    Message m;
    m.messageId = u"m%1"_s.arg(second);
    m.chatId = u"c1"_s;
    m.content = u"The door creaks open."_s;
    m.messageType = type;
    m.deleted = deleted;
    m.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + second);
    return m;
}

// Pieces "p0 " … 30 ms apart on the fake clock, then the closing piece; holds before the end until let go.
class PacedSummaries : public ChatSummaryService {
public:
    using ChatSummaryService::ChatSummaryService;
    // Replaces the generation itself, so no socket traffic takes place and nothing is written to
    // the store here. The sheet sees just the pieces passed to `onChunk`. `clock` must be set
    // before the call, because it is dereferenced without a check.
    QCoro::Task<void> startSummaryGeneration(QString, QString locale, qint64, QList<Message> messages,
                                             ChunkSink onChunk, std::shared_ptr<bool> cancelled) override {
        // Counted before the first pause, so a generation shows up here as soon as it starts, even
        // if it is cancelled later.
        ++generations;
        lastLocale = locale;
        lastMessages = messages;
        for (int i = 0; i < pieces; ++i) {
            QCoro::Task<> pause = async::sleep(*clock, 30);
            co_await std::move(pause);
            // Checked after each pause and before the piece goes out: a run cancelled while
            // sleeping sends neither that piece nor the closing one.
            if (cancelled && *cancelled) {
                co_return;
            }
            onChunk(AiStreamChunk{u"p%1 "_s.arg(i), false, std::nullopt});
        }
        // The closing piece has empty text, so the finished summary is exactly the joined pieces:
        // with 3 of them, "p0 p1 p2 " including the trailing space.
        onChunk(AiStreamChunk{QString(), true, std::nullopt});
    }
    // Borrowed from the fixture, which sets it in `SetUp`; it has to be the clock the test
    // advances, or the pauses would not end.
    async::Clock* clock = nullptr;
    int pieces = 3;
    int generations = 0;
    QString lastLocale;
    // The list as the sheet handed it over, after the sheet's own filtering, which is what the
    // streaming test inspects.
    QList<Message> lastMessages;
};

class ChatSummarySheetTest : public ::testing::Test {
protected:
    ChatSummarySheetTest() : connectivity_(std::make_unique<testing::FakeReachabilitySource>()) {}
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        env_.loadFromString(u"WEBSOCKET_URL="_s + stub_.wsUrl().toString());
        tokens_.token = u"alice"_s;
        testing::await(connectivity_.initialize());
        WebSocketService::Options options;
        options.clock = &clock_;
        options.env = &env_;
        socket_ = std::make_unique<WebSocketService>(tokens_, connectivity_, nullptr, nullptr, options);
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
        ai_ = std::make_unique<AiService>(*http_, stub_.url(fake::base::chat).toString(), &clock_);
        store_ = std::make_unique<SqliteSummaryStore>(cache_testing::memoryDatabase());
        summaries_ = std::make_unique<ChatSummaryService>(*store_, *ai_, *socket_, &clock_);
        // Shares store, AI service and socket with the real one, so a test can switch between the
        // two by passing a different pointer to `open`.
        paced_ = std::make_unique<PacedSummaries>(*store_, *ai_, *socket_, &clock_);
        paced_->clock = &clock_;
        credits_ = std::make_unique<CreditsService>(*http_, prefs_.preferences,
                                                    stub_.url(fake::base::credits).toString());
        setBalance(1000);
        // Connected last, once token, connectivity and balance are in place; price estimates and
        // real generations go over this socket.
        testing::await(socket_->connect());
    }
    // Runs before the members are destroyed, so routes are popped while the services they may use
    // still exist.
    void TearDown() override { window_.navigator()->popUntil({}); }

    void setBalance(qint64 credits) {
        // The server's figure changes first, then the client's held balance is reset to none, so
        // that an amount from before the change does not linger on the client.
        stub_.state<fake::CosmeticsState>().balances[u"alice"_s] = credits;
        credits_->setBalance(std::nullopt);
    }
    ChatSummaryBottomSheet::Services services(ChatSummaryService& summaries) {
        ChatSummaryBottomSheet::Services s;
        s.summaries = &summaries;
        s.credits = credits_.get();
        // Read on each call and not copied now, so a test may change `settings_` before it opens
        // the next sheet.
        s.modelSettings = [this] { return settings_; };
        s.estimate = [this](QString chatId) -> QCoro::Task<qint64> {
            // Counted before the request is sent, so an estimate that the server refuses still
            // counts as asked.
            ++estimates_;
            QCoro::Task<EstimateSummaryCostResponse> asking = socket_->requestEstimateSummaryCost(chatId);
            const EstimateSummaryCostResponse answer = co_await std::move(asking);
            co_return answer.creditsNeeded;
        };
        s.consent = [](QWidget*) -> QCoro::Task<bool> { co_return true; };
        // Stands for the purchase dialog: notes the credits it was offered even when the answer is
        // no. On a yes the balance is refilled before returning, so the generation that follows
        // finds 1000 credits.
        s.paywall = [this](QWidget*, qint64 credits) -> QCoro::Task<bool> {
            offered_.append(credits);
            if (buy_) {
                setBalance(1000);
            }
            co_return buy_;
        };
        s.openHistory = [this](QWidget*, QString chatId) { historyOpened_.append(chatId); };
        // A fixed value that differs from plain "en", so the streaming test can tell that the
        // sheet passes on this locale.
        s.locale = [](const QWidget*) { return u"pt_BR"_s; };
        s.clock = &clock_;
        return s;
    }
    // `messageCount` is the size of the chat as the sheet is told it and need not match `loaded_`;
    // staleness tests use 52 with two loaded messages. Without a second argument the real service
    // is used.
    ChatSummaryBottomSheet* open(qint64 messageCount, ChatSummaryService* summaries = nullptr) {
        SummaryMessages messages;
        // An empty optional means the messages are not loaded yet, which is a different case from
        // a loaded but empty list.
        messages.loaded = [this]() -> std::optional<QList<Message>> { return loaded_; };
        auto* sheet = new ChatSummaryBottomSheet(
            u"c1"_s, messageCount, messages, services(summaries ? *summaries : *summaries_), window_.home());
        // Destroys the sheet from an earlier `open`, so pointers to it or to its child widgets
        // must not be used after this.
        sheet_.reset(sheet);
        window_.add(sheet);
        sheet->show();
        return sheet;
    }
    // Runs the clock in 30 ms steps until `done` (or 3 s of fake time).
    bool runUntil(const std::function<bool()>& done) {
        // Each step moves the fake clock by 30 ms, the pause between two paced pieces, then lets
        // the event loop run so that the woken coroutine can go on. `done` is called many times
        // and should have no side effects.
        for (int i = 0; i < 100 && !done(); ++i) {
            clock_.advance(30);
            testing::settleFor(5);
        }
        // A last wait with the fake clock standing still, for work that depends on real events
        // such as socket replies. The result says whether `done` came true.
        return testing::spinUntil(done, 3000);
    }
    // Fills only the latest-summary slot; the history list stays as it was, which the history
    // tests rely on.
    void storeLatest(qint64 count, const QString& text = u"## Where we are\n\nThe party rests."_s) {
        SummaryRecord record;
        record.chatId = u"c1"_s;
        record.summary = text;
        record.messageCountAtGeneration = count;
        record.generatedAtMs = 1'700'000'000'000;
        record.provider = u"venice"_s;
        testing::await(store_->saveLatest(record));
    }
    QString badge(ChatSummaryBottomSheet* sheet) {
        QWidget* b = sheet->generateButton()
                         ? sheet->generateButton()->findChild<QWidget*>(u"summary-price-badge"_s)
                         : nullptr;
        // Empty both when there is no generate button and when the button has no badge, so an
        // empty string reads as "no price shown".
        return b ? b->accessibleName() : QString();
    }

    fake::FakeService stub_;
    async::FakeClock clock_;
    dotenv::DotEnv env_;
    testing::FakeIdTokenSource tokens_;
    ConnectivityService connectivity_;
    cache_testing::TempPreferences prefs_;
    std::unique_ptr<WebSocketService> socket_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<AiService> ai_;
    std::unique_ptr<SqliteSummaryStore> store_;
    std::unique_ptr<ChatSummaryService> summaries_;
    std::unique_ptr<PacedSummaries> paced_;
    std::unique_ptr<CreditsService> credits_;
    ModelSettings settings_;
    // One line in character and one out of character: enough story for generating to be possible
    // in tests that do not set their own list.
    std::optional<QList<Message>> loaded_ = QList<Message>{line(1), line(2, MessageType::ooc)};
    int estimates_ = 0;
    QList<qint64> offered_;
    bool buy_ = true;
    QStringList historyOpened_;
    testing::ControlsWindow window_;
    // Declared after `window_` so that it is destroyed before it. The other way round, a Qt parent
    // in the window could delete the sheet first and this pointer would delete it again.
    std::unique_ptr<ChatSummaryBottomSheet> sheet_;
};

TEST_F(ChatSummarySheetTest, AStoredSummaryShowsAtOnceMarkedStaleWhenTheChatGrewSince) {
    // Made at 40 messages: opened at 52 there are 12 newer ones and the chip must show, opened at
    // 40 there are none and it must be absent.
    storeLatest(40);
    for (const auto& [count, stale] : {std::pair{52, true}, std::pair{40, false}}) {
        ChatSummaryBottomSheet* sheet = open(count);
        ASSERT_TRUE(
            testing::spinUntil([&] { return sheet->view() == ChatSummaryBottomSheet::View::loaded; }));
        EXPECT_EQ(sheet->findChild<QWidget*>(u"chat-summary-stale"_s) != nullptr, stale) << count;
        if (stale) {
            // A rounded chip in the tertiary container colours.
            auto* chip = qobject_cast<RoundedPanel*>(sheet->findChild<QWidget*>(u"chat-summary-stale"_s));
            ASSERT_NE(chip, nullptr);
            const std::shared_ptr<const ToolkitTheme> heldTheme = ThemeScope::of(sheet);
            const ColorScheme& scheme = heldTheme->scheme;
            // A theme without a tertiary colour falls back to the secondary one; the chip is that
            // colour at 18 % opacity.
            QColor tone = scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
            tone.setAlphaF(0.18f);
            EXPECT_EQ(chip->fill(), tone);
        }
        ASSERT_NE(sheet->summaryText(), nullptr);
        EXPECT_TRUE(sheet->summaryText()->shownText().contains(u"The party rests."_s));
        // The stored text starts with "## Where we are", so a first block of kind heading shows
        // that the markdown was parsed and not shown raw.
        EXPECT_EQ(sheet->summaryText()->layout().blocks().front().kind, MarkdownLayout::BlockKind::heading);
        QPushButton* history = sheet->findChild<QPushButton*>(u"chat-summary-history"_s);
        ASSERT_NE(history, nullptr);
        // Clicked in both rounds, so the chat id must have been recorded twice, once per sheet.
        history->click();
    }
    EXPECT_EQ(historyOpened_, (QStringList{u"c1"_s, u"c1"_s}));
}

TEST_F(ChatSummarySheetTest, ThePriceIsAskedUnlessTheOwnKeyPaysAndShownOnlyAboveZero) {
    auto& realtime = stub_.state<fake::RealtimeState>();
    struct Case {
        const char* name;
        bool ownKey;
        fake::RealtimeState::EstimateMode mode;
        int credits;
        int asked;
        QString badge;
    } cases[] = {
        {"a price of 3", false, fake::RealtimeState::EstimateMode::answer, 3, 1, u"3"_s},
        {"free", false, fake::RealtimeState::EstimateMode::answer, 0, 1, QString()},
        {"refused estimate", false, fake::RealtimeState::EstimateMode::error, 3, 1, QString()},
        {"own key", true, fake::RealtimeState::EstimateMode::answer, 3, 0, QString()},
    };
    // All cases share one fixture, so settings, estimate mode and the counter are set anew for
    // each before the sheet is opened.
    for (const Case& c : cases) {
        settings_ = ModelSettings{};
        if (c.ownKey) {
            settings_.key = SavedModelKey{u"openrouter"_s, u"some-model"_s, u"…abcd"_s};
        }
        realtime.estimateMode = c.mode;
        // The refused case also has a price of 3 set, so a badge there would mean that a number
        // was shown despite the refusal.
        realtime.estimate.insert(u"creditsNeeded"_s, c.credits);
        estimates_ = 0;
        ChatSummaryBottomSheet* sheet = open(2);
        ASSERT_TRUE(testing::spinUntil([&] { return !sheet->estimateLoading(); })) << c.name;
        // Leaves time after loading ends for a late badge or a second request, which the next two
        // checks would then catch.
        testing::settleFor(20);
        EXPECT_EQ(estimates_, c.asked) << c.name;
        EXPECT_EQ(badge(sheet), c.badge) << c.name;
        EXPECT_TRUE(sheet->generateButton()->isEnabled()) << c.name << ": generating stays possible";
    }
}

TEST_F(ChatSummarySheetTest, OnlyInCharacterOrNarratorLinesThatStandCountAsStory) {
    // Each case gives the messages and whether they hold any story. That decides both whether the
    // button is enabled and which of two titles appears; unloaded messages count as no story.
    struct Case {
        const char* name;
        std::optional<QList<Message>> messages;
        bool story;
    } cases[] = {
        {"out of character only", QList<Message>{line(1, MessageType::ooc), line(2, MessageType::system)},
         false},
        {"a deleted line in character", QList<Message>{line(1, MessageType::ic, true)}, false},
        {"narration", QList<Message>{line(1, MessageType::narrator)}, true},
        {"not loaded", std::nullopt, false},
    };
    const AppLocalizations& texts = AppLocalizations::of(window_.home());
    for (const Case& c : cases) {
        loaded_ = c.messages;
        ChatSummaryBottomSheet* sheet = open(1);
        EXPECT_EQ(sheet->view(), ChatSummaryBottomSheet::View::initial) << c.name;
        EXPECT_EQ(sheet->generateButton()->isEnabled(), c.story) << c.name;
        bool titled = false;
        // The title is looked for by its text among all labels, so the check does not depend on
        // where in the sheet it stands.
        for (QLabel* label : sheet->findChildren<QLabel*>()) {
            titled = titled ||
                     label->text() == (c.story ? texts.getAiPoweredSummary() : texts.noRoleplayContentYet());
        }
        EXPECT_TRUE(titled) << c.name;
    }
}

TEST_F(ChatSummarySheetTest, AGenerationStreamsUnderTheCursorEndsLoadedAndIsKeptInTheHistory) {
    // Four kinds of line: m1 in character, m2 system, m3 out of character, m4 deleted. Only m1 and
    // m3 should be sent; m3 goes along although such a line alone would not count as story.
    loaded_ = QList<Message>{line(1), line(2, MessageType::system), line(3, MessageType::ooc),
                             line(4, MessageType::ic, true)};
    // Ten pieces at 30 ms take 300 ms of fake time, which leaves room to observe the text while it
    // is still growing and is well within the 3 s of `runUntil`.
    paced_->pieces = 10;
    ChatSummaryBottomSheet* sheet = open(4, paced_.get());
    // Started without waiting for it: the run sleeps on the fake clock, which moves only when this
    // test advances it in `runUntil`.
    auto run = testing::start(sheet->generateSummary());
    ASSERT_TRUE(runUntil([&] { return sheet->view() == ChatSummaryBottomSheet::View::streaming; }));
    ASSERT_NE(sheet->cursor(), nullptr);
    EXPECT_TRUE(sheet->cursor()->running());
    // Kept to compare later: the same view must take the new pieces. A view rebuilt for each piece
    // would fail the pointer check below.
    SummaryMarkdownView* growing = sheet->summaryText();
    const QString early = growing->markdown();
    ASSERT_TRUE(runUntil([&] { return sheet->summaryText() && sheet->summaryText()->markdown() != early; }));
    EXPECT_EQ(sheet->summaryText(), growing) << "the text grows in place";
    EXPECT_EQ(sheet->cursor()->size(), QSize(4, 16)) << "a 2 × 16 bar with 2 px before it";
    ASSERT_TRUE(runUntil([&] { return run->done; }));
    ASSERT_TRUE(testing::spinUntil([&] { return sheet->view() == ChatSummaryBottomSheet::View::loaded; }));
    EXPECT_EQ(sheet->summaryText()->markdown(), u"p0 p1 p2 p3 p4 p5 p6 p7 p8 p9 "_s);
    // Generated at 4 messages and shown at 4, so nothing is newer than the summary.
    EXPECT_EQ(sheet->findChild<QWidget*>(u"chat-summary-stale"_s), nullptr);
    EXPECT_EQ(paced_->lastLocale, u"pt_BR"_s);
    ASSERT_EQ(paced_->lastMessages.size(), 2) << "neither deleted nor system lines are sent";
    EXPECT_EQ(paced_->lastMessages[0].messageId, u"m1"_s);
    EXPECT_EQ(paced_->lastMessages[1].messageId, u"m3"_s);

    // Over the socket, the finished summary becomes the latest and joins the history.
    ChatSummaryBottomSheet* real = open(4);
    // The second `open` has destroyed the first sheet, so `sheet` and `growing` are dangling from
    // here on.
    auto again = testing::start(real->generateSummary());
    ASSERT_TRUE(runUntil([&] { return again->done; }));
    ASSERT_TRUE(testing::spinUntil([&] { return real->view() == ChatSummaryBottomSheet::View::loaded; }));
    EXPECT_EQ(real->summaryText()->markdown(), u"The party met at the inn."_s);
    const QList<SummaryHistoryRecord> history = testing::await(store_->history(u"c1"_s));
    // One record although two generations ran: the paced one writes nothing to the store, so this
    // one comes from the real service.
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].summary, u"The party met at the inn."_s);
    EXPECT_EQ(history[0].messageCountAtGeneration, 4);
}

TEST_F(ChatSummarySheetTest, TheCursorFadesInAndOutOverHalfASecondEachWay) {
    struct Case {
        qint64 at;
        double opacity;
    } cases[] = {{0, 0.0}, {250, 0.5}, {500, 1.0}, {750, 0.5}, {1000, 0.0}, {1500, 1.0}};
    // One full cycle takes 1000 ms, so 1500 falls on the same peak as 500. The values at 250 and
    // 750 are midpoints, where a symmetric easing also gives 0.5 and cannot be told from a
    // straight line.
    for (const Case& c : cases) {
        EXPECT_NEAR(StreamingCursor::opacityAt(c.at), c.opacity, 1e-9) << c.at;
    }
    // A straight ramp would give 100 / 500 = 0.2 here, so a value under 0.1 can only come from a
    // curve that starts slowly.
    EXPECT_LT(StreamingCursor::opacityAt(100), 0.1) << "eased, not linear";
}

TEST_F(ChatSummarySheetTest, TooFewCreditsOpenThePaywallAndItsYesStartsTheGeneration) {
    // Gives the sheet a stored summary to open with, so the later text "p0 p1 p2 " shows that the
    // new generation replaced it.
    storeLatest(2);
    setBalance(0);
    ChatSummaryBottomSheet* sheet = open(2, paced_.get());
    ASSERT_TRUE(testing::spinUntil([&] { return sheet->view() == ChatSummaryBottomSheet::View::loaded; }));
    auto run = testing::start(sheet->generateSummary());
    ASSERT_TRUE(runUntil([&] { return paced_->generations == 1 && run->done; }));
    ASSERT_EQ(offered_.size(), 1);
    // Only a lower bound: the test requires that some credits are asked for and leaves the exact
    // amount open.
    EXPECT_GE(offered_[0], 1);
    ASSERT_TRUE(runUntil([&] { return sheet->view() == ChatSummaryBottomSheet::View::loaded; }));
    EXPECT_EQ(sheet->summaryText()->markdown(), u"p0 p1 p2 "_s);

    // Declined: the sheet stays on the initial view and nothing is generated.
    buy_ = false;
    // The first purchase refilled the balance to 1000, so it has to be emptied again or the
    // paywall would have no reason to open.
    setBalance(0);
    auto again = testing::start(sheet->generateSummary());
    // Waits for the second offer as well as the end of the run, so a run that finished without
    // asking would not pass.
    ASSERT_TRUE(runUntil([&] { return again->done && offered_.size() == 2; }));
    testing::settleFor(20);
    // Still the one generation from the accepted purchase; the declined attempt did not reach the
    // service.
    EXPECT_EQ(paced_->generations, 1);
    EXPECT_EQ(sheet->view(), ChatSummaryBottomSheet::View::initial);
}

TEST_F(ChatSummarySheetTest, AnOwnKeyFailureIsWordedAndOtherFailuresAreNot) {
    auto& realtime = stub_.state<fake::RealtimeState>();
    const AppLocalizations& texts = AppLocalizations::of(window_.home());
    struct Case {
        QJsonObject error;
        QString shown;
    } cases[] = {
        {QJsonObject{
             {"action"_L1, u"aiError"_s}, {"error"_L1, u"refused"_s}, {"ownKey"_L1, u"key_no_credit"_s}},
         u"Your provider account has run out of credit."_s},
        {QJsonObject{{"action"_L1, u"aiError"_s}, {"error"_L1, u"model overloaded"_s}},
         texts.somethingWentWrong()},
    };
    // The first error carries an `ownKey` code and gets its own sentence. The second has only a
    // server text, "model overloaded", which must not reach the user; the general message is shown
    // instead.
    for (const Case& c : cases) {
        // With no text to send first, the failure is the whole answer and the sheet has to end in
        // the error view.
        realtime.aiChunks = {};
        realtime.aiError = c.error;
        ChatSummaryBottomSheet* sheet = open(2);
        auto run = testing::start(sheet->generateSummary());
        ASSERT_TRUE(runUntil([&] { return run->done; }));
        ASSERT_TRUE(testing::spinUntil([&] { return sheet->view() == ChatSummaryBottomSheet::View::error; }));
        QLabel* why = sheet->findChild<QLabel*>(u"chat-summary-error-text"_s);
        ASSERT_NE(why, nullptr);
        EXPECT_EQ(why->text(), c.shown);
        EXPECT_NE(sheet->findChild<QPushButton*>(u"chat-summary-retry"_s), nullptr);
    }
}

TEST_F(ChatSummarySheetTest, ASummaryHoldingRawHtmlShowsItAsText) {
    storeLatest(2,
                u"The <b>duke</b> fell. <img src=\"https://example.com/x.png\"> <script>alert(1)</script>"_s);
    ChatSummaryBottomSheet* sheet = open(2);
    ASSERT_TRUE(testing::spinUntil([&] { return sheet->view() == ChatSummaryBottomSheet::View::loaded; }));
    // The tags must appear letter by letter in the shown text; had they been read as markup, they
    // would be missing from it.
    const QString shown = sheet->summaryText()->shownText();
    EXPECT_TRUE(shown.contains(u"<b>duke</b>"_s)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u"<script>alert(1)</script>"_s)) << shown.toStdString();
    sheet->summaryText()->selectAll();
    // Selecting everything must give the same characters as are shown, tags included.
    EXPECT_EQ(sheet->summaryText()->selectedText(), shown);
}

TEST_F(ChatSummarySheetTest, TheLocaleIsLanguageThenCountry) {
    EXPECT_EQ(ChatSummaryBottomSheet::localeOf(u"en"_s), u"en"_s);
    // The separator becomes an underscore and the country upper case, whichever form comes in:
    // "pt-BR" gives "pt_BR" and "zh_cn" gives "zh_CN". A bare language stays as it is.
    EXPECT_EQ(ChatSummaryBottomSheet::localeOf(u"pt-BR"_s), u"pt_BR"_s);
    EXPECT_EQ(ChatSummaryBottomSheet::localeOf(u"zh_cn"_s), u"zh_CN"_s);
}

// --- The history page ---------------------------------------------------------------------------------

class SummaryHistoryTest : public ChatSummarySheetTest {
protected:
    // Adds to the history only and leaves the latest summary alone, the counterpart of
    // `storeLatest`. The time is passed in because the list is ordered by it.
    void addPast(qint64 atMs, qint64 count, const QString& text) {
        SummaryHistoryRecord r;
        r.chatId = u"c1"_s;
        r.summary = text;
        r.generatedAtMs = atMs;
        r.messageCountAtGeneration = count;
        r.provider = u"venice"_s;
        testing::await(store_->addToHistory(r));
    }
    SummaryHistoryScreen* openHistory() {
        auto* page = new SummaryHistoryScreen(u"c1"_s, *store_, window_.home());
        page_.reset(page);
        window_.add(page);
        page->show();
        // Returns once the first load has settled, either with records or empty. This is an EXPECT
        // because ASSERT cannot be used in a function that returns a value; on a timeout the page
        // is still returned.
        EXPECT_TRUE(testing::spinUntil([&] {
            return std::holds_alternative<SummaryHistoryLoaded>(page->cubit().state()) ||
                   std::holds_alternative<SummaryHistoryEmpty>(page->cubit().state());
        }));
        return page;
    }
    // Searches from the top-level window because a dialog need not be a child of the page. A
    // failed ASSERT here ends only this helper, and the calling test goes on.
    void answer(const QString& key) {
        ASSERT_TRUE(
            testing::spinUntil([&] { return window_.window()->findChild<QPushButton*>(key) != nullptr; }));
        window_.window()->findChild<QPushButton*>(key)->click();
    }
    void cancelDialog() {
        ASSERT_TRUE(testing::spinUntil([&] { return window_.topContent() != nullptr; }));
        const AppLocalizations& texts = AppLocalizations::of(window_.home());
        for (QPushButton* b : window_.topContent()->findChildren<QPushButton*>()) {
            if (b->text() == texts.cancel()) {
                b->click();
                // Leaves the loop at once, since the click may close the dialog and with it the
                // buttons still in the list.
                return;
            }
        }
        FAIL() << "no cancel";
    }
    void TearDown() override {
        // The page goes before the base class pops the routes and long before the store it refers
        // to is destroyed.
        page_.reset();
        ChatSummarySheetTest::TearDown();
    }
    std::unique_ptr<SummaryHistoryScreen> page_;
};

TEST_F(SummaryHistoryTest, OnAWideWindowTheListIsHeldTo720AndCentred) {
    addPast(1'700'000'000'000, 4, u"a summary"_s);
    window_.window()->resize(1400, 700);
    SummaryHistoryScreen* page = openHistory();
    QWidget* body = page->findChild<QWidget*>(u"summary-history-body"_s);
    ASSERT_NE(body, nullptr);
    // The resize takes effect through the event loop, so the geometry is measured only after the
    // page has really become wide.
    ASSERT_TRUE(testing::spinUntil([&] { return page->width() > 1000; }));
    testing::settleFor(50);
    const QRect shown(body->mapTo(page, QPoint(0, 0)), body->size());
    EXPECT_EQ(shown.width(), SummaryHistoryScreen::kMaxWidth);
    // The tolerance of 12 px is far below the error of a body stuck to the left: on a page 1000 px
    // wide, a 720 px body there would have its centre near 360 instead of 500.
    EXPECT_NEAR(shown.center().x(), page->rect().center().x(), 12) << "centred, not against the left edge";
}

TEST_F(SummaryHistoryTest, NoPastSummariesShowTheEmptyViewWithoutClearAll) {
    // A latest summary exists but the history is empty, so the empty view also shows that the page
    // does not list the latest one.
    storeLatest(3);
    SummaryHistoryScreen* page = openHistory();
    EXPECT_NE(page->findChild<QWidget*>(u"summary-history-empty"_s), nullptr);
    EXPECT_EQ(page->clearAllButton(), nullptr);
}

TEST_F(SummaryHistoryTest, DeletingTheLastRecordLeavesTheEmptyViewAndCancellingChangesNothing) {
    // The text starts with a list so that the card's first block can be checked as a list item,
    // and the count of 1 tests the wording for a single message.
    addPast(1'700'000'000'000, 1, u"- one\n- two"_s);
    SummaryHistoryScreen* page = openHistory();
    ASSERT_NE(page->clearAllButton(), nullptr);
    QWidget* card = page->findChild<QWidget*>(u"summary-history-card-1"_s);
    ASSERT_NE(card, nullptr);
    QLabel* count = card->findChild<QLabel*>(u"summary-history-count"_s);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), u"1 msgs"_s) << "one form for every count";
    auto* text = card->findChild<SummaryMarkdownView*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->layout().blocks().front().kind, MarkdownLayout::BlockKind::listItem);

    card->findChild<QToolButton*>(u"summary-history-delete-1"_s)->click();
    cancelDialog();
    // Gives a deletion wrongly started by cancelling time to reach the store before it is counted.
    testing::settleFor(50);
    EXPECT_EQ(testing::await(store_->history(u"c1"_s)).size(), 1);

    // The button is looked up again from the page, so this does not depend on the earlier `card`
    // having survived the cancelled dialog.
    page->findChild<QToolButton*>(u"summary-history-delete-1"_s)->click();
    answer(u"summary-history-delete-confirm"_s);
    ASSERT_TRUE(
        testing::spinUntil([&] { return page->findChild<QWidget*>(u"summary-history-empty"_s) != nullptr; }));
    EXPECT_EQ(page->clearAllButton(), nullptr);
    EXPECT_TRUE(testing::await(store_->history(u"c1"_s)).isEmpty());
}

TEST_F(SummaryHistoryTest, ClearingAllKeepsTheLatestSummaryAndListsNewestFirst) {
    storeLatest(9);
    // Inserted oldest first, with the second 15 minutes later, so a list in insertion order would
    // fail the check for "newer" at the front.
    addPast(1'700'000'000'000, 3, u"older"_s);
    addPast(1'700'000'900'000, 6, u"newer"_s);
    SummaryHistoryScreen* page = openHistory();
    // Points into the cubit's current state, so it must not be used once clearing has changed that
    // state.
    const auto* loaded = std::get_if<SummaryHistoryLoaded>(&page->cubit().state());
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->records.size(), 2);
    EXPECT_EQ(loaded->records[0].summary, u"newer"_s);
    const QList<QLabel*> whens = page->findChildren<QLabel*>(u"summary-history-when"_s);
    ASSERT_EQ(whens.size(), 2);
    // The expected text comes from the same formatter because it depends on the machine's time
    // zone; its exact form is checked in a test of its own.
    EXPECT_EQ(whens[0]->text(),
              SummaryHistoryScreen::whenText(1'700'000'900'000, AppLocalizations::of(page).localeName()));

    page->clearAllButton()->click();
    answer(u"summary-history-clear-confirm"_s);
    ASSERT_TRUE(
        testing::spinUntil([&] { return page->findChild<QWidget*>(u"summary-history-empty"_s) != nullptr; }));
    EXPECT_TRUE(testing::await(store_->history(u"c1"_s)).isEmpty());
    // Clearing works on the history alone: the latest summary, made at 9 messages, must still be
    // there.
    const std::optional<SummaryRecord> latest = testing::await(store_->latest(u"c1"_s));
    ASSERT_TRUE(latest.has_value());
    EXPECT_EQ(latest->messageCountAtGeneration, 9);
}

TEST_F(SummaryHistoryTest, TheWhenTextIsTheLocalDateThenTheShortTime) {
    // Built from a local date and time, so the expected "3:04 PM" holds in whatever time zone the
    // test runs.
    const qint64 at = QDateTime(QDate(2024, 1, 5), QTime(15, 4)).toMSecsSinceEpoch();
    EXPECT_EQ(SummaryHistoryScreen::whenText(at, u"en"_s), u"Jan 5, 2024 3:04 PM"_s);
}

// Pictures of the sheet streaming and loaded with the stale chip, and of the history page (by eye).
TEST_F(SummaryHistoryTest, LookAtTheSheetAndTheHistory) {
    // Without a folder to write to the test is skipped, so ordinary runs leave no files behind.
    const QString folder = qEnvironmentVariable("ZT_LOOK_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "ZT_LOOK_DIR not set";
    }
    window_.window()->resize(640, 800);
    paced_->pieces = 40;
    ChatSummaryBottomSheet* sheet = open(4, paced_.get());
    sheet->resize(640, 700);
    auto run = testing::start(sheet->generateSummary());
    // 30 steps of 30 ms make 900 ms, while 40 pieces need 1200 ms, so the picture is taken with
    // the text still streaming.
    for (int i = 0; i < 30; ++i) {
        clock_.advance(30);
        testing::settleFor(5);
    }
    sheet->grab().save(folder + u"/summary-streaming.png"_s);
    // Stored at 2 messages and opened at 9, so the loaded picture includes the stale chip.
    storeLatest(2,
                u"## Where we are\n\nThe crew reached the harbour at dusk.\n\n- The map is torn\n- Mara "
                "owes the captain\n\nNobody trusts the lighthouse keeper."_s);
    ChatSummaryBottomSheet* stored = open(9);
    stored->resize(640, 700);
    testing::spinUntil([&] { return stored->view() == ChatSummaryBottomSheet::View::loaded; });
    QTest::qWait(100);
    stored->grab().save(folder + u"/summary-loaded-stale.png"_s);
    // The sheet is removed before the history page is put into the same window.
    sheet_.reset();
    addPast(1'700'000'000'000, 12, u"The crew set sail."_s);
    addPast(1'700'000'900'000, 30, u"## Landfall\n\n- The island\n- The cave"_s);
    SummaryHistoryScreen* page = openHistory();
    page->resize(640, 700);
    QTest::qWait(100);
    page->grab().save(folder + u"/summary-history.png"_s);
}

}  // namespace
}  // namespace zt
