// The chat screen end to end on the stand-in, in a real window over the real socket, outbox, messages
// repository and chat holders: a chat of 500 messages opens on its newest page, a line typed into the
// composer and sent shows at once and stays under the same row key when the service confirms it, an
// AI reply asked for from the screen ends its wait when the service completes, and a "kicked" frame
// for the user closes the screen. The user's own line is named (its optimistic copy carries the
// account's username, the row the loaded participant's), and an AI character's line by the character
// once it arrives. An AI reply that never comes ends its wait after 30 s (nothing more is asked
// meanwhile); jumps go to the newest line, to a line found only after asking, to a line nobody has
// (given up after 10 s) and to a deleted one; a speaker that never changes ends its confirmation
// after 20 s; a line that arrives with a link and an unknown custom emoji gets its card once and
// its emoji fetched once and drawn; a username event redraws that sender's rows only; the rating
// prompt hears every send and the visit's count when the screen closes; the composer's reply preview
// names a custom emoji once the cache knows it and follows an edit of the replied-to line in place;
// the author picker lists people by their names' sort keys and a character not loaded yet first;
// the keyboard after the hold menu's reply (a tap on the list took it from the composer) presses no
// button of the screen, and the edit dialog's field takes it at once; and pictures of the screen are
// taken.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/ai_consent/ai_features_service.h"
#include "core/connection/app_returns.h"
#include "core/images/app_image_cache.h"
#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/navigation/route.h"
#include "core/navigation/route_host.h"
#include "core/rating/rating_prompt.h"
#include "core/services/current_chat_service.h"
#include "core/services/outbox_transport.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/utils/bool_notifier.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "core/widgets/user_profile_avatar.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/character/testing/character_stand_in.h"
#include "features/chat/data/datasources/sqlite_chat_character_store.h"
#include "features/chat/data/datasources/sqlite_message_cache_data_source.h"
#include "features/chat/data/link_preview_service.h"
#include "features/chat/data/repositories/messages_repository_impl.h"
#include "features/chat/data/services/chat_repositories.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "features/chat/presentation/mentions/mention_text_field.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat/presentation/screens/jump_to_author.h"
#include "features/chat/presentation/widgets/chat_background_layer.h"
#include "features/chat/presentation/widgets/composer_pill.h"
#include "features/chat/presentation/widgets/hold_menu_page.h"
#include "features/chat/presentation/widgets/list_mover.h"
#include "features/chat/presentation/widgets/message_input_bar.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/chat/presentation/widgets/message_options.h"
#include "features/chat/presentation/widgets/message_row_layout.h"
#include "features/chat/presentation/widgets/reply_preview.h"
#include "features/chat/presentation/widgets/row_backdrop.h"
#include "features/emojis/emoji_services.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "libs/async/shared_result.h"
#include "libs/image_cache/cache_manager.h"
#include "libs/image_cache/decoded_image.h"
#include "libs/image_cache/image_pipeline.h"
#include "testing/fake_service/ai_reply_state.h"
#include "testing/fake_service/chat_extras_state.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/emojis_state.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"
#include "tests/integration/messages_bloc_test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt::testing {
namespace {

// The service never saw an ask; the store review is counted.
struct NeverAsked : RatingAskedApi {
    QCoro::Task<qint64> askedAt() override { co_return 0; }
    QCoro::Task<void> record() override { co_return; }
};
struct CountingReviewer : StoreReviewer {
    int requests = 0;
    QCoro::Task<bool> isAvailable() override { co_return true; }
    QCoro::Task<void> requestReview() override {
        ++requests;
        co_return;
    }
};

class ChatScreenEndToEndTest : public MessagesBlocFixture {
protected:
    void SetUp() override {
        MessagesBlocFixture::SetUp();
        CurrentChatService::instance().reset();
        const qint64 start = QDateTime::currentSecsSinceEpoch() - 10'000;
        QList<QJsonObject>& rows = stub_.state<fake::MessagesState>().chats[chatId_];
        for (int i = 0; i < 500; ++i) {
            rows.append(QJsonObject{{"message_id"_L1, u"m%1"_s.arg(i, 3, 10, QChar(u'0'))},
                                    {"chat_id"_L1, chatId_},
                                    {"user_id"_L1, u"bea"_s},
                                    {"content"_L1, u"line %1"_s.arg(i)},
                                    {"message_type"_L1, u"ooc"_s},
                                    {"deleted"_L1, i == 450},
                                    {"created_at"_L1, start + i}});
        }
        outbox_ =
            std::make_unique<OutboxService>(nullptr, nullptr, prefs_.preferences,
                                            std::make_unique<WebSocketOutboxTransport>(*socket_), clock_);
        outbox_->load(u"owner"_s);
        connectSocket();
        messageCache_ = std::make_unique<SqliteMessageCacheDataSource>(db_, prefs_.preferences);
        messagesRepository_ = std::make_unique<MessagesRepositoryImpl>(*chats_, *socket_, *messageCache_);
        characterStore_ = std::make_unique<SqliteChatCharacterStore>(db_);
        charactersRepository_ = std::make_unique<ChatCharactersRepositoryImpl>(*chats_, *characterStore_);
        selectionStorage_ = std::make_unique<CharacterSelectionStorageService>(prefs_.preferences);
        selection_ = std::make_unique<CharacterSelectionRepositoryImpl>(*selectionStorage_);
        emojis_ = std::make_unique<EmojiService>(*http_, prefs_.preferences,
                                                 stub_.url(fake::base::sticker).toString());
        previews_ =
            std::make_unique<LinkPreviewService>(*http_, stub_.url(fake::base::chat).toString(), &clock_);

        setComposerAnimationsDisabled(true);
        window_ = std::make_unique<Navigator>();
        window_->addObserver(NavigatorUtils::observer());
        new LocalizationScope(u"en", window_.get());
        window_->resize(900, 700);
        window_->push(
            std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"home"_s, {}}, [] { return new QWidget; }));
        window_->show();
        QApplication::setActiveWindow(window_.get());

        // An AI character plays in the chat.
        world().characters[chatId_] = QJsonArray{QJsonObject{{u"character_id"_s, u"ch-oracle"_s},
                                                             {u"owner_id"_s, u"u-ann"_s},
                                                             {u"added_at"_s, 1700000000},
                                                             {u"is_ai"_s, true}}};
        Chat chat;
        for (const Chat& listed : chatsBloc_->state().chats) {
            if (listed.id == chatId_) {
                chat = listed;
            }
        }
        ChatScreenSources sources;
        sources.chats = chatsBloc_.get();
        sources.chatRepository = repository_.get();
        sources.connection = &connection_;
        sources.messages = messagesRepository_.get();
        sources.outbox = outbox_.get();
        sources.socket = socket_.get();
        sources.chatCharacters = charactersRepository_.get();
        sources.selection = selection_.get();
        sources.unread = unread_.get();
        sources.userId = [] { return u"owner"_s; };
        sources.account = [] { return std::optional<User>(User{u"owner"_s, {}, {}, u"Owner Ann"_s, {}}); };
        sources.chatService = chats_.get();
        sources.characterRepository = characters_.repository.get();
        sources.aiFeaturesOn = [this] { return aiOn_; };
        sources.emojis = emojis_.get();
        sources.linkPreviews = previews_.get();
        sources.clock = &clock_;
        auto reviewer = std::make_unique<CountingReviewer>();
        reviewer_ = reviewer.get();
        RatingPrompt::Options options;
        options.active = true;
        options.reviewer = std::move(reviewer);
        options.clock = &clock_;
        options.uptimeMs = [this] { return uptimeMs_; };
        rating_ = std::make_unique<RatingPrompt>(prefs_.preferences, std::make_unique<NeverAsked>(),
                                                 std::move(options));
        rating_->setCalmMomentHook([] { return true; });
        sources.rating = rating_.get();
        sources_ = sources;
        window_->push(std::make_unique<ShownAtOncePageRoute>(
            RouteSettings{u"ChatDetailScreen"_s, {}}, [this, chat, sources] {
                screen_ = new ChatDetailScreen(chat, sources);
                return screen_;
            }));
        QApplication::processEvents();
        ASSERT_NE(screen_, nullptr);
        ASSERT_TRUE(spinUntil([&] {
            return screen_->messagesBloc()->state().status == MessagesStatus::success &&
                   screen_->listView()->page() == MessageListView::Page::list;
        }));
    }
    void TearDown() override {
        window_.reset();
        setComposerAnimationsDisabled(false);
        CurrentChatService::instance().reset();
        MessagesBlocFixture::TearDown();
        messagesRepository_.reset();
    }

    QString newestKey() const { return screen_->listView()->model().at(1).key; }
    // The name in the meta line of the newest row, as laid out now.
    QString newestName() const {
        const PaintedRowLayout* layout = screen_->listView()->list().layoutOf(1);
        if (!layout || screen_->listView()->model().at(1).kind != MessageListKinds::message)
            return {};
        for (const auto& piece : static_cast<const MessageRowLayout*>(layout)->meta)
            if (piece.role == MessageRowLayout::Piece::name)
                return piece.text;
        return {};
    }
    const Message& newest() const { return screen_->messagesBloc()->state().messages.last(); }
    int client() { return stub_.sockets().clients().last(); }

    std::unique_ptr<SqliteMessageCacheDataSource> messageCache_;
    std::unique_ptr<MessagesRepositoryImpl> messagesRepository_;
    std::unique_ptr<SqliteChatCharacterStore> characterStore_;
    std::unique_ptr<ChatCharactersRepositoryImpl> charactersRepository_;
    std::unique_ptr<CharacterSelectionStorageService> selectionStorage_;
    std::unique_ptr<CharacterSelectionRepositoryImpl> selection_;
    CharacterStandIn characters_;
    std::unique_ptr<EmojiService> emojis_;
    std::unique_ptr<LinkPreviewService> previews_;
    std::unique_ptr<Navigator> window_;
    std::unique_ptr<RatingPrompt> rating_;
    CountingReviewer* reviewer_ = nullptr;
    qint64 uptimeMs_ = 0;
    bool aiOn_ = true;
    QPointer<ChatDetailScreen> screen_;
    ChatScreenSources sources_;
};

TEST_F(ChatScreenEndToEndTest, ASentLineIsConfirmedUnderItsRowKey) {
    EXPECT_TRUE(CurrentChatService::instance().isViewingChat(chatId_));
    EXPECT_EQ(newest().content, u"line 499"_s);
    EXPECT_EQ(screen_->titleLabel()->text(), u"Tavern"_s);

    ASSERT_NE(screen_->composer(), nullptr);
    screen_->composer()->field()->setFocus();
    QTest::keyClicks(screen_->composer()->field(), u"Evening, all"_s);
    QTest::keyClick(screen_->composer()->field(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return newest().content == u"Evening, all"_s; }));
    ASSERT_TRUE(spinUntil([&] { return screen_->listView()->model().size() > 1; }));
    const QString key = newestKey();
    EXPECT_EQ(screen_->sentCount(), 1);

    ASSERT_TRUE(spinUntil([&] { return newest().status == MessageStatus::sent; }));
    EXPECT_FALSE(newest().messageId.startsWith(u"temp_"_s));
    ASSERT_TRUE(spinUntil([&] { return screen_->listView()->rowForMessageId(newest().messageId) == 1; }));
    EXPECT_EQ(newestKey(), key);
    EXPECT_EQ(stub_.state<fake::MessagesState>().storedCount(), 1);
}

TEST_F(ChatScreenEndToEndTest, TheRatingPromptHearsEverySendAndTheVisitsCountWhenTheScreenCloses) {
    // Lines went out on the two days before; the user has been in front for a minute.
    const QDate today = clock_.now().date();
    const auto day = [](const QDate& date) { return date.toString(u"yyyy-MM-dd"_s); };
    prefs_.preferences.setStringList(RatingPrompt::kDaysKey,
                                     {day(today.addDays(-2)), day(today.addDays(-1))});
    await(rating_->signedIn(u"owner"_s));
    rating_->lifecycleChanged(AppLifecycleState::resumed);
    uptimeMs_ += 60'000;

    for (int i = 1; i <= 3; ++i) {
        screen_->composer()->field()->setFocus();
        QTest::keyClicks(screen_->composer()->field(), u"line of the visit %1"_s.arg(i));
        QTest::keyClick(screen_->composer()->field(), Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return screen_->sentCount() == i; }));
    }
    const QStringList days = prefs_.preferences.getStringList(RatingPrompt::kDaysKey).value_or(QStringList());
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days.last(), day(today));
    EXPECT_EQ(reviewer_->requests, 0);

    // Three sends of this visit on a third day: closing the chat asks once the pause has passed.
    window_->pop();
    ASSERT_TRUE(spinUntil([&] { return screen_.isNull(); }));
    clock_.advance(1000);
    EXPECT_TRUE(spinUntil([&] { return reviewer_->requests == 1; }));
}

TEST_F(ChatScreenEndToEndTest, OwnLinesAreNamedByTheAccountAndAiLinesByTheirCharacter) {
    characters_.seed(u"c-wren"_s, u"Wren"_s);
    screen_->composer()->field()->setFocus();
    QTest::keyClicks(screen_->composer()->field(), u"Evening, all"_s);
    QTest::keyClick(screen_->composer()->field(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return newest().content == u"Evening, all"_s; }));
    EXPECT_EQ(newest().username, u"Owner Ann"_s);  // the optimistic copy carries the account's name
    // The chat's participants are loaded: the user's own line is named by the user's entry there.
    ASSERT_TRUE(
        spinUntil([&] { return screen_->messagesBloc()->state().participants.contains(u"owner"_s); }));
    const QString listed = screen_->messagesBloc()->state().participants.value(u"owner"_s).username;
    ASSERT_FALSE(listed.isEmpty());
    ASSERT_TRUE(spinUntil([&] {
        screen_->listView()->list().layoutNow();
        return newestName() == listed;
    })) << newestName().toStdString();

    stub_.sockets().sendJson(client(),
                             QJsonObject{{"action"_L1, u"newMessage"_s},
                                         {"message"_L1, QJsonObject{{"message_id"_L1, u"ai-1"_s},
                                                                    {"chat_id"_L1, chatId_},
                                                                    {"user_id"_L1, u"ai"_s},
                                                                    {"character_id"_L1, u"c-wren"_s},
                                                                    {"content"_L1, u"Welcome."_s},
                                                                    {"message_type"_L1, u"ic"_s},
                                                                    {"created_at"_L1, 1900000000}}}});
    ASSERT_TRUE(spinUntil([&] { return newest().messageId == u"ai-1"_s; }));
    ASSERT_TRUE(spinUntil([&] {
        screen_->listView()->list().layoutNow();
        return newestName() == u"Wren"_s;
    })) << newestName().toStdString();
}

TEST_F(ChatScreenEndToEndTest, AnAiReplyThatNeverComesEndsItsWaitAfterThirtySeconds) {
    fake::AiReplyState& ai = stub_.state<fake::AiReplyState>();
    ai.outcome = fake::AiReplyState::Outcome::silent;
    screen_->triggerAiResponse(u"ch-oracle"_s);
    ASSERT_TRUE(spinUntil([&] { return screen_->aiReplyPending().value(); }));
    ASSERT_TRUE(spinUntil([&] { return ai.requests.size() == 1u; }));
    clock_.advance(ChatDetailScreen::kAiPendingMs - 1);
    EXPECT_TRUE(screen_->aiReplyPending().value());
    screen_->triggerAiResponse(u"ch-oracle"_s);  // still waiting: nothing more is asked
    QApplication::processEvents();
    clock_.advance(1);
    EXPECT_FALSE(screen_->aiReplyPending().value());
    EXPECT_EQ(ai.requests.size(), 1u);
}

// AI switched off while the chat is open (the Profile's switch): the AI button goes and the list
// stops offering AI, and both come back when AI is switched on again.
TEST_F(ChatScreenEndToEndTest, TheAiButtonAndTheListFollowAiFeaturesSwitchedWhileOpen) {
    auto* button = screen_->findChild<QToolButton*>(u"aiNextButton"_s);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(spinUntil([&] { return button->isVisibleTo(screen_); }));
    EXPECT_TRUE(screen_->listView()->config().aiFeaturesOn);
    aiOn_ = false;
    Q_EMIT aiFeaturesListenable()->changed();
    EXPECT_FALSE(button->isVisibleTo(screen_));
    EXPECT_FALSE(screen_->listView()->config().aiFeaturesOn);
    aiOn_ = true;
    Q_EMIT aiFeaturesListenable()->changed();
    EXPECT_TRUE(button->isVisibleTo(screen_));
    EXPECT_TRUE(screen_->listView()->config().aiFeaturesOn);
}

TEST_F(ChatScreenEndToEndTest, JumpsToLoadedAskedMissingAndDeletedLines) {
    const AppLocalizations& texts = AppLocalizations::of(screen_);
    auto flash = [] { return Flash::current() ? Flash::current()->accessibleName() : QString(); };
    auto jump = [&](const QString& id) {
        auto running = start(screen_->jumpToMessage(id));
        return running;
    };

    // The newest line is index 1 (the typing footer is 0) and needs no history.
    auto newest = jump(u"m499"_s);
    ASSERT_TRUE(spinUntil([&] { return newest->done; }));
    EXPECT_EQ(screen_->highlightedMessageId(), u"m499"_s);
    EXPECT_EQ(screen_->listView()->rowForMessageId(u"m499"_s), 1);
    EXPECT_NE(flash(), texts.loadingHistory());

    // An old line is loaded around it first, then shown.
    auto far = jump(u"m010"_s);
    EXPECT_EQ(flash(), texts.loadingHistory());
    ASSERT_TRUE(spinUntil([&] { return far->done; }));
    EXPECT_EQ(screen_->highlightedMessageId(), u"m010"_s);
    EXPECT_GT(screen_->listView()->rowForMessageId(u"m010"_s), 1);

    // Nobody has this line: given up after 10 s.
    auto missing = jump(u"m-none"_s);
    QApplication::processEvents();
    EXPECT_FALSE(missing->done);
    clock_.advance(ChatDetailScreen::kAskedMessageWaitMs);
    ASSERT_TRUE(spinUntil([&] { return missing->done; }));
    EXPECT_EQ(flash(), texts.messageNotFound());
    EXPECT_FALSE(screen_->highlightedMessageId().has_value()) << "a highlight lasts 2 s";

    auto deleted = jump(u"m450"_s);
    ASSERT_TRUE(spinUntil([&] { return deleted->done; }));
    EXPECT_EQ(flash(), texts.thisMessageHasBeenDeleted());
    EXPECT_FALSE(screen_->highlightedMessageId().has_value());
}

TEST_F(ChatScreenEndToEndTest, ASpeakerThatNeverChangesEndsTheConfirmationAfterTwentySeconds) {
    auto confirming = start(screen_->confirmSpeakingAs(u"ch-never"_s));
    QApplication::processEvents();
    clock_.advance(ChatDetailScreen::kSpeakingAsWaitMs - 1);
    QApplication::processEvents();
    EXPECT_FALSE(confirming->done);
    clock_.advance(1);
    ASSERT_TRUE(spinUntil([&] { return confirming->done; }));
    EXPECT_EQ(confirming->error, nullptr);
}

// Pictures of the screen in both themes at 900 and 1300 px, written to ZT_LOOK_DIR when it is set: a
// group chat with a background picture and the AI reply pending, its menu, the author sheet, and a
// direct chat with its menu. Checked here: the picture shows, the leave entry wears the danger colour
// and the menu's window is cut to its rounded panel.
TEST_F(ChatScreenEndToEndTest, TheScreenAsItLooks) {
    const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
    auto keep = [&](QWidget* w, const QString& name) {
        // Over a mid grey, so what a popup leaves see-through shows.
        QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(128, 128, 128));
        w->render(&image);
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            image.save(dir + u"/chat_screen_"_s + name + u".png"_s);
        }
        return image;
    };
    const QString url = u"https://pictures.example/backdrop.jpg"_s;
    QImage picture(800, 600, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&picture);
        QLinearGradient sky(0, 0, 0, 600);
        sky.setColorAt(0, QColor(40, 70, 130));
        sky.setColorAt(1, QColor(210, 150, 90));
        painter.fillRect(picture.rect(), sky);
    }
    auto decoded = std::make_shared<image_cache::DecodedImage>();
    decoded->frames = {picture};
    for (const int width : {900, 1300}) {
        image_cache::ImageMemoryCache::instance().put(*AppImages::background(url, width, 1.0)->immediateKey(),
                                                      decoded);
    }
    auto update = std::make_shared<ChatSettingsUpdatedResponse>();
    update->chatId = chatId_;
    update->backgroundImages = QStringList{url};
    update->selectedBackgroundIndex = 0;
    update->backgroundOpacity = 0.85;

    for (const char* themeName : {"zantux", "zantux_dark"}) {
        QFile file(testDataDir() + u"/../../app/assets/themes/"_s + QLatin1String(themeName) + u".json"_s);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The application theme, so popups and fields are drawn by the application's style.
        ThemeScope::setAppTheme(
            ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object())));
        for (const int width : {900, 1300}) {
            const QString look = QLatin1String(themeName) + u"_"_s + QString::number(width);
            window_->resize(width, 800);
            QApplication::processEvents();
            screen_->handleResponse(update);
            auto typing = std::make_shared<AiTypingResponse>();
            typing->chatId = chatId_;
            typing->isTyping = true;
            screen_->handleResponse(typing);
            settleFor(60);
            ASSERT_NE(screen_->backgroundLayer(), nullptr);
            EXPECT_TRUE(spinUntil([&] { return screen_->backgroundLayer()->showsPicture(); }))
                << look.toStdString();
            clock_.advance(1000);
            settleFor(30);
            keep(window_.get(), u"group_"_s + look);

            auto* menu = qobject_cast<QMenu*>(screen_->openMenuForLook());
            ASSERT_NE(menu, nullptr);
            settleFor(30);
            EXPECT_FALSE(menu->mask().isEmpty());
            auto* leave = menu->findChild<QWidget*>(u"chat-menu-leave"_s);
            ASSERT_NE(leave, nullptr);
            bool danger = false;
            for (QLabel* label : leave->findChildren<QLabel*>()) {
                danger = danger || label->palette().color(QPalette::WindowText) ==
                                       ThemeScope::of(screen_)->scheme.error;
            }
            EXPECT_TRUE(danger) << "the owner's delete entry is drawn in the danger colour";
            keep(menu, u"group_menu_"_s + look);
            menu->close();
            settleFor(30);

            screen_->menuSelected(u"jump_to_author"_s);
            settleFor(300);
            keep(window_.get(), u"author_sheet_"_s + look);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window_.get(),
                            Qt::Key_Escape);
            window_->top()->navigator()->popUntil([&](const Route* r) { return r->content() == screen_; });
            settleFor(300);
        }
    }

    // A direct chat of the same messages, with its menu.
    Chat direct = screen_->currentChat();
    direct.kind = ChatKind::direct;
    direct.direct = DirectInfo{};
    direct.direct->members = {ChatMember{u"owner"_s, u"Owner"_s, {}}, ChatMember{u"u-ann"_s, u"Ann"_s, {}}};
    ChatScreenSources sources = sources_;
    QPointer<ChatDetailScreen> dm;
    window_->push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"ChatDetailScreen"_s, {}}, [&] {
        dm = new ChatDetailScreen(direct, sources);
        return dm.data();
    }));
    ASSERT_TRUE(spinUntil([&] {
        return dm && dm->messagesBloc() && dm->messagesBloc()->state().status == MessagesStatus::success;
    }));
    settleFor(100);
    EXPECT_EQ(dm->titleLabel()->text(), u"Ann"_s);
    keep(window_.get(), u"direct_1300"_s);
    auto* menu = qobject_cast<QMenu*>(dm->openMenuForLook());
    ASSERT_NE(menu, nullptr);
    settleFor(30);
    EXPECT_NE(menu->findChild<QWidget*>(u"direct-chat-mute"_s), nullptr);
    keep(menu, u"direct_menu_1300"_s);
    menu->close();
}

// The pills' frost is a blur of what lies behind the list. The chat's picture arrives after the list
// first took it (a fresh start), and again after a theme change redraws the picture in the other
// tint: once the picture has settled the pills show it, as a backdrop taken anew then would.
TEST_F(ChatScreenEndToEndTest, ThePillsFrostTheChatPictureOnceItHasArrivedAndSettled) {
    const auto useTheme = [](const QString& name) {
        QFile file(testDataDir() + u"/../../app/assets/themes/"_s + name + u".json"_s);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ThemeScope::setAppTheme(
            ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object())));
    };
    useTheme(u"zantux"_s);
    settleFor(30);
    const QString url = u"https://pictures.example/late.png"_s;
    QByteArray png;
    {
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(QColor(230, 60, 40));
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    AppImageCache::clearMemory();
    image_cache::CacheManager& disk = AppImages::managerFor(std::nullopt, url);
    await(disk.emptyCache());
    async::Completer<void> arrive;
    disk.setFetcher([&](QUrl) -> QCoro::Task<image_cache::FetchAnswer> {
        async::SharedResult<void> wait = arrive.result();
        co_await wait;
        co_return image_cache::FetchAnswer{200, png, u"image/png"_s, {}};
    });
    auto update = std::make_shared<ChatSettingsUpdatedResponse>();
    update->chatId = chatId_;
    update->backgroundImages = QStringList{url};
    update->selectedBackgroundIndex = 0;
    update->backgroundOpacity = 1.0;
    screen_->handleResponse(update);
    settleFor(60);
    ASSERT_NE(screen_->backgroundLayer(), nullptr);
    ASSERT_FALSE(screen_->backgroundLayer()->showsPicture());
    const RowBackdrop& held = *screen_->listView()->rowBackdrop();
    ASSERT_TRUE(spinUntil([&] { return held.ready(); }));

    // The centre of a pill's frost, from the list's backdrop and from one taken now.
    const auto frost = [&](const RowBackdrop& backdrop) {
        QImage canvas(120, 40, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        const QTransform toViewport = QTransform::fromTranslate(100, 120);
        QPainter painter(&canvas);
        backdrop.paintUnder(painter, QRectF(0, 0, 120, 40), 0, &toViewport);
        painter.end();
        return canvas.pixelColor(60, 20);
    };
    const auto expectFresh = [&](const char* when) {
        RowBackdrop fresh(held.viewport(), held.sigma());
        ASSERT_TRUE(spinUntil([&] { return fresh.ready(); })) << when;
        const QColor now = frost(fresh);
        const QColor shown = frost(held);
        EXPECT_GT(now.red(), now.green() + 60) << when << ": the picture is behind the list";
        EXPECT_NEAR(shown.red(), now.red(), 12) << when;
        EXPECT_NEAR(shown.green(), now.green(), 12) << when;
        EXPECT_NEAR(shown.blue(), now.blue(), 12) << when;
    };

    arrive.complete();
    ASSERT_TRUE(spinUntil([&] { return screen_->backgroundLayer()->showsPicture(); }));
    clock_.advance(1000);
    settleFor(60);
    expectFresh("after the picture arrived");

    useTheme(u"zantux_dark"_s);
    settleFor(60);
    clock_.advance(1000);
    settleFor(60);
    expectFresh("after the dark theme");

    // At rest, nothing blurs again.
    const int captures = held.captureCount();
    for (int i = 0; i < 10; ++i) {
        clock_.advance(100);
        settleFor(20);
    }
    EXPECT_EQ(held.captureCount(), captures);
    disk.setFetcher({});
}

TEST_F(ChatScreenEndToEndTest, ALinkGetsItsCardOnceAnEmojiIsFetchedOnceAndARenameRedrawsOnlyItsSender) {
    const QString emoji = u"aaaaaaaa-1111-4222-8333-444444444444"_s;
    const QString link = u"https://news.example/story"_s;
    stub_.state<fake::EmojisState>().emojis[emoji] =
        QJsonObject{{"id"_L1, emoji},
                    {"name"_L1, u"wave"_s},
                    {"url"_L1, stub_.url(u"/files/seed/picture_dusk.png"_s).toString()}};
    stub_.state<fake::ChatExtrasState>().previews[link] =
        QJsonObject{{"url"_L1, link}, {"title"_L1, u"Storm on the flats"_s}, {"site_name"_L1, u"News"_s}};
    auto arrive = [&](const QString& id, const QString& user, const QString& text) {
        stub_.sockets().sendJson(client(),
                                 QJsonObject{{"action"_L1, u"newMessage"_s},
                                             {"message"_L1, QJsonObject{{"message_id"_L1, id},
                                                                        {"chat_id"_L1, chatId_},
                                                                        {"user_id"_L1, user},
                                                                        {"username"_L1, user},
                                                                        {"content"_L1, text},
                                                                        {"message_type"_L1, u"ooc"_s},
                                                                        {"created_at"_L1, 1900000000}}}});
        ASSERT_TRUE(spinUntil([&] { return newest().messageId == id; }));
    };
    arrive(u"cal-1"_s, u"cal"_s, u"plain words"_s);
    arrive(u"bea-1"_s, u"bea"_s, u"read "_s + link + u" :e:"_s + emoji.toUpper() + u":"_s);
    ASSERT_TRUE(spinUntil([&] {
        clock_.advance(100);  // the new rows' entrances play out
        screen_->listView()->list().layoutNow();
        screen_->listView()->list().viewport()->repaint();
        const auto* l = static_cast<const MessageRowLayout*>(screen_->listView()->list().layoutOf(1));
        return l && l->previewed && emojis_->getEmojiById(emoji);
    }));
    const auto* l = static_cast<const MessageRowLayout*>(screen_->listView()->list().layoutOf(1));
    EXPECT_EQ(l->linkTitle, u"Storm on the flats"_s);
    ASSERT_EQ(l->spans.slots.size(), 1);
    EXPECT_EQ(l->spans.slots[0].width, 36);
    screen_->listView()->list().viewport()->repaint();
    EXPECT_EQ(stub_.state<fake::ChatExtrasState>().previewAsks[link], 1);
    EXPECT_EQ(stub_.state<fake::EmojisState>().asks[emoji], 1);

    // A username event of bea: her rows are built again, cal's stays the same object.
    const PaintedListModel& model = screen_->listView()->model();
    auto dataOf = [&](const QString& id) {
        const qsizetype i = screen_->listView()->rowForMessageId(id);
        return i < 0 ? nullptr : model.at(i).data.get();
    };
    const PaintedRowData* bea = dataOf(u"bea-1"_s);
    const PaintedRowData* cal = dataOf(u"cal-1"_s);
    chats_->handleUsernameUpdate(u"Beatrice"_s, u"bea"_s, u"bea"_s);
    QCoreApplication::processEvents();
    EXPECT_NE(dataOf(u"bea-1"_s), bea);
    EXPECT_EQ(dataOf(u"cal-1"_s), cal);
}

TEST_F(ChatScreenEndToEndTest, TheReplyPreviewNamesAnEmojiOnceItIsKnownAndFollowsAnEdit) {
    const QString emoji = u"bbbbbbbb-1111-4222-8333-444444444444"_s;
    stub_.state<fake::EmojisState>().emojis[emoji] =
        QJsonObject{{"id"_L1, emoji},
                    {"name"_L1, u"wave"_s},
                    {"url"_L1, stub_.url(u"/files/seed/picture_dusk.png"_s).toString()}};
    // A version of the newest line that no row shows, so nothing has fetched its emoji yet.
    Message replied = newest();
    replied.content = u" :e:"_s + emoji + u": "_s;
    screen_->listView()->config().onReply(replied);
    auto previewNow = [&] { return qobject_cast<ReplyPreview*>(screen_->composer()->replyPreview()); };
    ASSERT_TRUE(spinUntil([&] { return previewNow() != nullptr; }));
    ReplyPreview* preview = previewNow();
    EXPECT_EQ(preview->line().label, u":Custom Emoji:"_s);
    EXPECT_EQ(preview->findChild<QWidget*>(u"reply-picture"_s), nullptr);

    async::detach(emojis_->fetchEmojiById(emoji), u"test"_s);
    ASSERT_TRUE(spinUntil([&] { return preview->line().label == u":wave:"_s; }));
    EXPECT_NE(preview->findChild<QWidget*>(u"reply-picture"_s), nullptr);
    EXPECT_EQ(previewNow(), preview);

    // The same message edited: the preview shows the new text in place.
    replied.content = u"second thoughts"_s;
    screen_->listView()->config().onReply(replied);
    QCoreApplication::processEvents();
    ASSERT_EQ(previewNow(), preview);
    EXPECT_FALSE(preview->line().label);
    ASSERT_EQ(preview->line().pieces.size(), 1);
    EXPECT_EQ(preview->line().pieces[0].text, u"second thoughts"_s);
    EXPECT_EQ(preview->findChild<QWidget*>(u"reply-picture"_s), nullptr);
}

// A right-click on a line takes the keyboard from the composer (every press on the list does) and
// opens the hold menu; once its reply entry closed it, a key typed next must not reach a button the
// screen happens to hold first (the back arrow, a folder button of the list beside it).
TEST_F(ChatScreenEndToEndTest, TheKeyboardAfterTheHoldMenusReplyPressesNoButton) {
    MentionTextField* field = screen_->composer()->field();
    field->setFocus();
    ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); }));
    const QString id = newest().messageId;
    MessageListView* list = screen_->listView();
    ASSERT_TRUE(spinUntil([&] { return !list->bubbleBoundary(id).rect.isEmpty(); }));
    const QPoint at =
        list->list().viewport()->mapFrom(list, list->bubbleBoundary(id).rect.center().toPoint());
    QTest::mousePress(list->list().viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(list->list().viewport(), Qt::RightButton, {}, at);
    ASSERT_FALSE(field->hasFocus()) << "the press on the list took the keyboard";
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, list->list().viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->list().viewport(), &menuEvent);
    const auto menu = [&] { return window_->findChild<HoldMenuPage*>(); };
    ASSERT_TRUE(spinUntil([&] { return menu() && menu()->progress() >= 1; }));
    QPushButton* reply = nullptr;
    for (QPushButton* b : menu()->findChildren<QPushButton*>()) {
        if (b->text() == u"Reply"_s) {
            reply = b;
        }
    }
    ASSERT_NE(reply, nullptr);
    const int depth = window_->depth();
    reply->click();
    ASSERT_TRUE(spinUntil([&] { return screen_->composer()->replyPreview() != nullptr && !menu(); }));
    ASSERT_EQ(window_->depth(), depth - 1);

    QWidget* focused = QApplication::focusWidget();
    EXPECT_EQ(qobject_cast<QAbstractButton*>(focused), nullptr)
        << "the keyboard went to " << (focused ? focused->objectName().toStdString() : std::string("-"));
    QTest::keyClick(focused ? focused : window_.get(), Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_EQ(window_->depth(), depth - 1) << "a space opened or closed a route";
    EXPECT_TRUE(screen_ && screen_->isVisible());
    EXPECT_NE(screen_->composer()->replyPreview(), nullptr);
}

// The edit dialog's field has the keyboard as soon as the dialog is open: typing changes the text.
TEST_F(ChatScreenEndToEndTest, TheEditDialogsFieldTakesTheKeyboardAtOnce) {
    const Message line = newest();
    async::detach(showEditMessageDialog(screen_, line, screen_->messagesBloc()), u"test"_s);
    QPlainTextEdit* edit = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (edit = window_->findChild<QPlainTextEdit*>(u"edit-message-field"_s)); }));
    EXPECT_TRUE(spinUntil([&] { return edit->hasFocus(); }, 2000))
        << "the keyboard is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    QTest::keyClicks(QApplication::focusWidget(), u"!"_s);
    EXPECT_NE(edit->toPlainText(), line.content);
    EXPECT_TRUE(edit->toPlainText().contains(u'!'));
}

// The edit dialog's field is one line high for a one-line message and grows with the lines written,
// wrapped ones too, up to six; the dialog grows and shrinks with it: no line cut off, no blank below.
TEST_F(ChatScreenEndToEndTest, TheEditDialogsFieldGrowsFromOneToSixLines) {
    const Message line = newest();
    async::detach(showEditMessageDialog(screen_, line, screen_->messagesBloc()), u"test"_s);
    QPlainTextEdit* edit = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (edit = window_->findChild<QPlainTextEdit*>(u"edit-message-field"_s)); }));
    QWidget* dialog = window_->findChild<QWidget*>(u"edit-message-dialog"_s);
    ASSERT_NE(dialog, nullptr);
    QWidget* save = window_->findChild<QWidget*>(u"edit-message-save"_s);
    ASSERT_NE(save, nullptr);
    const int spacing = edit->fontMetrics().lineSpacing();
    const auto showsLines = [&](int lines) {
        return spinUntil([&] {
            // The viewport holds that many lines and not one more, and the dialog no blank under
            // the field: the buttons follow it within the dialog's padding.
            const int room = edit->viewport()->height() - int(2 * edit->document()->documentMargin());
            const QRect inDialog(edit->mapTo(dialog, QPoint(0, 0)), edit->size());
            const int below = save->mapTo(dialog, QPoint(0, 0)).y() - inDialog.bottom();
            return room >= lines * spacing && room < (lines + 1) * spacing &&
                   dialog->rect().contains(inDialog) && below < 3 * spacing;
        });
    };
    const auto say = [&](const QString& text) {
        edit->setPlainText(text);
        QCoreApplication::processEvents();
    };
    say(u"One line"_s);
    EXPECT_TRUE(showsLines(1)) << "one line: " << edit->viewport()->height();
    say(u"One\nTwo\nThree"_s);
    EXPECT_TRUE(showsLines(3)) << "three lines: " << edit->viewport()->height();
    say(QString(u"word "_s).repeated(200));
    EXPECT_TRUE(showsLines(6)) << "a long wrapped line stops at six: " << edit->viewport()->height();
    say(u"1\n2\n3\n4\n5\n6\n7\n8\n9"_s);
    EXPECT_TRUE(showsLines(6)) << "nine lines scroll in six: " << edit->viewport()->height();
    say(QString());
    EXPECT_TRUE(showsLines(1)) << "emptied: " << edit->viewport()->height();
}

// The edit dialog's field draws a message's emoji from the colour emoji face, as its bubble does,
// not as the plain outline forms of the field's own face.
TEST_F(ChatScreenEndToEndTest, TheEditDialogsFieldDrawsEmojiInColour) {
    QFont colourFace(u"Noto Color Emoji"_s);
    colourFace.setStyleStrategy(QFont::NoFontMerging);
    if (QFontInfo(colourFace).family() != u"Noto Color Emoji"_s) {
        GTEST_SKIP() << "no colour emoji face on this machine";
    }
    Message line = newest();
    line.content = u"so glad \U0001F600"_s;
    async::detach(showEditMessageDialog(screen_, line, screen_->messagesBloc()), u"test"_s);
    QPlainTextEdit* edit = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (edit = window_->findChild<QPlainTextEdit*>(u"edit-message-field"_s)); }));
    const auto yellow = [&] {
        const QImage image = edit->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() > 180 && c.green() > 130 && c.blue() < 90 ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_TRUE(spinUntil([&] { return yellow() > 20; })) << "the smile is not drawn in colour: " << yellow();
}

TEST_F(ChatScreenEndToEndTest, TheAuthorPickerListsPeopleInTheirOrderAndUnloadedCharactersFirst) {
    // Two more members, one whose name starts with a mark, and two characters of which one never loads.
    QJsonObject& row = world().chats[chatId_];
    fake::chats::addMember(row, u"u-zed"_s, 1700000000);
    fake::chats::addMember(row, u"u-amy"_s, 1700000000);
    QJsonArray people = row.value("participants"_L1).toArray();
    for (int i = 0; i < people.size(); ++i) {
        QJsonObject p = people[i].toObject();
        const QString id = p.value("user_id"_L1).toString();
        if (id == u"u-zed"_s || id == u"u-amy"_s) {
            p.insert("username"_L1, id == u"u-zed"_s ? u"_zed"_s : u"Amy"_s);
            people[i] = p;
        }
    }
    row.insert("participants"_L1, people);
    characters_.seed(u"ch-aria"_s, u"Aria"_s);
    world().characters[chatId_] = QJsonArray{
        QJsonObject{
            {u"character_id"_s, u"ch-aria"_s}, {u"owner_id"_s, u"u-amy"_s}, {u"added_at"_s, 1700000000}},
        QJsonObject{
            {u"character_id"_s, u"ch-ghost"_s}, {u"owner_id"_s, u"u-zed"_s}, {u"added_at"_s, 1700000001}}};
    Chat chat = screen_->currentChat();
    QPointer<ChatDetailScreen> second;
    window_->push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"ChatDetailScreen"_s, {}}, [&] {
        second = new ChatDetailScreen(chat, sources_);
        return second;
    }));
    QApplication::processEvents();
    ASSERT_TRUE(second);
    ASSERT_TRUE(spinUntil([&] {
        const auto& participants = second->messagesBloc()->state().participants;
        const bool amy = std::any_of(participants.begin(), participants.end(),
                                     [](const ChatParticipant& p) { return p.userId == u"u-amy"_s; });
        return amy && second->charactersBloc()->state().characters.size() == 2 &&
               second->characterInfo()->getCachedOrLoad(u"ch-aria"_s).has_value();
    }));
    second->menuSelected(u"jump_to_author"_s);
    JumpToAuthorSheet* sheet = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (sheet = window_->findChild<JumpToAuthorSheet*>()) != nullptr; }));
    const QStringList rows = sheet->shownRows();
    const qsizetype amy = rows.indexOf(u"Amy"_s);
    const qsizetype zed = rows.indexOf(u"_zed"_s);
    ASSERT_GE(amy, 0);
    ASSERT_GE(zed, 0);
    EXPECT_LT(amy, zed) << "by the names' sort keys: the mark before \"zed\" does not count";
    const qsizetype heading = rows.indexOf(u"Characters"_s);
    ASSERT_GE(heading, 0);
    EXPECT_EQ(rows.mid(heading + 1), (QStringList{u"Loading..."_s, u"Aria"_s}))
        << "a character not loaded yet sorts as an empty name";

    // The sheet as the screen opens it: a bottom sheet with a drag handle, no taller than 80 % of the
    // window, each row keyed and led by the person's or the character's avatar.
    SheetPanel* panel = nullptr;
    for (QWidget* up = sheet; up && !panel; up = up->parentWidget()) {
        panel = qobject_cast<SheetPanel*>(up);
    }
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->hasDragHandle());
    ASSERT_TRUE(spinUntil([&] { return panel->isVisible() && panel->height() > 100; }));
    EXPECT_LE(panel->height(), int(0.8 * window_->height()) + 1);
    QWidget* amyRow = sheet->findChild<QWidget*>(u"jump-author-member-u-amy"_s);
    QWidget* ariaRow = sheet->findChild<QWidget*>(u"jump-author-character-ch-aria"_s);
    ASSERT_TRUE(amyRow && ariaRow);
    EXPECT_TRUE(amyRow->findChild<UserProfileAvatar*>());
    EXPECT_TRUE(ariaRow->findChild<MediaAvatar*>());
    // A tap on a row closes the sheet with that author.
    QTest::mouseClick(amyRow, Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return window_->findChild<JumpToAuthorSheet*>() == nullptr; }));
}

TEST_F(ChatScreenEndToEndTest, AKickedFrameClosesTheScreen) {
    ASSERT_EQ(window_->depth(), 2);
    stub_.sockets().sendJson(client(), QJsonObject{{"action"_L1, u"chatParticipantChanged"_s},
                                                   {"chat_id"_L1, chatId_},
                                                   {"change_type"_L1, u"kicked"_s},
                                                   {"target_user_id"_L1, u"owner"_s},
                                                   {"target_username"_L1, u"Owner"_s},
                                                   {"changed_by"_L1, u"mod"_s},
                                                   {"changed_at"_L1, 1700000000}});
    ASSERT_TRUE(spinUntil([&] { return window_->depth() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return screen_.isNull(); }));
    EXPECT_FALSE(CurrentChatService::instance().isViewingChat(chatId_));
}

}  // namespace
}  // namespace zt::testing
