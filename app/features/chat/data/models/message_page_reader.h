#pragma once
// Reads a page of the chat service's messages straight from the answer's bytes, without building a
// JSON document first: the document model allocates a value for every look-up and a string for every
// key, which made reading a page cost more than twice the parse of its text.
//
// The reader gives exactly what parsing the text and calling MessageModel::fromJson on each row gives:
// - it reads the common shape of a message itself (texts, whole-number times, truth values,
//   attachments, reactions, mentions) and hands any message with something else in it (a dice roll, a
//   chat event, a game, a coin flip, a safety warning, a time as text, a fraction where a whole number
//   goes, an unusual attachment or reaction) to the document reader, on that message's bytes alone;
// - a text that is not plain, valid JSON (or not a page) is not read at all: the caller falls back to
//   the document reader for the whole answer, which reports it as before.

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

#include "features/chat/data/models/message_model.h"

namespace zt {

// One row of a page: the message, or why it could not be read (the JsonTypeError's text).
struct MessagePageRow {
    std::optional<MessageModel> message;
    QString error;
};

// The rows of the array under "messages" in a page object; rows that are not objects are left out,
// as the page's other readers do. None when `json` is not a page this reader can read exactly.
// `handedOn`, when given, counts the messages handed to the document reader.
std::optional<QList<MessagePageRow>> readMessagePage(QByteArrayView json, int* handedOn = nullptr);

// One row read through the document reader (MessageModel::fromJson), its fault kept as text.
MessagePageRow readDocumentRow(const QJsonObject& row);

// The same for a bare JSON array of message objects.
std::optional<QList<MessagePageRow>> readMessageArray(QByteArrayView json, int* handedOn = nullptr);

}  // namespace zt
