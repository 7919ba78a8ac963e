#pragma once
// The status badge of the user's own lines (sending, failed, sent, read by some or all) and the
// sheet a failed line opens: what they show, decided from values, and how the badge is painted.
//
//     const BadgeKind kind = MessageStatusBadge::kindOf(m, me, readStateOf(m, receipts, people, *me));
//     MessageStatusBadge::paint(painter, box, kind, tokens, l10n.messageFailed());

#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

#include "features/chat/domain/message.h"
#include "features/chat/domain/read_state.h"

class QPainter;

namespace zt {

struct ZtTokens;

enum class BadgeKind { none, sending, failed, sent, partly, all };

struct MessageStatusBadge {
    // None for a line that is not the user's own.
    static BadgeKind kindOf(const Message& message, const std::optional<QString>& me, ReadState read);
    // "ticks-sent", "ticks-partly", "ticks-all"; empty for the other kinds.
    static QString key(BadgeKind kind);
    // How far the badge hangs below the bubble (12 under a jumbo line, else 10), and that plus 6.
    static double drop(bool jumbo) { return jumbo ? 12 : 10; }
    static double reach(bool jumbo) { return drop(jumbo) + 6; }
    // How far its right edge stands outside the bubble's.
    static double outside(bool jumbo) { return jumbo ? 12 : 8; }
    // The badge's box for a bubble; `failedText` is the "Failed" text.
    static QRectF place(BadgeKind kind, const QRectF& bubble, bool jumbo, const QString& failedText);
    // The primary colour when everyone read it, else the muted ink; the error colour when failed.
    static QColor tint(BadgeKind kind, const ZtTokens& tokens);
    static void paint(QPainter& painter, const QRectF& box, BadgeKind kind, const ZtTokens& tokens,
                      const QString& failedText, qint64 nowMs);
};

// What the sheet of a failed line offers.
struct FailedMessageSheet {
    enum class Option { retry, edit, remove };
    struct Offer {
        bool refused = false;  // the title is "Message not sent" and the refusal is explained
        QList<Option> options;
        bool operator==(const Offer&) const = default;
    };
    // A refused line never offers a retry; an unrefused one never offers edit; edit needs a composer
    // and text.
    static Offer offer(bool refused, bool hasComposer, const QString& content);
};

}  // namespace zt
