#pragma once
// The message list's rows as they enter: a row kind that wraps a message row, event line or game card
// kind in the row's entrance (its slot grows, it scales and fades in, or a just-sent bubble flies in
// from the composer while the list leaves its place empty). Rows without an entrance pass straight
// through to the wrapped kind.
//
//     list.setDelegate(MessageListKinds::message, enteringKind(messageKind, entrances, motion, true));
//
// The row's motion key is its list key without "place:"; a message row is the user's own when its
// sender is the user, lines and game cards never are.

#include <memory>

#include "core/widgets/painted_list_rows.h"

namespace zt {

class ChatMotion;
class EntranceRows;

std::shared_ptr<const PaintedRowDelegate> enteringKind(std::shared_ptr<const PaintedRowDelegate> inner,
                                                       std::shared_ptr<EntranceRows> entrances,
                                                       ChatMotion& motion, bool messageRows);

// The motion key of a list row ("place:" + key).
QString motionKeyOfRow(const PaintedRow& row);

}  // namespace zt
