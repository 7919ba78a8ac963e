#pragma once
// Who reacted with what: the rows of the reactors sheet (the reader's own keys first, in their stored
// order, then each group's other people, most-used key first) and the sheet itself, where the reader's
// rows can be tapped to take the reaction back.
//
//     showReactors(this, me, onRemove, message.reactions, reactor);
//
// The chips under a message are painted by the message row (message_row.h); this is what a long press
// on a chip, or a tap where the reader may not react, opens. UI thread only.

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "features/chat/domain/reactions.h"

class QWidget;

namespace zt {

struct ReactorRow {
    QString reaction;
    QString userId;
    bool mine = false;
    bool operator==(const ReactorRow&) const = default;
};

struct MessageReactions {
    static QList<ReactorRow> reactorRows(const ReactionMap& reactions, const std::optional<QString>& me);
};

// (name, picture URL) of a user.
using Reactor = std::function<std::pair<QString, std::optional<QString>>(const QString& userId)>;

// `onRemove` (none: the reader may not react) takes back one of the reader's keys after the sheet closed.
void showReactors(QWidget* context, const std::optional<QString>& me,
                  std::function<void(const QString&)> onRemove, const ReactionMap& reactions,
                  const Reactor& reactor);

}  // namespace zt
