#pragma once
// Whether the people who should read one of the user's own lines have read it, from the chat's read
// receipts (user id to read-up-to time in epoch milliseconds) and its participants.

#include <QHash>
#include <QList>
#include <QString>

#include "features/chat/domain/chat_participant.h"
#include "features/chat/domain/message.h"

namespace zt {

enum class ReadState { sent, partly, all };

using ReadReceipts = QHash<QString, qint64>;

// The participants, in order, expected to read the line: active, not me, not the AI ("ai"), not
// spectators, and present when it was written (a join time below 1 counts as always present).
QList<ChatParticipant> recipientsOf(const Message& message, const QList<ChatParticipant>& participants,
                                    const QString& me);

// The user's read mark covers the line's creation time cut to the whole second.
bool hasRead(const Message& message, const ReadReceipts& receipts, const QString& userId);

// With recipients: none read gives sent, all of them all, else partly. Without recipients (say the
// participants are not loaded yet): partly when anyone else's mark covers the line, else sent.
ReadState readStateOf(const Message& message, const ReadReceipts& receipts,
                      const QList<ChatParticipant>& participants, const QString& me);

}  // namespace zt
