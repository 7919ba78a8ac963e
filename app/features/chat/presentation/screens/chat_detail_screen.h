#pragma once
// The screen of one open chat: the app bar, the message list with its floating buttons, the composer
// and the send flights drawn over both, inside the chat's theme, roles and cosmetic clock scopes.
//
//     ChatScreenSources sources = ...;               // the composition root's services and holders
//     auto* screen = new ChatDetailScreen(chat, sources);
//
// The screen creates and owns the chat's state holders (connection, messages, characters, composer,
// typing) and a by-id character cache, registers with CurrentChatService while it is the visible chat,
// and marks the chat read on entering, on returning to the top and when its pane becomes active. Its
// timers run on the given clock: the profile warm-up 3 s after opening, the notification ask after
// 1,200 ms, the wait for an asked message at most 10 s, the AI reply's safety net 30 s. Every realtime
// handler checks that the screen still lives and does nothing more while the messages holder is
// missing. Closing the screen undoes everything in reverse. UI thread only.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/models/websocket_response.h"
#include "features/auth/domain/user.h"
#include "features/character/domain/character.h"
#include "features/chat/activity/chat_author.h"
#include "features/chat/domain/chat.h"
#include "features/chat/domain/shared_chat.h"
#include "features/chat/presentation/screens/chat_menus.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class GamesOffered;
class GameCardViews;
class MessageListView;
class MessagesBloc;
class MediaService;

class AiReplyCostBadge;
class AiReplyFailureWatch;
class AppLocalizations;
class BoolNotifier;
class ChatBackgroundLayer;
class ChatBackgroundTheme;
class ChatMuteService;
class ChatThemes;
class CreditsService;
class ModelSettingsNotifier;
class ModerationService;
class TranslationService;
struct ContentRefusal;
struct CharacterCardRequest;
struct Mention;
struct JumpAuthorEntry;
class CharacterBloc;
class CharacterInfoBloc;
class CharacterRepository;
class CharacterSelectionRepository;
class ChatCharactersBloc;
class ChatCharactersRepository;
class ChatConnectionBloc;
class ChatMotion;
class ChatPaneScope;
class ChatRepository;
class ChatRoomSocket;
class ChatsBloc;
struct ChatsState;
class ChatService;
class ChatUnreadService;
class ContentFilterService;
class EmojiService;
class ImageWarmupService;
class LinkPreviewService;
class ModelSettingsNotifier;
class ModerationService;
class ConnectionRepository;
class DirectMessagesService;
class FriendsService;
class ListMover;
class MentionTextEditingController;
class MessageComposerCubit;
class MessageInputBarState;
class MessageListView;
class MessagesBloc;
class MessagesRepository;
class OutboxService;
class RatingPrompt;
class ReadingPlace;
class TypingIndicatorCubit;
class DesktopLifecycle;
class WebSocketService;

// What a chat screen reads of the application; the composition root fills it. Unset services are
// skipped (their features stay off).
struct ChatScreenSources {
    ChatsBloc* chats = nullptr;
    ChatRepository* chatRepository = nullptr;
    ConnectionRepository* connection = nullptr;
    MessagesRepository* messages = nullptr;
    OutboxService* outbox = nullptr;
    WebSocketService* socket = nullptr;
    ChatCharactersRepository* chatCharacters = nullptr;
    CharacterSelectionRepository* selection = nullptr;
    CharacterRepository* characterRepository = nullptr;
    CharacterBloc* ownCharacters = nullptr;
    FriendsService* friends = nullptr;
    ChatUnreadService* unread = nullptr;
    DirectMessagesService* direct = nullptr;
    // What the message rows and the messages holder read: participants and their updates, custom
    // emoji, link cards, the content filter, picture warm-up and where reports go.
    ChatService* chatService = nullptr;
    EmojiService* emojis = nullptr;
    LinkPreviewService* linkPreviews = nullptr;
    ContentFilterService* contentFilter = nullptr;
    ImageWarmupService* warmup = nullptr;
    ModerationService* moderation = nullptr;
    // The reply-model settings (the price on the AI more button).
    ModelSettingsNotifier* modelSettings = nullptr;
    ChatThemes* themes = nullptr;
    TranslationService* translations = nullptr;
    CreditsService* credits = nullptr;
    ChatMuteService* mutes = nullptr;
    // Hears each send and, when the screen closes, how many this visit made (it may then ask for a
    // store rating). Outlives every screen.
    RatingPrompt* rating = nullptr;
    // The window's lifecycle: the user's typing signal is withdrawn while the window is in the
    // background and given again when it returns with text in the composer.
    DesktopLifecycle* lifecycle = nullptr;
    // The signed-in user's id; empty when nobody is signed in.
    std::function<QString()> userId;
    // The signed-in account (its username and picture name the user's own lines).
    std::function<std::optional<User>()> account;
    // Whether AI features are on.
    std::function<bool()> aiFeaturesOn;
    // Warms the profile pictures of these users (one after another).
    std::function<void(const QStringList& userIds, double pixelRatio)> warmPeople;
    // Asks about notifications when due.
    std::function<void(QWidget* context, const QString& userId)> askAboutNotifications;
    // Refreshes the credit balance (after an AI reply that cost credits).
    std::function<void()> refreshCredits;
    // The reply price of the current AI model settings, and whether the user's own key pays.
    std::function<qint64()> replyPrice;
    std::function<bool()> ownKeyPays;
    // The notice for a problem with the user's own provider key.
    std::function<QString(const QString& key)> ownKeyProblemText;
    // Clears the shown notifications of a chat.
    std::function<void(const QString& chatId)> clearNotifications;
    // The author's newest message id in the chat per the service (the chat activity routes).
    std::function<QCoro::Task<std::optional<QString>>(QString chatId, ChatAuthor author)> lastMessageId;

    // The screens, sheets and actions of other features that the menus, the title and the rows open.
    // Each pushes what it shows wrapped in ChatThemeScope::carry(context, ...), so it keeps the chat's
    // theme. One left unset leaves its entry without effect.
    std::function<void(QWidget* context, const QString& chatId)> showInviteFriends;
    // In-chat search; the id of the message picked, if any.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString chatId, QString title)>
        openSearch;
    // The media history; the message to show in the chat, if any.
    std::function<QCoro::Task<std::optional<Message>>(QWidget* context, QString chatId)> openMediaHistory;
    std::function<void(QWidget* context, const Chat& chat)> showSummary;
    // The chat's settings (show-in-chat jumps to a message); the changed chat when it pops one.
    std::function<QCoro::Task<std::optional<Chat>>(QWidget* context, Chat chat,
                                                   std::function<void(const Message&)> showInChat)>
        openSettings;
    std::function<void(QWidget* context, const Chat& chat)> showChatProfile;
    // Confirms, then leaves or deletes the chat and closes the screen.
    std::function<void(QWidget* context, const Chat& chat)> leaveOrDeleteChat;
    // Asks for a mute duration (mute true) or unmutes, with the source label "settings".
    std::function<void(QWidget* context, const Chat& chat, bool mute)> muteChat;
    // "Muted until you unmute it" or "Muted until <time>", in the screen's language.
    std::function<QString(const AppLocalizations& texts, const QDateTime& until)> mutedUntilText;
    std::function<void(QWidget* context, const QString& name, const std::optional<QString>& picture,
                       const QString& userId)>
        showUserProfile;
    // A character's card from a row: the character, its tag, who plays it and whether the AI wrote.
    std::function<void(QWidget* context, const Character& character, const CharacterCardRequest& request)>
        showCharacterProfile;
    // The card of a character not at hand (a mention); false when there is nothing to show.
    std::function<QCoro::Task<bool>(QWidget* context, QString characterId)> showCharacterById;
    std::function<QCoro::Task<>(QString userId)> blockUser;
    // Hides the direct chat from the list.
    std::function<QCoro::Task<>(QString chatId)> hideDirect;
    std::function<void(QWidget* context, const QString& chatId)> showThemePicker;
    // The chip back to a running game, following the chat's messages and the list's rows; its tap
    // shows the game's message.
    std::function<QWidget*(QWidget* parent, const QString& userId, MessagesBloc& messages,
                           MessageListView& list, std::function<void(const Message&)> onTap)>
        gameBackChip;
    // The cards of the chat's game messages, one set per message list.
    std::function<std::shared_ptr<GameCardViews>()> gameCards;
    // Follows the refusals of game moves in a chat: each with its text and the game it names.
    std::function<void(
        QObject* context, const QString& chatId,
        std::function<void(const QString& code, const QString& text, const std::optional<QString>& game)>)>
        gameRefusals;
    // Lets the user pick the chat's characters; the first newly added one, if any.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString chatId)> pickCharacters;
    // The dialog of a refused character join.
    std::function<QCoro::Task<>(QWidget* context, ContentRefusal refusal, bool creator, bool several)>
        showCharacterRefusal;

    // What the composer's faces, plus menu and character actions read.
    MediaService* media = nullptr;
    GamesOffered* gamesOffered = nullptr;
    std::function<void(QWidget* context, QString chatId, std::function<void(const Message&)> onJump)>
        showGamesSheet;
    std::function<QCoro::Task<std::optional<Character>>(QWidget* context)> createCharacter;
    std::function<void(QWidget* context, const Character& character)> showCharacterCard;

    QUrl webBase;                   // WEB_APP_URL
    async::Clock* clock = nullptr;  // default: the system clock
};

class ChatDetailScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kWarmProfilesMs = 3000;
    static constexpr qint64 kNotifyAskMs = 1200;
    static constexpr qint64 kAskedMessageWaitMs = 10000;
    static constexpr qint64 kAiPendingMs = 30000;
    static constexpr qint64 kSpeakingAsWaitMs = 20000;
    // How long a character chosen in an event line's sheet may take to load before nothing opens.
    static constexpr qint64 kCharacterWaitMs = 4000;
    static constexpr int kMaxWarmProfiles = 12;
    static constexpr double kContentMaxWidth = 960;
    // The room the conversation keeps when an on-screen keyboard opens over a direct chat's notice.
    static constexpr double kAboveChatRoom = 48;

    ChatDetailScreen(const Chat& chat, ChatScreenSources sources, QWidget* parent = nullptr);
    ~ChatDetailScreen() override;

    // Replaces the chat as the screen knows it (its id never changes).
    void updateChat(const Chat& chat);
    const Chat& currentChat() const { return currentChat_; }
    TypingIndicatorCubit* typingIndicator() const { return typing_.get(); }

    // The users whose profile pictures are warmed: the other member of a direct chat, then the
    // senders of the loaded messages newest first; at most 12, never "ai", "system", the user, empty
    // ids or repeats.
    static QStringList profilesToWarm(const Chat& chat, const QList<QString>& sendersNewestFirst,
                                      const QString& me);

    // Parts, for tests and the look.
    MessagesBloc* messagesBloc() const { return messagesBloc_.get(); }
    ChatCharactersBloc* charactersBloc() const { return characters_.get(); }
    CharacterInfoBloc* characterInfo() const { return characterInfo_.get(); }
    MessageListView* listView() const { return list_; }
    ListMover* mover() const { return mover_.get(); }
    MessageInputBarState* composer() const { return composer_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    const BoolNotifier& aiReplyPending() const { return *aiReplyPending_; }
    const std::optional<QString>& highlightedMessageId() const { return highlighted_; }
    int sentCount() const { return sentCount_; }
    bool warmedProfiles() const { return warmed_; }
    bool askedAboutNotifications() const { return askedNotifications_; }

    // The entries the screen's menu shows now (group or direct).
    QList<ChatMenuEntry> menuEntries() const;
    // The fingerprint of the listed chat's title and channel facts; none when it is not listed.
    static std::optional<QString> listedChannelFields(const ChatList& listed, const QString& chatId);

    // Asks for an AI reply unless one is pending (the AI button; a message's ask-this-character).
    void triggerAiResponse(std::optional<QString> characterId = std::nullopt);
    // The AI button's tooltip.
    QString aiNextTooltip() const;
    // Lets the user pick characters, then confirms the speaking-as character.
    QCoro::Task<> addCharacters();
    // Waits (20 s at most) for the speaker to become the character and tells the user.
    QCoro::Task<> confirmSpeakingAs(QString characterId);
    // Brings a message into view by id, loading the history around it when needed.
    QCoro::Task<> jumpToMessage(QString messageId) { return scrollToMessageById(std::move(messageId)); }
    // Runs a menu entry as if picked ("search", "leave", ...).
    void menuSelected(const QString& value);
    // Opens the screen's menu (for the look and tests); the menu shown, null when none.
    QWidget* openMenuForLook();
    ChatBackgroundLayer* backgroundLayer() const { return background_; }
    bool showsSafetyNotice() const { return safetyNotice_ != nullptr; }
    // The realtime frames the screen handles (the socket's responses).
    void handleResponse(const WebSocketResponsePtr& response);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Frame and lifecycle (chat_detail_screen.cpp).
    void build();
    void createHolders();
    void enterChat();
    void resumed();
    void markRead();
    void leaveGoneChat();
    void closeRoute();
    void onSend();
    void paneActivityChanged();
    void followPaneScope();
    void warmProfiles();
    void askAboutNotifications();
    QCoro::Task<> showAskedMessage();
    void setAiPending(bool pending);
    QString userId() const;
    bool isDirect() const;
    // The direct chat's safety card over the message list.
    QWidget* buildDirectSafetyNotice(QWidget* parent);

    // App bars (chat_detail_screen_bars.cpp).
    QWidget* buildAppBar();
    void refreshTitles();
    // The bar's inks follow the theme in force (the chat's own, when it changes).
    void applyBarColours();
    QString titleText() const;
    QString subtitleText() const;
    void followListed(const ChatsState& state);
    QWidget* openMenu(QWidget* anchor);
    QCoro::Task<> openSearch();
    QCoro::Task<> openMediaHistory();
    QCoro::Task<> openSettings();
    QCoro::Task<> blockFromDirect(QString otherId, QString name);
    QCoro::Task<> removeDirectFromList();
    void showDirectSafetyReport();
    void closeScreen();
    bool translatesNewMessages() const;
    void refreshBackground();

    // Subscriptions (chat_detail_screen_subscriptions.cpp).
    void subscribe();
    void onSettingsUpdated(const ChatSettingsUpdatedResponse& update);
    void onParticipantChanged(const ChatParticipantChangedResponse& change);
    void onAiTyping(const AiTypingResponse& typing);
    void onAiComplete(const AiResponseCompleteResponse& complete);
    void onAiError(const AiErrorResponse& error);
    void onError(const ErrorResponse& error);
    QCoro::Task<> rereadAfterNarratorRefusal();
    // Whether this screen is the chat screen on top of the open-chats registry.
    bool isOnTop() const;

    // A held message's options, its details page and its translation (chat_detail_screen_options.cpp).
    void openOptionsFor(const Message& message);
    void openInfoFor(const Message& message);
    void translateMessage(const Message& message);
    // The names of the chat that translation keeps as they are: participants, then characters.
    QStringList translationNames() const;

    // People and characters named by the rows (chat_detail_screen_people.cpp).
    void openPerson(const QString& userId, const QString& name, const std::optional<QString>& picture);
    void openCharacterCard(const CharacterCardRequest& request);
    QCoro::Task<> openMentionedCharacter(Mention mention, Message message);
    QCoro::Task<> openCharacter(QString characterId);

    // Jumps (chat_detail_screen_jumps.cpp).
    QCoro::Task<> scrollToMessageById(QString messageId);
    void scrollToMessage(const Message& message);
    void scrollToBottom();
    QCoro::Task<> jumpToLastIc();
    QCoro::Task<> jumpToLastMessageOf();
    QList<JumpAuthorEntry> jumpAuthorEntries();
    void highlight(const QString& messageId);

    Chat currentChat_;
    ChatScreenSources sources_;
    async::Clock& clock_;

    std::unique_ptr<MentionTextEditingController> text_;
    std::unique_ptr<ChatMotion> motion_;
    std::unique_ptr<ReadingPlace> place_;
    std::unique_ptr<ListMover> mover_;
    bool emojiPickerOpen_ = false;
    BoolNotifier* pickerSearchUp_ = nullptr;
    BoolNotifier* aiReplyPending_ = nullptr;
    std::optional<QString> aiCharacterId_;
    BoolNotifier* awayFromBottom_ = nullptr;
    std::unique_ptr<AiReplyFailureWatch> aiReplyFailures_;
    std::unique_ptr<async::Timer> aiWaitTimer_;
    std::unique_ptr<async::Timer> warmTimer_;
    std::unique_ptr<async::Timer> notifyAskTimer_;
    std::unique_ptr<async::Timer> highlightTimer_;
    std::optional<QString> highlighted_;
    std::optional<bool> paneActive_;
    int sentCount_ = 0;
    bool warmed_ = false;
    bool askedNotifications_ = false;
    bool entered_ = false;
    bool gone_ = false;
    bool built_ = false;
    QPointer<ChatPaneScope> followedScope_;

    std::unique_ptr<ChatRoomSocket> room_;
    std::unique_ptr<ChatConnectionBloc> connection_;
    std::unique_ptr<MessagesBloc> messagesBloc_;
    std::unique_ptr<ChatCharactersBloc> characters_;
    std::unique_ptr<CharacterInfoBloc> characterInfo_;
    std::unique_ptr<MessageComposerCubit> composerCubit_;
    std::unique_ptr<TypingIndicatorCubit> typing_;
    QList<QMetaObject::Connection> subscriptions_;

    QWidget* body_ = nullptr;
    MessageListView* list_ = nullptr;
    MessageInputBarState* composer_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* channelLine_ = nullptr;
    QToolButton* aiButton_ = nullptr;
    QToolButton* bottomButton_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    AiReplyCostBadge* aiCost_ = nullptr;
    QWidget* gameChip_ = nullptr;
    QWidget* safetyNotice_ = nullptr;
    ChatBackgroundLayer* background_ = nullptr;
    ChatBackgroundTheme* backgroundTheme_ = nullptr;
    // What the chats list last said of this chat: its channel fields and its narration switch.
    std::optional<QString> listedChannelFields_;
    std::optional<bool> listedNarration_;
};

}  // namespace zt
