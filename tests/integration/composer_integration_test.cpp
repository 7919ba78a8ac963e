// The composer end to end on the stand-in, in a real window over the real state holders (messages,
// composer, typing, chat characters) and the real socket and outbox: typing "Hi @Ann", picking Ann
// and sending, then "/roll 2d6"; both arrive at the service and come back into the conversation, the
// first with Ann's mention, the second as the service's roll. And asking for an AI reply: the reply
// arrives; a held-back reply is told, a short balance and an own-key failure are not; offline nothing
// is sent. The second part: a picked file is uploaded to the stand-in's storage, shown in the
// previews and sent with the next message; the service's refusals with and without a text; a video
// cancelled during its upload sends nothing; notes for AI characters are saved and read back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "core/services/outbox_transport.h"
#include "core/utils/top_snackbar_view.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/controls_test_support.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "features/character/data/datasources/character_cache_data_source.h"
#include "features/character/data/services/character_repository.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "features/chat/data/datasources/sqlite_chat_character_store.h"
#include "features/chat/data/datasources/sqlite_message_cache_data_source.h"
#include "features/chat/data/repositories/messages_repository_impl.h"
#include "features/chat/data/services/chat_repositories.h"
#include "features/chat/presentation/ai_reply/ai_reply_failure.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "features/chat/presentation/bloc/chat_room_socket.h"
#include "features/chat/presentation/cubit/message_composer_cubit.h"
#include "features/chat/presentation/cubit/typing_indicator_cubit.h"
#include "features/chat/presentation/mentions/mention_text_field.h"
#include "features/chat/presentation/widgets/ai_context_dialog.h"
#include "features/chat/presentation/widgets/composer_pill.h"
#include "features/chat/presentation/widgets/message_input_bar.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "testing/fake_service/ai_reply_state.h"
#include "testing/fake_service/characters_state.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/upload_store.h"
#include "tests/integration/messages_bloc_test_support.h"
#include "zantu_desktop_video/desktop_video_compressor.h"

using namespace Qt::Literals::StringLiterals;

namespace zt::testing {
namespace {

class ComposerEndToEndTest : public MessagesBlocFixture {
protected:
    // The service's world is filled first, then the objects that read it are made, then the
    // window. A failed ASSERT leaves SetUp at once: GoogleTest then skips the test body but still
    // runs TearDown, which copes with the half-built fixture because resetting an empty unique_ptr
    // does nothing.
    void SetUp() override {
        MessagesBlocFixture::SetUp();
        // Ann is a member of the chat.
        QJsonObject& chat = world().chats[chatId_];
        QJsonArray members = chat.value(u"participants"_s).toArray();
        members.append(
            QJsonObject{{u"user_id"_s, u"u-ann"_s}, {u"username"_s, u"Ann"_s}, {u"is_active"_s, true}});
        chat.insert(u"participants"_s, members);
        // Runs after Ann is written back, since a list fetched earlier would lack her. The result
        // is not used here.
        await(chats_->getChatParticipantsFull(chatId_, true));
        // An AI character plays in the chat; the client knows it only through the character cache.
        world().characters[chatId_] = QJsonArray{QJsonObject{{u"character_id"_s, u"ch-oracle"_s},
                                                             {u"owner_id"_s, u"u-ann"_s},
                                                             {u"added_at"_s, 1700000000},
                                                             {u"is_ai"_s, true}}};
        // The chat's own entry above has ids but no name. "Oracle" stands only in this record, so
        // typing "@Or" can match it only once the record has been fetched.
        stub_.state<fake::CharactersState>().byId[u"ch-oracle"_s] =
            QJsonObject{{u"character_id"_s, u"ch-oracle"_s},
                        {u"name"_s, u"Oracle"_s},
                        {u"tag"_s, u"oracle"_s},
                        {u"created_by"_s, u"u-ann"_s},
                        {u"created_at"_s, 1690000000},
                        {u"updated_at"_s, 1700000000}};
        dotenv::env().loadFromString(u"CHARACTER_API_URL="_s + stub_.url(fake::base::character).toString());
        // This and the next call are static: what they clear belongs to no object made here and
        // would otherwise carry over from an earlier test in the same process.
        CharacterService::resetBatchRouteForTests();
        CharacterRepository::forgetGoneForTests();
        characterService_ =
            std::make_unique<CharacterService>(CharacterService::BalanceRefresher{}, *http_, &clock_);
        characterCache_ = std::make_unique<CharacterCacheDataSource>(prefs_.preferences, clock_);
        characterRepository_ = std::make_unique<CharacterRepository>(*characterService_, *characterCache_,
                                                                     std::make_unique<CharacterChanges>());

        // Messages travel over the socket, as in the app.
        outbox_ =
            std::make_unique<OutboxService>(nullptr, nullptr, prefs_.preferences,
                                            std::make_unique<WebSocketOutboxTransport>(*socket_), clock_);
        // The same user id goes to the composer as myUserId below, and the notes test finds the
        // user's own participant entry by it.
        outbox_->load(u"owner"_s);
        connectSocket();
        await(socket_->joinChat(chatId_));
        // The real messages repository: new messages and acknowledgements come from the socket.
        messageCache_ = std::make_unique<SqliteMessageCacheDataSource>(db_, prefs_.preferences);
        // The bloc gets a plain pointer to this repository while the fixture keeps ownership, so
        // TearDown lets go of it last, after the base class has cleaned up.
        messagesRepository_ = std::make_unique<MessagesRepositoryImpl>(*chats_, *socket_, *messageCache_);
        makeBloc(messagesRepository_.get());
        load();

        room_ = std::make_unique<WebSocketChatRoom>(*socket_);
        characterStore_ = std::make_unique<SqliteChatCharacterStore>(db_);
        charactersRepository_ = std::make_unique<ChatCharactersRepositoryImpl>(*chats_, *characterStore_);
        selectionStorage_ = std::make_unique<CharacterSelectionStorageService>(prefs_.preferences);
        selection_ = std::make_unique<CharacterSelectionRepositoryImpl>(*selectionStorage_);
        characters_ = std::make_unique<ChatCharactersBloc>(*charactersRepository_, *selection_, *room_);
        characters_->add(ChatCharactersLoadRequested{chatId_, false});
        // Waits for the chat's one character before the bar is built, so every test starts with
        // the character list loaded. Its name is still unknown to the client at this point.
        ASSERT_TRUE(spinUntil([&] { return characters_->state().characters.size() == 1; }));
        characterInfo_ = std::make_unique<CharacterInfoBloc>(*characterRepository_, socket_.get());
        composer_ = std::make_unique<MessageComposerCubit>(*bloc_);
        typing_ = std::make_unique<TypingIndicatorCubit>(chatId_, *room_, clock_);

        // A switch outside the fixture, set before the bar exists and turned back in TearDown so
        // that it does not reach later tests.
        setComposerAnimationsDisabled(true);
        window_ = std::make_unique<QWidget>();
        // Belongs to the window and goes with it. English is fixed because the tests compare
        // announced sentences word for word.
        new LocalizationScope(u"en", window_.get());
        auto* column = new QVBoxLayout(window_.get());
        column->addStretch(1);
        MessageInputBar view;
        view.controller = &controller_;
        view.chatId = chatId_;
        view.onSend = [this] { ++afterSends_; };
        ComposerContext context;
        // The pointers in the context are not owned by it. What they point to has to live until
        // the window, and the bar with it, is gone.
        context.composer = composer_.get();
        context.typing = typing_.get();
        context.characters = characters_.get();
        context.messages = bloc_.get();
        context.characterCache = characterInfo_.get();
        context.myUserId = u"owner"_s;
        context.commands = ComposerCommands::over(*socket_);
        context.clock = &clock_;
        context.services = ComposerServices::over(*chats_);
        // Reads picked_ when the picker is opened, so a test sets the file just before calling
        // pickFile(). With picked_ unset the answer is nullopt. As the member is kept, a second
        // pick yields the same file, which the refusal test uses.
        context.pickFile = [this](QWidget*, bool) -> QCoro::Task<std::optional<PickedFile>> {
            std::optional<PickedFile> picked = picked_;  // a copy: co_return would move the member
            co_return picked;
        };
        // The video plug-in's end, telling of a plain H.264 MP4 on a machine without encoders: the
        // composer sends such a file as it is.
        videoNative_.setMethodCallHandler([](const engine::MethodCall& call, engine::MethodResult result) {
            // Only a probe gets facts about the file. Every other method is answered with an empty
            // success, so that its caller gets a reply instead of waiting for one.
            if (call.method == "probe"_L1) {
                result.success(engine::EncodableMap{{"durationMs", 1000},
                                                    {"width", 320},
                                                    {"height", 240},
                                                    {"hasVideo", true},
                                                    {"mp4", true},
                                                    {"h264", true}});
            } else {
                result.success();
            }
        });
        // A factory: each call makes a new preparer with its own compressor. The compressor talks
        // through the app end of videoLink_, and the handler set above answers at the platform
        // end.
        context.videoPreparer = [this] {
            return std::make_unique<VideoPreparer>(
                std::make_unique<DesktopVideoCompressor>(DesktopVideo(&videoLink_.app()), dir_.path()),
                52428800, std::chrono::seconds(120), isHevcVideo, currentVideoHost());
        };
        // Owned by the window as its child; bar_ is only a plain pointer and is not to be used
        // after window_ has been reset.
        bar_ = new MessageInputBarState(view, context, window_.get());
        column->addWidget(bar_);
        window_->resize(700, 500);
        window_->show();
        // Qt gives keyboard focus only inside the active window, so the window is shown and
        // activated before the field asks for focus. processEvents() then delivers the pending
        // show and focus events before a test starts typing.
        QApplication::setActiveWindow(window_.get());
        bar_->field()->setFocus();
        QApplication::processEvents();
    }
    // Users go before what they use: the window with the bar first, then the holders the bar
    // points to, and characterInfo_ before its repository. The members not named here are
    // destroyed with the fixture, in reverse order of declaration.
    void TearDown() override {
        window_.reset();
        typing_.reset();
        composer_.reset();
        characters_.reset();
        characterInfo_.reset();
        characterRepository_.reset();
        setComposerAnimationsDisabled(false);
        MessagesBlocFixture::TearDown();
        messagesRepository_.reset();
    }

    // Gives the first match in list order, or null, so it can serve as a condition in spinUntil.
    // The pointer leads into the bloc's message list and may not outlast a change of state; look
    // the message up again after each wait.
    const Message* arrived(const std::function<bool(const Message&)>& match) const {
        for (const Message& m : bloc_->state().messages) {
            if (match(m)) {
                return &m;
            }
        }
        return nullptr;
    }

    // Outlives the bars that point to it. The notes test gives the same controller to a second
    // bar.
    MentionTextEditingController controller_;
    std::unique_ptr<SqliteMessageCacheDataSource> messageCache_;
    std::unique_ptr<MessagesRepositoryImpl> messagesRepository_;
    std::unique_ptr<WebSocketChatRoom> room_;
    std::unique_ptr<SqliteChatCharacterStore> characterStore_;
    std::unique_ptr<ChatCharactersRepositoryImpl> charactersRepository_;
    std::unique_ptr<CharacterSelectionStorageService> selectionStorage_;
    std::unique_ptr<CharacterSelectionRepositoryImpl> selection_;
    std::unique_ptr<ChatCharactersBloc> characters_;
    std::unique_ptr<CharacterService> characterService_;
    std::unique_ptr<CharacterCacheDataSource> characterCache_;
    std::unique_ptr<CharacterRepository> characterRepository_;
    std::unique_ptr<CharacterInfoBloc> characterInfo_;
    std::unique_ptr<MessageComposerCubit> composer_;
    std::unique_ptr<TypingIndicatorCubit> typing_;
    std::unique_ptr<QWidget> window_;
    MessageInputBarState* bar_ = nullptr;
    int afterSends_ = 0;
    std::optional<PickedFile> picked_;
    QTemporaryDir dir_;
    // Must stay declared before videoNative_, whose initialiser takes the address of this link's
    // platform end. Members are made in order of declaration and destroyed in reverse.
    engine::MessengerLink videoLink_;
    engine::MethodChannel videoNative_{&videoLink_.platform(), u"zantu_desktop_video"_s};
};

// Return has two meanings here: with the mention panel open it takes the candidate, with the panel
// closed it sends.
TEST_F(ComposerEndToEndTest, AMentionAndARollArrive) {
    QTest::keyClicks(bar_->field(), u"Hi @Ann"_s);
    ASSERT_NE(bar_->mentionPicker(), nullptr);
    // The query "Ann" leaves one row, so Return has a single candidate to take.
    ASSERT_EQ(bar_->mentionPicker()->rows().size(), 1);
    QTest::keyClick(bar_->field(), Qt::Key_Return);  // picks Ann
    // Picking puts a space after the name, making eight characters. The body that reaches the
    // service is "Hi @Ann" with seven, so the trailing space is dropped on the way.
    EXPECT_EQ(controller_.text(), u"Hi @Ann "_s);
    QTest::keyClick(bar_->field(), Qt::Key_Return);  // sends
    EXPECT_TRUE(controller_.text().isEmpty());

    fake::MessagesState& service = stub_.state<fake::MessagesState>();
    ASSERT_TRUE(spinUntil([&] { return service.storedCount() == 1; }));
    // A copy of the first arrival's body, so the roll sent later does not change what is checked.
    const QJsonObject body = service.arrivals.front().body;
    EXPECT_EQ(body.value(u"content"_s).toString(), u"Hi @Ann"_s);
    const QJsonArray mentions = body.value(u"mentions"_s).toArray();
    ASSERT_EQ(mentions.size(), 1);
    EXPECT_EQ(mentions.at(0).toObject().value(u"id"_s).toString(), u"u-ann"_s);

    QTest::keyClicks(bar_->field(), u"/roll 2d6"_s);
    QTest::keyClick(bar_->field(), Qt::Key_Return);
    // Waits for two things in any order: a message carrying a roll, and the mention message with
    // status sent. Without the status check a message still on its way could end the wait.
    ASSERT_TRUE(spinUntil([&] {
        return arrived([](const Message& m) { return m.diceRoll.has_value(); }) != nullptr &&
               arrived([](const Message& m) {
                   return m.status == MessageStatus::sent && !m.mentions.isEmpty();
               }) != nullptr;
    }));
    // The wait above has already found a match for both lookups, so they are used without a null
    // check.
    const Message* roll = arrived([](const Message& m) { return m.diceRoll.has_value(); });
    EXPECT_EQ(roll->diceRoll->notation, u"2d6"_s);
    const Message* hello = arrived([](const Message& m) { return !m.mentions.isEmpty(); });
    EXPECT_EQ(hello->content, u"Hi @Ann"_s);
    EXPECT_EQ(hello->mentions.at(0).name, u"Ann"_s);
    EXPECT_TRUE(controller_.text().isEmpty());
    // One for the text and one for the roll; the Return that picked Ann does not count as a send.
    EXPECT_EQ(afterSends_, 2);
}

TEST_F(ComposerEndToEndTest, ACharacterNotLoadedYetIsListedOnceTheCacheHasIt) {
    QTest::keyClicks(bar_->field(), u"@Or"_s);
    // The panel opens at once (the query holds no space) and fills in when the character arrives.
    ASSERT_NE(bar_->mentionPicker(), nullptr);
    // The picker is fetched anew on each pass and may be null. The test touches no tab, so the
    // panel has to change to the characters by itself.
    ASSERT_TRUE(spinUntil([&] {
        return bar_->mentionPicker() != nullptr &&
               bar_->mentionPicker()->tab() == MentionPicker::characters &&
               bar_->mentionPicker()->rows().size() == 1;
    }));
    // Refers into the picker's rows, so it is read before Tab takes the candidate and is not used
    // afterwards.
    const MentionCandidate& oracle = bar_->mentionPicker()->rows().at(0);
    EXPECT_EQ(oracle.name(), u"Oracle"_s);
    EXPECT_TRUE(oracle.isAi);
    QTest::keyClick(bar_->field(), Qt::Key_Tab);
    EXPECT_EQ(controller_.text(), u"@Oracle "_s);
    ASSERT_EQ(controller_.mentions().size(), 1);
    EXPECT_EQ(controller_.mentions().at(0).kind, MentionKind::character);
}

TEST_F(ComposerEndToEndTest, AskingForAnAiReplyAndTellingItsFailures) {
    // The window's locale ends up in the request, where it is checked as "en_US".
    window_->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    fake::AiReplyState& ai = stub_.state<fake::AiReplyState>();
    QList<AiErrorResponse> failures;
    // Collects what the watch tells over the whole test. The list is not cleared in between, so
    // the counts checked below are running totals.
    AiReplyFailureWatch watch(
        chatId_, *socket_, [&](const AiErrorResponse& e) { failures.append(e); }, clock_);
    // Runs one request to its end and gives its answer: true when it was sent, false when it was
    // not or when no value came. EXPECT is used because ASSERT does not compile in a lambda that
    // returns a value.
    const auto ask = [&](std::optional<QString> character) {
        auto asking = start(requestAiReply(
            window_.get(), std::move(character), chatId_, [&] { watch.asked(); }, *socket_));
        EXPECT_TRUE(spinUntil([&] { return asking->done; }));
        return asking->value.value_or(false);
    };

    EXPECT_TRUE(ask(u"ch-oracle"_s));
    ASSERT_TRUE(spinUntil([&] {
        return arrived([&](const Message& m) { return m.userId == u"ai"_s && m.content == ai.replyText; }) !=
               nullptr;
    }));
    ASSERT_EQ(ai.requests.size(), 1u);
    EXPECT_EQ(ai.requests.at(0).action, u"aiRespond"_s);
    EXPECT_EQ(ai.requests.at(0).characterId, u"ch-oracle"_s);
    EXPECT_EQ(ai.requests.at(0).locale, u"en_US"_s);

    // Held back: told, with the held-back flag. A short balance and the own key: left to their flows.
    const struct {
        fake::AiReplyState::Outcome outcome;
        // A running total, not a count for this round: the held-back reply raises it from 0 to 1,
        // and the two outcomes after it must leave it at 1.
        int failuresAfter;
    } outcomes[] = {{fake::AiReplyState::Outcome::heldBack, 1},
                    {fake::AiReplyState::Outcome::insufficientCredits, 1},
                    {fake::AiReplyState::Outcome::ownKey, 1}};
    for (const auto& o : outcomes) {
        ai.outcome = o.outcome;
        // Taken before asking, because earlier requests stay in the list. In the first round it is
        // 1, and the wait ends at 2.
        const size_t asked = ai.requests.size();
        EXPECT_TRUE(ask(u"ch-oracle"_s));
        ASSERT_TRUE(spinUntil([&] { return ai.requests.size() == asked + 1; }));
        // The condition is never true, so this runs the event loop for the full 100 ms. A failure
        // that should not be told gets time to show up; checked at once, the total would look
        // right too early.
        spinUntil([] { return false; }, 100);
        EXPECT_EQ(failures.size(), o.failuresAfter);
    }
    ASSERT_FALSE(failures.isEmpty());
    EXPECT_TRUE(failures.first().heldBack());

    // Without a character the service chooses; with none to choose, its error is told.
    ai.outcome = fake::AiReplyState::Outcome::reply;
    EXPECT_TRUE(ask(std::nullopt));
    // The outcome was set back to an ordinary reply first, so this second failure comes from
    // having no character to choose and not from the last outcome of the table.
    ASSERT_TRUE(spinUntil([&] { return failures.size() == 2; }));
    EXPECT_EQ(ai.requests.back().action, u"aiEvaluateTurn"_s);

    // Offline: nothing is sent.
    QStringList said;
    // The announcer keeps a reference to the local list, so it is taken away again below, before
    // the list goes out of scope.
    flash::setAnnouncer([&](QWidget*, const QString& text) { said.append(text); });
    socket_->disconnect();
    const size_t asked = ai.requests.size();
    EXPECT_FALSE(ask(u"ch-oracle"_s));
    EXPECT_EQ(said, QStringList{u"No internet connection. Please check your network and try again."_s});
    flash::setAnnouncer({});
    EXPECT_EQ(ai.requests.size(), asked);
}

}  // namespace
}  // namespace zt::testing

namespace zt::testing {
namespace {

// Returns the full path inside the directory. The file is closed, and so written out, when the
// function ends, before the caller can use the path. EXPECT is used since ASSERT needs a function
// returning void.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

TEST_F(ComposerEndToEndTest, APickedFileIsUploadedPreviewedAndSentWithTheText) {
    picked_ = PickedFile(writeFile(dir_, u"notes.txt"_s, QByteArray(500, 'n')));
    // Detached rather than awaited: the pick waits on the test's clock, which moves only when the
    // test advances it, so awaiting it here would never end.
    async::detach(bar_->pickFile(), u"test"_s);
    // The picker opens 100 ms after the focus was released.
    clock_.advance(100);
    ASSERT_TRUE(spinUntil([&] { return bar_->attachments().size() == 1; }));
    EXPECT_FALSE(bar_->uploading());
    ASSERT_NE(bar_->attachmentPreviews(), nullptr);
    EXPECT_TRUE(bar_->attachmentPreviews()->isVisible());
    const Attachment attachment = bar_->attachments().at(0);
    EXPECT_EQ(attachment.type, AttachmentType::file);
    EXPECT_EQ(attachment.fileName, u"notes.txt"_s);
    EXPECT_EQ(attachment.fileSize, 500);
    // The bytes reached the storage under the slot's key, with the type and the long cache.
    const fake::UploadStore& store = stub_.state<fake::UploadStore>();
    ASSERT_TRUE(store.objects.contains(attachment.id));
    EXPECT_EQ(store.objects.value(attachment.id).body, QByteArray(500, 'n'));
    EXPECT_EQ(store.objects.value(attachment.id).contentType, u"text/plain"_s);
    EXPECT_EQ(store.objects.value(attachment.id).cacheControl, u"max-age=31536000"_s);

    QTest::keyClicks(bar_->field(), u"the map"_s);
    QTest::keyClick(bar_->field(), Qt::Key_Return);
    fake::MessagesState& service = stub_.state<fake::MessagesState>();
    ASSERT_TRUE(spinUntil([&] { return service.storedCount() == 1; }));
    const QJsonObject body = service.arrivals.front().body;
    EXPECT_EQ(body.value(u"content"_s).toString(), u"the map"_s);
    const QJsonArray sent = body.value(u"attachments"_s).toArray();
    ASSERT_EQ(sent.size(), 1);
    // The message refers to the stored file by its address, the same one the preview's attachment
    // had.
    EXPECT_EQ(sent.at(0).toObject().value(u"url"_s).toString(), attachment.url);
    EXPECT_TRUE(bar_->attachments().isEmpty());
}

TEST_F(ComposerEndToEndTest, TheServicesRefusalIsShownWithOrWithoutItsText) {
    QList<QString> said;
    flash::setAnnouncer([&said](QWidget*, const QString& text) { said.append(text); });
    picked_ = PickedFile(writeFile(dir_, u"notes.txt"_s, QByteArray(500, 'n')));
    const QString route = fake::base::chat + u"/chats/<id>/attachments/upload-url"_s;
    // The two steps answer the two picks in order. The first refusal has an empty body, so the bar
    // falls back to its general sentence; the second brings a text, which is shown as it stands.
    stub_.script(u"POST"_s, route,
                 {fake::Step::respond(fake::Reply::json(QJsonObject{}, 400)),
                  fake::Step::respond(fake::Reply::error(400, u"Attachments are off in this chat"_s))});
    async::detach(bar_->pickFile(), u"test"_s);
    clock_.advance(100);
    // The first refusal must have been told before the second pick starts, which keeps the two
    // replies and the two sentences in step.
    ASSERT_TRUE(spinUntil([&] { return said.size() == 1; }));
    async::detach(bar_->pickFile(), u"test"_s);
    clock_.advance(100);
    ASSERT_TRUE(spinUntil([&] { return said.size() == 2; }));
    EXPECT_EQ(said, (QList<QString>{u"Couldn't upload that file. Check your connection and try again."_s,
                                    u"Attachments are off in this chat"_s}));
    EXPECT_TRUE(bar_->attachments().isEmpty());
    EXPECT_FALSE(bar_->uploading());
    flash::setAnnouncer({});
}

TEST_F(ComposerEndToEndTest, AVideoCancelledDuringItsUploadSendsNothing) {
    QList<QString> said;
    flash::setAnnouncer([&said](QWidget*, const QString& text) { said.append(text); });
    // The length is given because the bytes begin with zeros, where a plain C string would end.
    // The literal is split because the "f" after \x18 is itself a hex digit and would be read as
    // part of the escape.
    QByteArray mp4(
        "\0\0\0\x18"
        "ftypisom",
        12);
    mp4.append(QByteArray(4000, '\1'));
    stub_.script(u"PUT"_s, QString::fromLatin1(fake::kUploadPath) + u"/<key>"_s,
                 {fake::Step::hang(u"video"_s)});
    // Starts behind the picker, so no clock advance is needed here.
    async::detach(bar_->sendPickedVideo(PickedFile(writeFile(dir_, u"clip.mp4"_s, mp4))), u"test"_s);
    ASSERT_TRUE(spinUntil([&] { return stub_.heldCount(u"video"_s) == 1; }));
    ASSERT_TRUE(bar_->videoProgress().has_value());
    EXPECT_FALSE(bar_->videoProgress()->first);  // uploading
    bar_->cancelVideo();
    ASSERT_TRUE(spinUntil([&] { return !bar_->uploading(); }));
    // The held upload is let go only after the cancel. The short wait that follows gives its late
    // answer time to bring back the progress or send a message, which the checks rule out.
    stub_.release(u"video"_s);
    QTest::qWait(50);
    EXPECT_FALSE(bar_->videoProgress().has_value());
    EXPECT_EQ(stub_.state<fake::MessagesState>().storedCount(), 0);
    // A cancel is the user's own choice and must not be announced as a failed upload.
    EXPECT_TRUE(said.isEmpty());
    flash::setAnnouncer({});
}

// Fills the newest notes dialog and presses Save; answers the text it showed.
QString saveNotes(ControlsWindow& window, const QString& text) {
    AiNotesDialogContent* content = nullptr;
    EXPECT_TRUE(spinUntil([&] {
        // Searched again on each pass, as the dialog may appear only after the event loop has run.
        // The last match is taken as the newest.
        const QList<AiNotesDialogContent*> shown = window.window()->findChildren<AiNotesDialogContent*>();
        content = shown.isEmpty() ? nullptr : shown.last();
        return content != nullptr;
    }));
    // The EXPECT above only records the failure and goes on, so the null pointer has to be caught
    // here.
    if (content == nullptr) {
        return {};
    }
    // Read before the field is overwritten, since this is what the caller compares.
    const QString before = content->text();
    content->field()->setPlainText(text);
    // The content does not know its dialog, so the walk goes up the parents to the first
    // AppAlertDialog. If there is none, nothing is pressed and the caller's wait for the stored
    // notes fails.
    for (QWidget* up = content; up != nullptr; up = up->parentWidget()) {
        if (auto* dialog = qobject_cast<AppAlertDialog*>(up)) {
            dialog->actions().at(1)->click();
            break;
        }
    }
    return before;
}

TEST_F(ComposerEndToEndTest, NotesForAiCharactersAreSavedAndReadBack) {
    // A window of its own with a second bar. Its context has just what the notes need: no typing,
    // characters or message list.
    ControlsWindow host;
    MessageInputBar view;
    view.controller = &controller_;
    view.chatId = chatId_;
    ComposerContext context;
    context.composer = composer_.get();
    context.myUserId = u"owner"_s;
    context.clock = &clock_;
    context.services = ComposerServices::over(*chats_);
    auto* notes = new MessageInputBarState(view, context, host.home());
    host.add(notes);
    async::detach(notes->showAiContextDialog(), u"test"_s);
    // Nothing has been saved yet, so the dialog must open empty. The text is entered with two
    // spaces at either end.
    EXPECT_EQ(saveNotes(host, u"  Keep replies under 3 paragraphs  "_s), QString());
    ASSERT_TRUE(spinUntil([&] {
        for (const QJsonValue& p : world().chats[chatId_].value(u"participants"_s).toArray()) {
            if (p.toObject().value(u"user_id"_s).toString() == u"owner"_s &&
                p.toObject().contains(u"ai_context"_s)) {
                return true;
            }
        }
        return false;
    }));
    QString stored;
    for (const QJsonValue& p : world().chats[chatId_].value(u"participants"_s).toArray()) {
        if (p.toObject().value(u"user_id"_s).toString() == u"owner"_s) {
            stored = p.toObject().value(u"ai_context"_s).toString();
        }
    }
    // The spaces around the entered text are gone, while those between the words stay.
    EXPECT_EQ(stored, u"Keep replies under 3 paragraphs"_s);
    // Opened again, the dialog reads them from the service.
    QTest::qWait(400);
    async::detach(notes->showAiContextDialog(), u"test"_s);
    ASSERT_TRUE(spinUntil([&] { return host.window()->findChildren<AiNotesDialogContent*>().size() >= 1; }));
    // The expected text is the trimmed one, as the service holds it, and not the one typed before
    // with its spaces. Saving it again closes the dialog.
    EXPECT_EQ(saveNotes(host, u"Keep replies under 3 paragraphs"_s), u"Keep replies under 3 paragraphs"_s);
    // Deleted while its parent still exists: a Qt child takes itself off its parent's list, so the
    // window does not delete it a second time.
    delete notes;
}

}  // namespace
}  // namespace zt::testing
