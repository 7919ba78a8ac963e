#pragma once
// One message of the message list as a row of the painted list: the row's inputs (what the list
// hands it) and the kind that lays it out and paints it. This form shows the sender and the plain
// text in a bubble, a date divider and the unread marker above it, and the jump highlight; the full
// row (avatar, meta pill, reply preview, attachments, reactions, the swipe to reply) grows here.
//
//     auto row = std::make_shared<MessageRow>();   // built by the message list, kept while its inputs
//     row->message = m; row->rowKey = "row:" + key; ...   // stay the same
//     list.setDelegate(MessageListKinds::message, std::make_shared<MessageRowKind>(texts));
//
// The row never changes once handed to the list; new inputs make a new row.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

#include "core/widgets/painted_list_rows.h"
#include "features/chat/domain/chat_character.h"
#include "features/chat/domain/chat_participant.h"
#include "features/chat/domain/message.h"

namespace zt {

class ChatMotion;

struct MessageRow final : PaintedRowData {
    Message message;
    bool dateAbove = false;
    bool showUnreadDivider = false;
    std::optional<QString> me;
    QString chatOwnerId;
    bool highlighted = false;
    std::function<void()> onReply;
    std::function<void()> onInfo;  // set only for the user's own confirmed, not failed messages
    std::function<void(const QString& messageId)> onJumpTo;
    bool tumble = false;
    std::function<void()> onThrown;
    ChatMotion* motion = nullptr;
    QString motionKey;
    bool showTypeLabels = false;
    bool isDirect = false;
    std::function<void()> onMore;  // set only when the row offers more
    QString rowKey;                // "row:" + the motion key
    // Read by the row itself: the participants, the chat's characters and the replied-to message.
    QMap<QString, ChatParticipant> participants;
    QList<ChatCharacter> characters;
    std::optional<Message> repliedTo;

    bool mine() const { return me && *me == message.userId; }
    // The participant's name, else the message's, cleaned; `fallback` when there is none.
    QString senderName(const QString& fallback) const;
};

// The texts a message row shows, from the catalogue of the list's screen.
struct MessageRowTexts {
    QString unreadDivider;
    QString today;
    QString yesterday;
    QString unknownUser;
};

class MessageRowKind final : public PaintedRowDelegate {
public:
    static constexpr double kSide = 16;
    static constexpr double kBubblePadding = 10;
    static constexpr double kGap = 6;

    explicit MessageRowKind(MessageRowTexts texts, std::function<QDateTime()> now = {});

    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow& row, int width) const override;
    QMargins overhang(const PaintedRow&, const PaintedRowLayout&) const override { return {0, 2, 0, 2}; }
    SwipeRange swipeRange(const PaintedRow& row) const override;

    // The divider's text for a day: today, yesterday, else the local date.
    QString dateText(const QDateTime& at) const;

private:
    MessageRowTexts texts_;
    std::function<QDateTime()> now_;
};

// The text of a day divider and of the unread marker share one look with the event lines.
void paintDayDivider(QPainter& painter, const QRectF& band, const QString& text, const ZtTokens& tokens);

}  // namespace zt
