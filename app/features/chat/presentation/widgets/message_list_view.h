#pragma once
// The scrolling body of an open chat: the chat's messages as a reversed painted list whose bottom
// row is the typing footer, newest message above it, older ones further up.
//
//     MessageListView::Config config{...};          // the chat, its callbacks, motion, place, mover
//     auto* list = new MessageListView(config, clock, parent);
//     list->follow(messagesBloc, &charactersBloc);  // or setState()/setCharacters() by hand
//
// What it shows, for every state that `rebuildsFor` lets through:
// - loading with no messages: a spinner; a failure (with or without messages): an error icon over
//   the state's message or "Failed to load messages";
// - no visible message (deleted ones and those of blocked users are never listed): the empty card;
// - only event lines: the lines with the empty card above them, asking for older pages once per new
//   number of lines until a real message or the start of the chat turns up;
// - else the list: rows keyed by the messages' motion keys (see MessageListItems), updated in place
//   (never a reset), so the reading place keeps the row being read still.
// Older pages are asked for when the topmost row on screen is within 40 rows of the end while the
// cache holds older messages, else within 3, unless a page is loading or the start was reached. Blocked
// users come from FriendsService and are loaded again on every block change. A far move of the mover
// restarts the list at its index. One backdrop capture serves the list's blurred effects; scroll moves
// reach the nearest cosmetic clock scope through the painted list. UI thread only.

#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/widgets/dressed_views.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "features/chat/presentation/bloc/messages_state.h"
#include "features/chat/presentation/widgets/message_hold_menu.h"
#include "features/chat/presentation/widgets/message_list_items.h"

class QStackedLayout;
class QLabel;
class QScrollArea;

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class AiMoreButton;
struct ImageViewerOptions;
class BackdropGroup;
class BoolNotifier;
class ModelSettingsNotifier;
class MessageComposerCubit;
class ModerationService;
class OutboxService;
class CharacterInfoBloc;
class ChatService;
class MessageRowServices;
class ChatMotion;
class ChatRolesSlot;
class EmptyChatCard;
class FriendsService;
class ListMover;
class LiveRollTracker;
class MessagesBloc;
class PaintedList;
class PaintedListModel;
class ReadingPlace;
class RowBackdrop;
class SendFlightLayer;
class TranslationService;
class GameCardViews;

// A character's card asked for from a row (its avatar): the character, the card's tag and who plays
// it (none on the AI's lines and on the reader's own).
struct CharacterCardRequest {
    struct Player {
        QString name;
        std::optional<QString> picture;
        QString userId;
    };
    QString characterId;
    QString heroTag;
    std::optional<Player> player;
    bool isAi = false;
};

class MessageListView : public QWidget {
    Q_OBJECT

public:
    struct Config {
        ChatLineGroups::SameDay isSameDay = ChatLineGroups::sameLocalDay;
        QString chatOwnerId;
        std::optional<QString> emptyTitle;  // "Say hi to {name}." in a direct chat
        bool showTypeLabels = true;
        bool isDirect = false;
        QString chatId;
        std::optional<QString> parentChatId;
        QString chatTitle;
        std::optional<QString> me;  // the signed-in user
        // The signed-in account's username and picture, read at every rebuild (the user's own lines).
        std::function<MessageRowAccount()> account;
        std::function<void(const Message&)> onReply;
        std::function<void(const Message&)> onInfo;
        std::function<void(const QString& messageId)> onJumpToMessage;
        std::function<void()> onAddCharacter;          // none in a direct chat
        std::function<void(const Message&)> onAiMore;  // none in a direct chat
        // While true the AI more button stays away; the settings give the button its price.
        BoolNotifier* aiReplyPending = nullptr;
        ModelSettingsNotifier* modelSettings = nullptr;
        // Opens the invite-friends dialog for a chat id.
        std::function<void(const QString& chatId)> onInviteFriends;
        ChatMotion* motion = nullptr;
        ReadingPlace* place = nullptr;
        ListMover* mover = nullptr;
        FriendsService* friends = nullptr;
        CharacterInfoBloc* characterInfo = nullptr;  // names the characters of typing rows
        // What the send flights are drawn over (the list and the composer); the list itself when none.
        QWidget* flightBody = nullptr;
        QUrl webBase;  // the service's public web address (WEB_APP_URL)
        bool aiFeaturesOn = false;
        // What message rows read of the app (emoji, pictures, character names, the content filter):
        // the services' sources when given (the list then follows their announcements), else these.
        MessageRowServices* rowServices = nullptr;
        MessageRowSources rowSources;
        // Taps on a row's pieces: a link (none: through the link safety dialog), a mention, a failed
        // line's badge, a safety card's Report, a reaction chip (the key and whether to add it).
        std::function<void(const QUrl&)> onOpenLink;
        // A character's mention (a person's goes to onOpenPerson with the participant's name and picture).
        std::function<void(const Mention&, const Message&)> onOpenMention;
        // A drawn custom emoji (inline, large, or a sticker the emoji service knows): its details.
        std::function<void(const QString& emojiId, const Message&)> onOpenEmoji;
        // A person to show (name, picture): a user's or a narrator's avatar, a person's mention, a person
        // chosen in an event line's details sheet; a character chosen there.
        std::function<void(const QString& userId, const QString& name, const std::optional<QString>& picture)>
            onOpenPerson;
        std::function<void(const QString& characterId)> onOpenCharacter;
        // A character's avatar beside its line.
        std::function<void(const CharacterCardRequest&)> onOpenCharacterCard;
        // A picture, GIF or sticker opened large (none: the image viewer).
        std::function<void(const ImageViewerOptions&)> onOpenPicture;
        std::function<void(const Message&)> onFailedTap;
        std::function<void(const Message&)> onReport;
        std::function<void(const Message&, const QString& key, bool add)> onReact;
        // A message row first came into the viewport, or its message id changed under its key (none:
        // the followed MessagesBloc's markMessageDisplayed).
        std::function<void(const Message&)> onDisplayed;
        // Username and picture changes of people: the list re-lays out only their rows.
        ChatService* chatService = nullptr;
        // What a failed line's sheet reads when the list follows a conversation without onFailedTap:
        // the refusal of the queued send, and the composer that takes a refused text back.
        const OutboxService* outbox = nullptr;
        MessageComposerCubit* composer = nullptr;
        // Where the safety card's Report sends, without onReport.
        ModerationService* moderation = nullptr;
        // A right click (or long press) on a message: its options, with the bubble's rectangle in the
        // list's viewport (the hold menu lifts it; MessageRowKind::setLifted hides the row's own).
        std::function<void(const Message&, const QRectF& bubble)> onOptions;
        // Translation of others' lines: shown in their rows, asked for automatically while the chat
        // translates new lines (with the names of the chat it keeps as they are).
        TranslationService* translations = nullptr;
        std::function<QStringList()> translationNames;
        // The cards of game messages (none: plain painted cards).
        std::shared_ptr<GameCardViews> gameCards;
        // Whose looks rows wear and what the catalogue knows (none: the registered services').
        std::optional<DressedLooks> looks;
    };

    MessageListView(Config config, async::Clock& clock, QWidget* parent = nullptr);
    // At least this many rows before and after the visible ones keep their decorated bubbles' images
    // (as many as are visible when that is more).
    static constexpr qsizetype kBubbleReachRows = 8;
    ~MessageListView() override;

    // The list's rebuild filter: false only when the status, the messages, participants and quoted
    // collections (the same objects), the first unread index, the end flag and the error are unchanged.
    static bool rebuildsFor(const MessagesState& previous, const MessagesState& next) {
        return MessageListItems::rebuildsFor(previous, next);
    }
    static bool offersMore(const Message& message, const QList<ChatCharacter>& characters,
                           bool aiFeaturesOn) {
        return MessageListItems::offersMore(message, characters, aiFeaturesOn);
    }

    // Follows the chat's state holders: their states and the paging requests.
    void follow(MessagesBloc& messages, ChatCharactersBloc* characters);
    void setState(const MessagesState& state);
    void setCharacters(const ChatCharactersState& characters);
    // What asks the state holder for an older page.
    void setLoadMore(std::function<void()> loadMore) { loadMore_ = std::move(loadMore); }
    void setHighlightedMessageId(const std::optional<QString>& id);
    void setBlockedUserIds(const QSet<QString>& ids);
    // AI switched on or off: the rows that offer AI (the "more" of an AI line) follow.
    void setAiFeaturesOn(bool on);
    static constexpr qint64 kHoldMs = 500;

    enum class Page { loading, failure, empty, linesOnly, list };
    Page page() const { return page_; }
    PaintedList& list() const { return *list_; }
    PaintedListModel& model() const { return *model_; }
    PaintedList& linesList() const { return *linesList_; }
    const MessageListItems& items() const { return *items_; }
    qsizetype itemCount() const { return itemCount_; }
    // The list index the jumps address (1 = the newest visible message), -1 when not listed.
    qsizetype rowForMessageId(const QString& messageId) const { return items_->rowForMessageId(messageId); }
    const QSet<QString>& blockedUserIds() const { return blocked_; }
    QString failureText() const;
    EmptyChatCard* emptyCard() const { return emptyCard_; }
    BackdropGroup* backdrop() const { return backdrop_; }
    // The picture behind the lists changed and settled: the frosted pills and capsules blur it anew.
    void backgroundChanged();
    const RowBackdrop* rowBackdrop() const { return rowsBackdrop_; }
    SendFlightLayer* flightLayer() const { return flights_; }
    // The invitation link of the chat (of the parent chat for a channel).
    QString shareLink() const;

private:
    void rebuild();
    // The roles of the nearest ChatRolesScope: the senders' tags, and a build when they change.
    void followRoles();
    void showPage(Page page);
    void checkPaging();
    void onRestart();
    void loadBlocked();
    void shareInvite();
    bool needsCharacter() const;
    EmptyChatCard* makeCard(QWidget* parent);
    // Row input and what rows report (message_list_row_events.cpp).
    void wireRows();
    void rowClicked(qsizetype index, int part, QPointF local);
    // A tap on an event line's capsule: the details sheet of whom it names.
    void lineClicked(const PaintedRow& row, int part);
    void rowSwiped(qsizetype index, double offset);
    void noteDisplayed();
    void keepBubblesNear(std::pair<qsizetype, qsizetype> range);

    // While the chat translates new lines, the shown lines without a translation (or whose last try
    // failed) are asked for.
    void askTranslations();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showReactorsOf(const MessageRow& row);
    // The one AI more button, over the row that offers more while that row's room for it shows.
    void placeMore();
    // A tap on an attachment: the picture large, a sticker's emoji details; files and players: nothing.
    void openAttachment(const Message& message, int index, std::optional<QRect> from = std::nullopt);
    // A tap on a row's avatar: the character's card, or the profile of the person who wrote it.
    void openSender(const MessageRow& row, const PaintedRowLayout& layout);
    void openMention(const Mention& mention, const Message& message);
    // A press held still on a message for 500 ms opens its options, as a right click does.
    bool holdEvent(QEvent* event);
    // A live update (a picture, a name, an emoji) concerns these rows only: they are laid out anew.
    void invalidateRows(const std::function<bool(const MessageRow&)>& which);
    // The worn art's clock runs while a row on screen wears something.
    void syncWornClock();
    // Repaints where the worn art of the rows on screen draws (a step of their clock).
    void repaintWornArt();
    // Repaints where the worn art of the message row at `index` draws, when it is laid out; at a step
    // of the clock to `stepTo`, of its bubble only where the step changes anything; where its bubble's
    // worn art draws alone when `bubbleArrived` (the bubble's first still came back).
    void repaintWornArtAt(qsizetype index, std::optional<double> stepTo = std::nullopt, bool bubbleArrived = false);
    // Repaints where the avatars on screen wearing this border and effect draw them, and nothing else.
    void repaintWornAvatars(const std::optional<QString>& borderId, const std::optional<QString>& effectId);

public:
    // A participant's picture or name changed: that sender's rows are laid out anew.
    void senderChanged(const QString& userId);
    // An emoji finished loading (found or failed): the rows whose text holds its id.
    void emojiLoaded(const QString& emojiId);
    // A translation changed: the list builds again on the next turn (one build for a burst).
    void translationChanged();
    const MessageRowKind& rowKind() const { return *rowKind_; }
    DressedRows& dressedRows() const { return *dressed_; }
    const DressedRowTicker& wornClock() const { return *wornClock_; }
    // The hold menu's picture of a message's bubble (with a margin around it, where it now is), in this
    // widget's coordinates; empty when the message has no row on screen.
    HoldPreviewBoundary bubbleBoundary(const QString& messageId) const;
    // Hides (or shows again) the bubble of a message while the hold menu lifts its picture.
    void setLifted(const QString& messageId, bool lifted);
    // The conversation state the list shows.
    const MessagesState& shownState() const { return state_; }
    const Config& config() const { return config_; }

private:
    Config config_;
    async::Clock& clock_;
    std::unique_ptr<LiveRollTracker> rolls_;
    std::unique_ptr<MessageListItems> items_;
    std::shared_ptr<MessageRowKind> rowKind_;
    bool prunePending_ = true;           // the rows changed since `displayed_` and the row kind were pruned
    QHash<QString, QString> displayed_;  // motion key -> the message id marked displayed
    // The rows whose decorated bubbles were kept at the last pruning (first, last index).
    std::optional<std::pair<qsizetype, qsizetype>> bubblesKept_;
    bool prunePendingForBubbles_ = true;
    std::unique_ptr<async::Timer> unreadFade_;
    std::unique_ptr<async::Timer> hold_;
    QPoint holdAt_;
    bool held_ = false;  // the press became a hold: its release is not a tap
    QPointer<AiMoreButton> more_;
    QString moreFor_;         // the character name and the message id the button was made for
    QSet<QString> painting_;  // message ids whose rows show the painting placeholder
    std::function<void(const Message&)> displayedTo_;
    std::function<void(const Message&, const QString&, bool)> reactTo_;  // likewise for reactions
    std::function<void(const Message&)>
        failedTo_;  // and for failed lines  // the followed state holder's, without a callback
    MessagesState state_;
    bool hasState_ = false;
    ChatCharactersState characters_;
    std::optional<QString> highlighted_;
    QSet<QString> blocked_;
    std::function<void()> loadMore_;
    qsizetype itemCount_ = 0;
    qsizetype visibleCount_ = 0;
    std::optional<qsizetype> linesAskedAt_;
    bool pageAsked_ = false;
    bool translationRebuildQueued_ = false;
    Page page_ = Page::loading;

    QStackedLayout* pages_ = nullptr;
    QLabel* failure_ = nullptr;
    QScrollArea* emptyArea_ = nullptr;
    EmptyChatCard* emptyCard_ = nullptr;
    PaintedListModel* model_ = nullptr;
    PaintedList* list_ = nullptr;
    PaintedListModel* linesModel_ = nullptr;
    PaintedList* linesList_ = nullptr;
    RowBackdrop* rowsBackdrop_ = nullptr;   // what the rows' pills and capsules draw their slices of
    RowBackdrop* linesBackdrop_ = nullptr;  // the same for the event lines of the lines-only page
    BackdropGroup* backdrop_ = nullptr;
    DressedRows* dressed_ = nullptr;         // what rows wear
    DressedRowTicker* wornClock_ = nullptr;  // a child of the rows' list
    SendFlightLayer* flights_ = nullptr;
    QList<QMetaObject::Connection> followed_;
    // The screen's place and mover may go first.
    QPointer<ReadingPlace> place_;
    QPointer<ListMover> mover_;
    QPointer<ChatRolesSlot> rolesSlot_;
};

}  // namespace zt
