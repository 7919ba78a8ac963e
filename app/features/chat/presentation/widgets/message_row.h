#pragma once
// One message of the message list as a row of the painted list: the row's inputs (what the list
// hands it) and the kind that lays it out, paints it and answers where a pointer is on it.
//
//     auto row = std::make_shared<MessageRow>();   // built by the message list, kept while its inputs
//     row->message = m; row->rowKey = "row:" + key; ...   // stay the same
//     list.setDelegate(MessageListKinds::message, std::make_shared<MessageRowKind>(texts));
//
// What a row shows, top to bottom: the day divider and the unread marker above it, then another
// user's message (avatar on the left; a meta pill of name, type label, time and "(edited)"; the
// reply preview; the bubble in the type's colour; reactions) or the user's own (right aligned in the
// primary container colour, 0.7 opaque while sending, the status badge off its bottom right corner).
// The body is one QTextLayout of plain text with formats (links, _actions_, mentions, inline emoji
// and sticker slots): HTML or Markdown in a message shows as written. A message of attachments only
// or of emoji only has no bubble.
//
// The row never changes once handed to the list; new inputs make a new row. Live state the kind keeps
// per row (the jump highlight's start, the unread marker's fade) is in a table keyed by motion key,
// pruned by `keepOnly` to the rows that exist. UI thread only.

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/painted_list_rows.h"
#include "features/character/domain/character.h"
#include "features/chat/data/link_preview_service.h"
#include "features/chat/domain/chat.h"
#include "features/chat/domain/chat_character.h"
#include "features/chat/domain/chat_participant.h"
#include "features/chat/domain/message.h"
#include "features/chat/domain/read_state.h"

namespace zt {

class AppLocalizations;
class ChatMotion;
class CoinFlipView;
class DiceRollView;
class DressedRowTicker;
class DressedRows;
class KeptPixels;
class RowBackdrop;
struct MessageRowLayout;
enum class FillClip;

// The signed-in account as its own lines show it: a line sent a moment ago is nobody's participant
// entry yet and carries no username of its own.
struct MessageRowAccount {
    std::optional<QString> username;
    std::optional<QString> picture;
    bool operator==(const MessageRowAccount&) const = default;
};

struct MessageRow final : PaintedRowData {
    Message message;
    bool dateAbove = false;
    bool showUnreadDivider = false;
    // The unread divider was above this row until the last build: it stays while it fades out.
    bool unreadLeaving = false;
    std::optional<QString> me;
    MessageRowAccount account;  // read for the user's own lines only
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
    bool aiReplyPending = false;   // an AI reply asked for in this chat is awaited: no more button
    QString rowKey;                // "row:" + the motion key
    // Read by the row itself: the participants, the chat's characters and the replied-to message.
    QMap<QString, ChatParticipant> participants;
    QList<ChatCharacter> characters;
    // Shared, not inline: most lines reply to nothing, and a message held in every row made a long
    // chat's rows twice their size.
    std::shared_ptr<const Message> repliedTo;
    // Of the user's own sent lines: who has read it.
    ReadState readState = ReadState::sent;
    // Of others' translatable lines: the translation (its text replaces the content while translated
    // and not showing the original) and, for the footer under a translated one, where it came from
    // ("Translated from French · "; empty when not told).
    std::optional<MessageTranslation> translation;
    QString translationFooter;
    // The sender's top role in the chat: its tag follows the sender's name in the meta pill.
    std::optional<ChatRole> role;

    bool mine() const { return me && *me == message.userId; }
    // The participant's name, else the message's, else (for the user's own lines) the account's,
    // cleaned; `fallback` when there is none.
    QString senderName(const QString& fallback) const;
    // The participant's picture, else (for the user's own lines) the account's.
    std::optional<QString> senderPicture() const;
    // A custom emoji code in the content carries `emojiId` (any letter case).
    bool containsEmojiId(const QString& emojiId) const;
    // Whether the type label reads as an AI's: the line has a character and is sent by "ai" or that
    // character of the chat is an AI one.
    bool aiCharacter() const;
};

// One reaction chip under a message: its key, how many reacted, whether the reader did, its box.
struct ReactionChipBox {
    QString key;
    int count = 0;
    bool mine = false;
    QRectF box;
};

// The texts a message row shows, from the catalogue of the list's screen.
struct MessageRowTexts {
    QString unreadDivider;
    QString today;
    QString yesterday;
    QString unknownUser;
    QString edited = QStringLiteral("(edited)");
    QString failed;       // "Failed"
    QString narrator;     // the narrator type label
    QString yesterdayAt;  // "Yesterday {1}" with "%1" for the time
    QString locale = QStringLiteral("en_US");
    QString heads;
    QString tails;
    QString coinFlipName;  // "Coin flip"
    QString safetySelling;
    QString safetyMoney;
    QString report;
    QString writtenByAi;  // "Written by AI"
    QString playedBy;     // "Written by {name}" with "%1" for the name
    QString sentBy;       // "Sent by {name}" with "%1" for the name
    QString translating;  // "Translating…"
    QString showTranslation;
    QString showOriginal;
    // The reply preview's: its placeholder (a fixed text), the moderator's notice, the labels of what
    // a quoted message holds.
    QString replyPlaceholder = QStringLiteral("Replied to a message");
    QString deletedByModerator;
    QString photo;
    QString stickerLabel;
    QString videoLabel;
    QString voiceLabel;
    QString customEmoji;

    static MessageRowTexts of(const AppLocalizations& l10n);
};

// What the rows read of the rest of the app, each optional.
struct MessageRowSources {
    // A known custom emoji's picture address by id (lower case); none while unknown.
    std::function<std::optional<QString>(const QString& emojiId)> emojiUrl;
    // Whether fetching the emoji failed before; and the ask to fetch it (once per id is the asker's).
    std::function<bool(const QString& emojiId)> emojiFailed;
    std::function<void(const QString& emojiId)> fetchEmoji;
    // A known custom emoji's name by id (lower case).
    std::function<std::optional<QString>(const QString& emojiId)> emojiName;
    // A picture at hand for an address and size (null: not yet; asks for it).
    std::function<const QImage*(const QString& url, int pixels)> picture;
    std::function<bool(const QString& url)> pictureFailed;
    // A link's preview card when its answer is held (the first ask starts the lookup).
    std::function<std::optional<LinkPreview>(const QString& url)> linkPreview;
    // The loaded name of a character.
    std::function<std::optional<QString>(const QString& characterId)> characterName;
    // A character as the chat's character cache holds it (none while it loads): its name, its
    // picture and what it wears. Its name wins over `characterName`.
    std::function<std::optional<Character>(const QString& characterId)> character;
    // The address of a character's picture (none while it is looked up, or without a picture).
    std::function<std::optional<QString>(const Character& character)> characterPicture;
    // A round avatar's picture at hand for an address and its image id (the key the protected
    // picture cache files it under); null: not yet, and asked for. Without it avatars use `picture`.
    std::function<const QImage*(const QString& url, const QString& imageId)> avatarPicture;
    // The content filter (none: the text as written).
    std::function<QString(const QString&)> filterText;
    std::function<QString(const QString&)> censor;
    // How far a picture at hand has faded in at the list's time `nowMs` (1: shown whole). Pictures
    // that arrive within 64 ms of being asked for show at once; later ones fade in over 180 ms.
    std::function<double(const QString& url, int pixels, qint64 nowMs)> pictureOpacity;
    // The AI picture of a message: how long it has been painted (ms), or how far its reveal is (0..1).
    std::function<std::optional<qint64>(const QString& messageId)> paintingFor;
    std::function<std::optional<double>(const QString& messageId)> revealFor;
    // The list's frosted backdrop the meta pills draw from (none: the tint alone).
    const RowBackdrop* backdrop = nullptr;
    // What avatars and bubbles wear: the looks of people and the painters (none: nothing is worn),
    // and the clock worn art moves on (none: it rests at its still time).
    DressedRows* dressed = nullptr;
    const DressedRowTicker* dressedTicker = nullptr;
    // Bumped whenever a picture arrives: a decorated bubble keeps its text and pictures in a cached
    // image, drawn again when this changes.
    std::function<quint64()> pictureGeneration;
};

class MessageRowKind final : public PaintedRowDelegate {
public:
    static constexpr double kSide = 16;
    static constexpr double kBubblePadX = 12;
    static constexpr double kBubblePadY = 8;
    static constexpr double kColumnMax = 560;
    static constexpr double kAvatar = 32;
    static constexpr double kAvatarGap = 12;
    static constexpr double kRowGap = 18;
    static constexpr double kUnreadBand = 40;
    static constexpr double kLinkCardMax = 280;
    static constexpr qint64 kHighlightMs = 500;
    static constexpr qint64 kUnreadFadeMs = 300;
    // The reactions area appearing or going away (1 ms with reduced motion).
    static constexpr qint64 kReactionsSwitchMs = 220;

    // The parts `hitTest` answers besides 0 (the row): a link, a mention, the failed badge, the reply
    // preview, a reaction chip, an attachment, an emoji; `hitKey` names which.
    enum Part : int {
        link = 10,
        mention,
        failedBadge,
        replyPreview,
        reaction,
        attachment,
        emoji,
        avatar,
        safetyReport,
        senderName,
        translationFooter
    };

    explicit MessageRowKind(MessageRowTexts texts, std::function<QDateTime()> now = {},
                            MessageRowSources sources = {});

    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    // A row whose worn art keeps its avatar in an image has that image, new at its first paint, made
    // on a worker meanwhile.
    void prepare(const PaintedRow& row, const PaintedRowLayout& layout, const RowPaintContext& context,
                 const RowPainterState& painter) const override;
    double estimatedHeight(const PaintedRow& row, int width) const override;
    // The shadows' reach, and that of a worn border, effect or bubble decoration past the row.
    QMargins overhang(const PaintedRow& row, const PaintedRowLayout& layout) const override;
    SwipeRange swipeRange(const PaintedRow& row) const override;
    int hitTest(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override;
    // A coin flip is one node for assistive technology: the tag, the result word and the label read
    // as one, its texts not apart.
    QList<AccessiblePart> accessibleParts(const PaintedRow& row,
                                          const PaintedRowLayout& layout) const override;
    // A hand over what a tap opens: links, mentions, avatars of someone, chips, pictures, the badge.
    std::optional<Qt::CursorShape> cursorAt(const PaintedRow& row, const PaintedRowLayout& layout,
                                            QPointF local) const override;
    bool movingAt(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const override;
    // While the reactions area appears or goes, the row grows or shrinks with it.
    double shownHeight(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const override;
    // How far the reactions area of `motionKey` has switched (1: settled), and whether it is appearing.
    double reactionsSwitchAt(const QString& motionKey, qint64 nowMs) const;

    // Voice messages: the bubbles of a row's audio attachments, pooled over the rows on screen
    // (message_row_voice.cpp).
    static constexpr int kVoiceEmbed = 1;
    static constexpr int kVideoEmbed = 2;
    int embedKind(const PaintedRow& row) const override;
    QWidget* createEmbed(int embedKind, QWidget* parent) const override;
    QRectF bindEmbed(QWidget* embed, const PaintedRow& row, const PaintedRowLayout& layout,
                     double shownHeight) const override;

    // The key of what `hitTest` found at `local`: a link's URI, "user:" / "character:" + a mention's
    // id, a reaction key, an attachment's index, an emoji id; empty elsewhere.
    static QString hitKey(const PaintedRowLayout& layout, QPointF local);
    // The tooltip of what is at `local`: who plays a character (over its avatar and name), who sent a
    // player's narration (over the narrator avatar); empty elsewhere.
    static QString toolTipAt(const PaintedRowLayout& layout, QPointF local);
    // The bubble's rectangle (what the hold menu lifts), row coordinates.
    static QRectF bubbleRect(const PaintedRowLayout& layout);
    // The row's avatar or bubble wears something (all worn art moves: the list keeps its clock
    // running while such a row is on screen).
    static bool wearsArt(const PaintedRowLayout& layout);
    // Where the row's worn art moves, row coordinates: the avatar with its border or effect, the bubble
    // with its decoration, one rectangle round both where that covers up to half as much again. A step
    // of the clock repaints these and nothing else of the row. `bubbleWaits`: the bubble's first still
    // is still being baked, and it shows its content on its plain fill, where nothing moves;
    // `avatarWaits` alike for the avatar (see `avatarAlone`). `bubbleMoves`: where in the bubble (its
    // coordinates) the step changes anything, as its decoration tells it; none: anywhere its decoration
    // reaches. `avatarMoves` alike for the avatar's decoration, row coordinates.
    static QList<QRectF> wornRects(const PaintedRowLayout& layout, bool bubbleWaits = false,
                                   bool avatarWaits = false, std::optional<QRectF> bubbleMoves = std::nullopt,
                                   std::optional<QRectF> avatarMoves = std::nullopt);
    // Whether the last paint that reached the row's worn avatar drew it alone, its decoration's first
    // stills being out: it stands still until they arrive, when it is painted again.
    bool avatarAlone(const QString& motionKey) const;
    // A let-go swipe: ≥ 60 replies, ≤ −60 opens the details when the row offers them.
    static void swiped(const MessageRow& row, double offset);

    // The divider's text for a day: 0 whole days "Today", 1 "Yesterday", else the weekday or date.
    QString dateText(const QDateTime& at) const;
    QString timeText(const QDateTime& at) const;

    // The live state of rows: only these motion keys keep theirs.
    void keepOnly(const QSet<QString>& motionKeys) const;
    // The decorated bubbles' images: only these motion keys (the rows near the viewport) keep theirs;
    // a row that comes back draws its still again.
    void keepBubblesOnly(const QSet<QString>& motionKeys) const;
    // The bubble and what is in it, alone (the hold menu's lifted picture).
    void paintBubble(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
                     const RowPaintContext& context) const;
    // While the hold menu shows its lifted copy, the bubble of that row is drawn hidden.
    void setLifted(const QString& motionKey, bool lifted) const;
    bool lifted(const QString& motionKey) const;
    // When a row's highlight or unread marker started (tests: the fades).
    double highlightOpacityAt(const QString& motionKey, qint64 nowMs) const;
    double unreadOpacityAt(const QString& motionKey, qint64 nowMs) const;

    // Tests: the roll or flip view the row of `motionKey` keeps (null before it showed one), and
    // whether the row has reported the end of its throw.
    std::shared_ptr<const DiceRollView> rollViewAt(const QString& motionKey) const;
    std::shared_ptr<const CoinFlipView> coinViewAt(const QString& motionKey) const;
    bool throwReported(const QString& motionKey) const;

    const MessageRowSources& sources() const { return sources_; }
    const MessageRowTexts& texts() const { return texts_; }
    // The still pieces the moving rows lay from kept images (a decorated bubble's body, a worn
    // avatar's picture).
    KeptPixels& keptPixels() const;
    // Another language's words; rows laid out from now on use them.
    void setTexts(MessageRowTexts texts) { texts_ = std::move(texts); }

private:
    struct Live {
        std::optional<qint64> highlightSince;
        std::optional<qint64> unreadSince;
        bool unread = false;
        bool lifted = false;
        // The row's roll or flip, made from the first message and tumble flag the row showed, so a
        // rebuild never restarts a throw; dropped with the row's state, which stops it unreported.
        std::shared_ptr<DiceRollView> roll;
        std::shared_ptr<CoinFlipView> coin;
        std::shared_ptr<bool> settled;  // the view's throw has ended
        bool thrownTold = false;
        // The reactions area as last laid out, and its switch between none and some: started at the
        // first frame after the layout that saw it change; the chips that left stay drawn meanwhile.
        bool chipsKnown = false;
        QList<ReactionChipBox> lastChips;
        double lastChipsHeight = 0;
        bool chipsPending = false;
        std::optional<qint64> chipsSince;
        bool chipsEntering = false;
        QList<ReactionChipBox> leavingChips;
        double switchHeight = 0;  // the area's height that grows in or shrinks away
        bool still = false;
        bool avatarAlone = false;  // see `avatarAlone`
    };
    // Notes the reactions a new layout of the row shows (message_row_layout.cpp).
    void noteChips(const MessageRow& r, const MessageRowLayout& l) const;
    // The switch's eased progress at `nowMs` (starting it at its first frame); none when settled.
    std::optional<double> chipsSwitch(const QString& motionKey, qint64 nowMs) const;
    void paintChips(QPainter& painter, const QList<ReactionChipBox>& chips, const ZtTokens& tokens) const;
    DiceRollView& rollViewOf(const MessageRow& r) const;
    CoinFlipView& coinViewOf(const MessageRow& r) const;
    // Tells the row once that its throw has ended.
    void tellThrown(const MessageRow& r) const;
    Live& live(const QString& key) const { return live_[key]; }
    // A picture of the row is fading in or being revealed.
    bool picturesMoving(const MessageRow& r, const MessageRowLayout& l, qint64 nowMs) const;
    // What is inside the bubble changes from frame to frame (a throw, a fade, a placeholder, a spinner).
    bool bodyMoving(const MessageRow& r, const MessageRowLayout& l, qint64 nowMs) const;
    // The bubble's shadow, fill, worn decoration and what it holds, as it stands settled. `clip`: what
    // the painter's clip is known to be made of.
    void paintWholeBubble(QPainter& painter, const MessageRow& r, const MessageRowLayout& l,
                          const RowPaintContext& context, const QColor& fill, double radius,
                          FillClip clip) const;
    // The bubble's text, pictures and translation line in row coordinates.
    void paintContent(QPainter& painter, const MessageRow& r, const MessageRowLayout& l,
                      const RowPaintContext& context) const;
    void paintBody(QPainter& painter, const MessageRow& r, const PaintedRowLayout& base,
                   const RowPaintContext& context) const;
    // The reply preview between `left` and `right` from `top`; the room it takes (message_row_reply.cpp).
    double layoutReply(const MessageRow& r, MessageRowLayout& l, double left, double right, double top) const;
    void paintReply(QPainter& painter, const MessageRowLayout& l, const ZtTokens& tokens) const;

    MessageRowTexts texts_;
    std::function<QDateTime()> now_;
    MessageRowSources sources_;
    mutable QHash<QString, Live> live_;
    mutable std::shared_ptr<KeptPixels> kept_;
};

// The text of the unread marker and the day dividers of the event lines share one look.
void paintDayDivider(QPainter& painter, const QRectF& band, const QString& text, const QWidget* context);

}  // namespace zt
