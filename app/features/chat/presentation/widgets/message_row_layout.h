#pragma once
// The measured form of one message row (message_row.h) at one width: every box in row coordinates,
// the body's text layout with its slots, and the hit regions. Shared by the row's layout, paint and
// hit tests only.

#include <QColor>
#include <QFont>
#include <QList>
#include <QMargins>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <QUrl>
#include <memory>
#include <optional>

#include "core/cosmetics/bubble_decorations.h"
#include "core/widgets/painted_list_rows.h"
#include "features/chat/presentation/widgets/message_attachments.h"
#include "features/chat/presentation/widgets/message_row.h"
#include "features/chat/presentation/widgets/message_spans.h"
#include "features/chat/presentation/widgets/message_status_badge.h"

namespace zt {

// What stands beside a message: the user's picture or initial, the character's initial, a player's
// narrator badge (the open book with the sender's small avatar over its corner), or the fallback
// circle with an icon by message type.
enum class AvatarKind { user, character, narrator, fallback };

struct MessageRowLayout final : PaintedRowLayout {
    bool own = false;
    double dividerHeight = 0;
    double unreadTop = 0;
    double unreadHeight = 0;
    QString dateText;
    QRectF content;  // below the dividers: what the mention highlight covers
    bool mentioned = false;

    QRectF avatar;
    AvatarKind avatarKind = AvatarKind::user;
    MessageType fallbackType = MessageType::ic;  // the icon of the fallback avatar
    QString avatarInitial;                       // of the user, the character, or the narrator's sender
    QString avatarUrl;                           // the user's (or the narrator's sender's) picture
    QString avatarTip;                           // the played-by or sent-by tooltip
    // Of a character's avatar: the person who wrote as it (their initial and picture), whose own avatar
    // tucks away behind the character's when the line came from their typing row.
    QString typistInitial;
    QString typistUrl;
    // The character picture's image id (the key its picture is cached under).
    QString avatarImageId;
    // What the avatar wears (a character's own border and effect, a person's from their look) and the
    // bubble's decoration (none on bare bubbles); ids the catalogue knows.
    std::optional<QString> border;
    std::optional<QString> avatarEffect;
    std::optional<QString> bubbleArt;
    QMargins reach;      // how far that worn art paints past the row
    quint64 serial = 0;  // tells layouts apart (a decorated bubble caches what it holds per layout)
    QRectF nameBox;      // the name in the meta pill
    QColor tagFill;      // of the role tag after the sender's name, if any

    struct Piece {
        enum Role { name, tag, label, time, edited } role = time;
        QString text;
        QRectF box;
        QFont font;
        // The text as it fits the box: set by the layout when the box holds it whole, else worked out
        // at its first paint (a repaint of a step of worn art over it does not measure it again).
        mutable std::optional<QString> shown;
    };
    QRectF pill;
    QList<Piece> meta;

    // The reply preview: the frame; the quoted sender's name (empty: no name line); the body (two
    // lines at most, its custom emoji in slots); the quoted picture; the quoted message's type, whose
    // colour the start edge takes (none: the placeholder of a message not found).
    QRectF reply;
    QString replyName;
    QString replyText;  // the body as laid out
    QPointF replyNameAt;
    std::unique_ptr<QTextLayout> replyBody;
    QPointF replyBodyAt;
    bool replyElided = false;
    MessageSpans replySpans;
    QList<QRectF> replySlotBoxes;
    QRectF replyThumb;
    QString replyThumbUrl;
    bool replyThumbCropped = false;  // a picture covers its box; an emoji fits it
    std::optional<MessageType> replyType;
    bool replyOwn = false;

    QRectF bubble;
    bool bare = false;

    enum class Body { text, largeEmoji, dice, coin };
    Body body = Body::text;
    std::unique_ptr<QTextLayout> text;
    QPointF textAt;
    // Where the text leaves ink (its lines' boxes and its glyphs' outlines, at `textAt`): worked out
    // the first time a paint's clip comes near it, and a paint whose clip it misses does not draw it.
    mutable std::optional<QRectF> textInk;
    MessageSpans spans;
    QList<QRectF> slotBoxes;  // per spans.slots, row coordinates
    QRectF block;             // the large emoji, the dice or coin block
    QString blockId;          // the large emoji's id

    QList<AttachmentBox> attachments;  // row coordinates
    QRectF painting;                   // the AI picture's placeholder while the service paints it
    QRectF linkCard;
    QRectF footer;               // the translation's line under the body
    bool footerPending = false;  // a spinner and "Translating…"
    QString footerText;          // the spinner's text, or where the translation came from
    QString footerToggle;        // "Show original" / "Show translation"
    QRectF footerToggleBox;
    QUrl link;
    // The card of the first link, only once its preview is known: the picture (1.91 wide to 1 high)
    // when the preview has one, then the header, the title and the description (each at most two
    // lines, in card coordinates from the text block's top).
    bool previewed = false;
    QString linkHeader;  // the domain, or "site · domain"
    QString linkTitle;
    QString linkDescription;
    QString linkImageUrl;
    int linkImagePixels = 0;
    QRectF linkImage;  // row coordinates; empty without a picture
    QStringList linkTitleLines;
    QStringList linkDescriptionLines;

    BadgeKind badge = BadgeKind::none;
    QRectF badgeBox;

    using Chip = ReactionChipBox;
    QList<Chip> chips;
    double chipsTop = 0;     // the reactions area (the 4 px above the chips included)
    double chipsHeight = 0;  // 0 without reactions

    QRectF more;  // where the list puts the AI more button (its left, top and height)
    QString moreName;

    QRectF safetyCard;
    QString safetyText;
    QRectF safetyReport;

    struct Hit {
        QRectF box;
        int part = 0;
        QString key;
    };
    QList<Hit> hits;  // the first that contains a point wins
};

// Where the avatar's paint reaches: a worn border or effect 0.75 r + 6 round it; else its shadow, a
// narrator's badge and a typist's tucked avatar, within half an avatar round it.
inline QRectF wornAvatarExtent(const MessageRowLayout& l) {
    const double reach = 0.75 * MessageRowKind::kAvatar / 2 + 6;
    return l.avatar.adjusted(-reach, -reach, reach, reach);
}
inline QRectF avatarExtent(const MessageRowLayout& l) {
    if (l.border || l.avatarEffect)
        return wornAvatarExtent(l);
    const double reach = MessageRowKind::kAvatar / 2;
    return l.avatar.adjusted(-reach, -reach, reach, reach);
}
// Where the bubble's paint reaches: its decoration's overhang, its shadows (a growing typing bubble's
// softer one too) and the keyboard's ring.
inline QRectF bubbleExtent(const MessageRowLayout& l) {
    const QRectF shadows = l.bubble.adjusted(-14, -14, 14, 16);
    return l.bubbleArt ? shadows.united(l.bubble.marginsAdded(cosmetics::kBubbleOverhang)) : shadows;
}

// The link card's header: the domain alone when there is no site name or it is the domain in other
// letters, else "site · domain".
QString linkPreviewHeader(const LinkPreview& preview);
QFont linkCardHeaderFont();
QFont linkCardTitleFont();
QFont linkCardSmallFont();

}  // namespace zt
