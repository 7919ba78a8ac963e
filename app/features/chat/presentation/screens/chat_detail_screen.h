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
#include "features/chat/activity/chat_author.h"
#include "features/chat/domain/chat.h"
#include "features/chat/presentation/screens/chat_menus.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class AiReplyFailureWatch;
class BoolNotifier;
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
class ReadingPlace;
class TypingIndicatorCubit;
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
    // The reply price of the current AI model settings.
    std::function<qint64()> replyPrice;
    // The notice for a problem with the user's own provider key.
    std::function<QString(const QString& key)> ownKeyProblemText;
    // Clears the shown notifications of a chat.
    std::function<void(const QString& chatId)> clearNotifications;
    // The author's newest message id in the chat per the service (the chat activity routes).
    std::function<QCoro::Task<std::optional<QString>>(QString chatId, ChatAuthor author)> lastMessageId;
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
    static constexpr int kMaxWarmProfiles = 12;
    static constexpr double kContentMaxWidth = 960;

    ChatDetailScreen(const Chat& chat, ChatScreenSources sources, QWidget* parent = nullptr);
    ~ChatDetailScreen() override;

    // Replaces the chat as the screen knows it (its id never changes).
    void updateChat(const Chat& chat);
    const Chat& currentChat() const { return currentChat_; }

    // The users whose profile pictures are warmed: the other member of a direct chat, then the
    // senders of the loaded messages newest first; at most 12, never "ai", "system", the user, empty
    // ids or repeats.
    static QStringList profilesToWarm(const Chat& chat, const QList<QString>& sendersNewestFirst,
                                      const QString& me);

    // Parts, for tests and the look.
    MessagesBloc* messagesBloc() const { return messagesBloc_.get(); }
    ChatCharactersBloc* charactersBloc() const { return characters_.get(); }
    MessageListView* listView() const { return list_; }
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

    // Asks for an AI reply unless one is pending (the AI button; a message's ask-this-character).
    void triggerAiResponse(std::optional<QString> characterId = std::nullopt);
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

    // App bars (chat_detail_screen_bars.cpp).
    QWidget* buildAppBar();
    void refreshTitles();
    QString titleText() const;
    QString subtitleText() const;
    void followListed(const ChatsState& state);
    void openMenu(QWidget* anchor);
    void menuSelected(const QString& value);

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
    QToolButton* aiButton_ = nullptr;
    QToolButton* bottomButton_ = nullptr;
};

}  // namespace zt
