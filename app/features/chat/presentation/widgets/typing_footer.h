#pragma once
// The typing footer: the bottom row kind of the message list, one typing row per person or AI character
// typing in the chat, in the order they started, drawn from the chat's ChatMotion.
//
//     auto footer = std::make_shared<TypingFooterKind>(motion, typistResolver);
//     list.setDelegate(kTypingFooterKind, footer);
//     // on every motion.changed() and block-list change, as index 0 (the bottom) of the reversed list:
//     rows.prepend({TypingFooterKind::key(), kTypingFooterKind, TypingFooterRow::of(motion, blockedIds)});
//
// A typing row shows the typist's avatar (or, while a person writes as one of their characters, both
// avatars, the character in front), their name in a small pill and a typing bubble with three bouncing
// dots (1,300 ms a cycle). A row pops in with the `typing` spring from its first frame on screen, fades
// and shrinks out over 240 ms when its typist leaves, and its full height is reported to the motion, so a
// message that replaces it grows from that height. With no typists (or only blocked ones) the footer is
// 1 px high. With reduced motion (`ChatMotion::still`) rows come and go at once; the dots keep bouncing.
//
// The row data is a snapshot of which presences are shown; their motion (tracks, start, leave) is read
// live from the motion at the list's time, so the footer's layout stays cached while it moves. Painting is
// const; the per-frame bookkeeping (arming a row at its first frame, the colour mix and stepped-back value
// a replacing message reads) happens where the list asks for the animated height.

#include <QFont>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/painted_list_rows.h"
#include "features/chat/domain/chat_character.h"
#include "features/chat/domain/chat_participant.h"
#include "features/chat/presentation/motion/chat_motion.h"
#include "features/chat/presentation/motion/double_avatar.h"

namespace zt {

// Who a typing row shows.
struct Typist {
    AvatarPainter avatar;
    AvatarPainter characterAvatar;  // the character the person writes as; empty for none
    std::optional<QString> characterName;
    QString label;
};

using TypistResolver = std::function<Typist(const TypingPresence& presence, const ZtTokens& tokens)>;

// A character as the shared character cache knows it.
struct TypistCharacter {
    QString name;
    QImage picture;  // null while it loads
};

// What `chatTypist` reads: the chat's participants and characters, and the shared caches.
struct TypistSources {
    std::function<std::optional<ChatParticipant>(const QString& userId)> participant;
    QList<ChatCharacter> characters;
    // None while the character loads.
    std::function<std::optional<TypistCharacter>(const QString& characterId)> character;
    // A profile picture by its reference; null while it loads.
    std::function<QImage(const QString& picture)> picture;
};

// Some character of the chat has that id and is public or owned by that user.
bool mayTypeAs(const QList<ChatCharacter>& characters, const QString& characterId, const QString& userId);

// An AI presence shows its character once the cache knows it; a person shows their avatar and name, and the
// character they write as when they may use it and it is known.
Typist chatTypist(const TypingPresence& presence, const TypistSources& sources, const ZtTokens& tokens);

// The typing bubble's colour: bubbleOoc blended toward bubbleIc by `mix` (clamped to 0..1).
QColor typingBubbleColor(const ZtTokens& tokens, double mix);

// A typing row's pop in and fade out at one moment.
struct TypingRowLook {
    double grow = 1;
    double scale = 1;
    double opacity = 1;

    static TypingRowLook at(const TypingPresence& presence, MotionTime now, bool still);
};

// The row still pops in, its avatars still move, or it still fades out.
bool typingRowMovingAt(const TypingPresence& presence, MotionTime now);

// How the avatars and the label of a typing row look at one moment.
struct TypingContentLook {
    double pop = 0;
    double back = 0;
    bool withCharacter = false;
    double icMix = 0;
    double asCharacter = 0;
    QString label;  // a single space when there is no name, so the pill keeps its height

    static TypingContentLook at(const TypingPresence& presence, const Typist& typist, MotionTime now);
};

struct TypingFooterRow final : PaintedRowData {
    QList<TypingPresence> presences;  // earliest start first, blocked users left out

    static std::shared_ptr<const TypingFooterRow> of(const ChatMotion& motion,
                                                     const QSet<QString>& blockedUserIds);
};

class TypingFooterKind final : public PaintedRowDelegate {
public:
    // The footer's row key: it is the list's bottom row, the one the reading place pins at the newest end.
    static QString key();

    static constexpr double kSidePadding = 16;
    static constexpr double kAvatarSlot = 48;
    static constexpr double kDoubleAvatarSize = 40;
    static constexpr double kGap = 12;
    static constexpr double kBelow = 18;
    static constexpr qint64 kDotsCycleMs = 1300;

    // `typist` resolves who each row shows; without one, initials and the presence's name are shown.
    TypingFooterKind(ChatMotion& motion, TypistResolver typist = {});

    struct Layout final : PaintedRowLayout {
        QList<QString> keys;
        QList<Typist> typists;
        double rowHeight = 0;  // the full height of one typing row
        double pillHeight = 0;
        QFont pillFont;
    };

    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow& row, int width) const override;
    QMargins overhang(const PaintedRow&, const PaintedRowLayout&) const override;
    double shownHeight(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const override;
    bool movingAt(const PaintedRow& row, const PaintedRowLayout& layout, qint64 nowMs) const override;
    bool selectable(const PaintedRow&) const override { return false; }
    int hitTest(const PaintedRow&, const PaintedRowLayout&, QPointF) const override { return -1; }

    // Paints one typing row into `box` (its full height), at `now`.
    static void paintTypingRow(QPainter& painter, const QRectF& box, const TypingPresence& presence,
                               const Typist& typist, const ZtTokens& tokens, const QFont& pillFont,
                               double pillHeight, MotionTime now, bool still);

private:
    // The presence as the motion has it now, else as the row's snapshot had it.
    TypingPresence live(const TypingPresence& snapshot) const;

    ChatMotion* motion_;
    TypistResolver typist_;
};

}  // namespace zt
