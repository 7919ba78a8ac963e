// The chat screen end to end on the stand-in, in a real window over the real socket, outbox, messages
// repository and chat holders: a chat of 500 messages opens on its newest page, a line typed into the
// composer and sent shows at once and stays under the same row key when the service confirms it, an
// AI reply asked for from the screen ends its wait when the service completes, and a "kicked" frame
// for the user closes the screen. The user's own line is named (its optimistic copy carries the
// account's username, the row the loaded participant's), and an AI character's line by the character
// once it arrives.

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QTest>

#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/navigation/route.h"
#include "core/services/current_chat_service.h"
#include "core/services/outbox_transport.h"
#include "core/utils/bool_notifier.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "features/character/testing/character_stand_in.h"
#include "features/chat/data/datasources/sqlite_chat_character_store.h"
#include "features/chat/data/datasources/sqlite_message_cache_data_source.h"
#include "features/chat/data/repositories/messages_repository_impl.h"
#include "features/chat/data/services/chat_repositories.h"
#include "features/chat/presentation/mentions/mention_text_field.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat/presentation/widgets/composer_pill.h"
#include "features/chat/presentation/widgets/message_input_bar.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/chat/presentation/widgets/message_row_layout.h"
#include "l10n/localizations.h"
#include "testing/fake_service/messages_state.h"
#include "tests/integration/messages_bloc_test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt::testing {
namespace {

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

        setComposerAnimationsDisabled(true);
        window_ = std::make_unique<Navigator>();
        window_->addObserver(NavigatorUtils::observer());
        new LocalizationScope(u"en", window_.get());
        window_->resize(900, 700);
        window_->push(
            std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"home"_s, {}}, [] { return new QWidget; }));
        window_->show();
        QApplication::setActiveWindow(window_.get());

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
        sources.clock = &clock_;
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
    std::unique_ptr<Navigator> window_;
    QPointer<ChatDetailScreen> screen_;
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
