#pragma once
// What the message list shows for one state of the chat's messages: the rows of its painted list,
// bottom first (the typing footer, then the visible messages newest first, then a spinner while an
// older page loads), keyed by the messages' motion keys so that a new state inserts, removes and
// replaces rows in place and never resets the list.
//
//     MessageListItems items(motion, rolls, texts);
//     const MessageListItems::Built built = items.build(state, inputs);
//     model.update(built.rows);
//
// - Visible messages: the state's messages without deleted ones and without those of blocked users.
//   A system message is an event line (a grouped run of join or leave lines shows only its newest
//   line and never enters), a message with a game a game card, any other a message row.
// - Row keys: "place:" + the motion key (the reading place's key); the footer's key is the reading
//   place's bottom key; the spinner's "loading". Each row's own key ("row:", "game:", "line:" + the
//   motion key) is kept in its data.
// - Kept rows: a message row whose inputs are the same as last time is handed back as the very same
//   object, so the list keeps its layout; rows of messages that left are dropped at every build.
//   Inputs are compared as values for messages, flags and the participant entries a row reads (its
//   sender's and its quoted sender's: a renamed participant rebuilds only their rows), by identity for
//   the chat's characters and the motion.
// - The motion sees every batch (`observe`) before any of its rows is built, while the status is
//   success or loadingMore; so does the roll tracker.
// UI thread only.

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/painted_list_rows.h"
#include "features/chat/domain/chat_character.h"
#include "features/chat/domain/chat_line_groups.h"
#include "features/chat/presentation/bloc/messages_state.h"
#include "features/chat/presentation/widgets/message_row.h"

namespace zt {

class AppLocalizations;
class ChatMotion;
class LiveRollTracker;

namespace MessageListKinds {
enum : int { footer = 1, message = 2, line = 3, game = 4, loading = 5, card = 6 };
}

// What the list reads besides the messages state.
struct MessageListInputs {
    std::optional<QString> me;
    MessageRowAccount account;  // the signed-in account's name and picture
    QString chatOwnerId;
    std::optional<QString> highlightedMessageId;
    bool showTypeLabels = true;
    bool isDirect = false;
    QSet<QString> blockedUserIds;
    QList<ChatCharacter> characters;
    ChatLineGroups::SameDay isSameDay = ChatLineGroups::sameLocalDay;
    // AI features are on (the more action may show), and an AI reply asked for is awaited.
    bool aiFeaturesOn = false;
    bool aiReplyPending = false;
    std::function<void(const Message&)> onReply;
    std::function<void(const Message&)> onInfo;
    std::function<void(const QString& messageId)> onJumpToMessage;
    std::function<void(const Message&)> onAiMore;  // none in a direct chat
    // The loaded name of a character, for event lines.
    std::function<std::optional<QString>(const QString& characterId)> characterName;
    // A translatable line's translation (none: shown as written), and the line under a pending or
    // translated one.
    std::function<std::optional<MessageTranslation>(const Message&)> translationOf;
    std::function<QString(const MessageTranslation&)> translationFooter;
    // A sender's top role in the chat, shown after their name (none: no roles known here).
    std::function<std::optional<ChatRole>(const QString& userId)> roleOf;
};

class MessageListItems {
public:
    static QString placeKey(const QString& motionKey) { return QStringLiteral("place:") + motionKey; }
    static QString loadingKey() { return QStringLiteral("loading"); }

    // `motion` may be null (keys are then the message ids and nothing enters).
    MessageListItems(ChatMotion* motion, LiveRollTracker& rolls, const AppLocalizations& l10n,
                     QString unknownUser);
    ~MessageListItems();
    // The catalogue of another language (the one before may be gone): rows made from now on read it.
    void setTexts(const AppLocalizations& l10n, QString unknownUser);

    // The footer's row data, asked at every build (the typing rows); none: a 1 px spacer.
    using FooterData = std::function<std::shared_ptr<const PaintedRowData>(const QSet<QString>& blocked)>;
    void setFooterData(FooterData footer) { footer_ = std::move(footer); }

    struct Built {
        QList<PaintedRow> rows;      // empty unless the list view shows (not lines-only, not empty)
        QList<Message> visible;      // oldest first
        qsizetype itemCount = 0;     // visible + the spinner + the footer
        int firstUnread = -1;        // index into `visible`
        bool linesOnly = false;      // every visible message is a system line
        QList<PaintedRow> lineRows;  // the lines-only view's rows, newest first
    };
    Built build(const MessagesState& state, const MessageListInputs& inputs);
    // The footer's row alone (the typing rows changed, nothing else).
    PaintedRow footerRow(const QSet<QString>& blocked) const;

    // The row whose unread divider left at the last build and fades out (empty: none); the list
    // clears it once the fade is over and builds again.
    const QString& unreadLeavingKey() const { return unreadLeaving_; }
    void clearUnreadLeaving() { unreadLeaving_.clear(); }

    // The list index of a message (1 = the newest visible), or -1 when it is not listed.
    qsizetype rowForMessageId(const QString& messageId) const;
    // The motion key of a message: the temporary id a confirmed message replaced, else its id.
    QString keyFor(const Message& message) const;
    qsizetype keptRows() const;

    // The state's first unread index mapped into the visible messages (-1 when out of range, deleted
    // or from a blocked user).
    static int firstUnreadIn(const MessagesState& state, const QSet<QString>& blocked);
    // Whether the list must rebuild for `next` (see MessageListView::rebuildsFor).
    static bool rebuildsFor(const MessagesState& previous, const MessagesState& next);
    // AI features are on and the message is a live answer of one of the chat's AI characters.
    static bool offersMore(const Message& message, const QList<ChatCharacter>& characters, bool aiFeaturesOn);

private:
    struct Kept;
    std::shared_ptr<const PaintedRowData> messageRow(const Message& m, const QString& key, qsizetype k,
                                                     qsizetype n, const MessagesState& state,
                                                     const MessageListInputs& in,
                                                     const QList<bool>& dateAbove, int firstUnread,
                                                     const QHash<QString, const Message*>& byId);
    PaintedRow lineRow(const QList<Message>& visible, qsizetype k, const ChatLineGroups& groups,
                       const QList<bool>& dateAbove, const MessageListInputs& in);

    ChatMotion* motion_;
    LiveRollTracker& rolls_;
    const AppLocalizations* l10n_;
    QString unknownUser_;
    std::unique_ptr<MessageRowKind> dates_;  // the day texts of dividers
    FooterData footer_;
    QHash<QString, Kept> kept_;
    QList<QString> listedIds_;  // the visible messages' ids, oldest first
    QString unreadKey_;         // the row under the unread divider at the last build
    QString unreadLeaving_;
    mutable QHash<QString, qsizetype> rowById_;
    ReadReceipts receipts_;
    QList<ChatParticipant> people_;
    QMap<QString, ChatParticipant> participantsNow_;  // of the state being built, for line names
};

}  // namespace zt
