/*
 * Reads message rows straight from JSON bytes, either a bare array or a page object with a
 * "messages" list, without building a document for the whole text. Both entry points move one
 * cursor through the text and share the row loop. Each message is first read in its common shape;
 * if it has another, the cursor goes back and the document reader takes that message's bytes
 * alone, so both ways must give the same result. A message that breaks the type rules becomes a
 * row with an error text, while malformed JSON ends the whole read with none.
 */
#include "features/chat/data/models/message_page_reader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <vector>

#include "features/chat/data/models/cached_time.h"
#include "features/chat/data/models/json_cursor.h"
#include "features/chat/domain/reactions.h"

namespace zt {

namespace {

using jsonfast::Cursor;
using jsonfast::Invalid;
using jsonfast::keyIs;
using jsonfast::markSeen;
using jsonfast::Unsupported;

// The time rule of MessageModel::readTime for a whole number.
QDateTime timeOf(qint64 n) {
    const std::optional<QDateTime> t = MessageModel::timeFromWhole(n);
    if (!t) {
        throw Unsupported{};  // the document reader names the fault
    }
    return *t;
}

// One user's entry of a reactions object, as the document would order it.
struct ReactionEntry {
    // A view that owns nothing: entries are valid only while the bytes being read are alive.
    // reactionMapOf makes the owned text.
    QByteArrayView user;
    // May be empty. Such an entry is still kept, because it can replace an earlier one of the same
    // user.
    QStringList keys;
};

// A reactions object's entries in key order, the last of equal keys kept (as the document keeps them).
// `all` reads the current form (a list of keys or one key per user), otherwise the legacy form (one key).
std::optional<std::vector<ReactionEntry>> readReactions(Cursor& c, bool all) {
    if (c.peek() != '{') {
        c.skipValue();
        return std::nullopt;
    }
    c.expect('{');
    std::vector<ReactionEntry> entries;
    if (!c.take('}')) {
        do {
            ReactionEntry entry{c.plainKey(), {}};
            const char first = c.peek();
            // A single key is accepted in both forms; empty text counts as no reaction.
            if (first == '"') {
                QString key = c.text();
                if (!key.isEmpty()) {
                    entry.keys.append(std::move(key));
                }
            } else if (first == '[' && all) {
                c.expect('[');
                if (!c.take(']')) {
                    do {
                        if (c.peek() != '"') {
                            c.skipValue();
                            // In a do-while loop this jumps to the condition, so the comma after
                            // the skipped item is still consumed.
                            continue;
                        }
                        QString key = c.text();
                        // A repeated key keeps its first place: "a", "b", "a" gives "a", "b".
                        if (!key.isEmpty() && !entry.keys.contains(key)) {
                            entry.keys.append(std::move(key));
                        }
                    } while (c.take(','));
                    c.expect(']');
                }
            } else {
                // The entry is added below even without keys. With "u1": "a" followed by "u1": 5,
                // the later one wins and u1 ends up with no reaction, as in a document.
                c.skipValue();
            }
            entries.push_back(std::move(entry));
        } while (c.take(','));
        c.expect('}');
    }
    // The sort must be stable: entries of one user stay in text order, so the last one written is
    // the last of its run. For b:x, a:y, b:z the order becomes a:y, b:x, b:z, and the loop below
    // leaves a:y, b:z.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ReactionEntry& a, const ReactionEntry& b) { return a.user < b.user; });
    std::vector<ReactionEntry> unique;
    unique.reserve(entries.size());
    for (ReactionEntry& entry : entries) {
        if (!unique.empty() && unique.back().user == entry.user) {
            unique.back() = std::move(entry);
        } else {
            unique.push_back(std::move(entry));
        }
    }
    return unique;
}

// The current form goes first and the legacy form only fills in users still missing. With u1:[a,
// b] in the current form and u1:b, u2:c in the legacy one, the result is u1:[a, b], u2:[c]. A user
// whose current list is empty is not inserted, so a legacy key can still supply one.
ReactionMap reactionMapOf(const std::optional<std::vector<ReactionEntry>>& all,
                          const std::optional<std::vector<ReactionEntry>>& legacy) {
    ReactionMap map;
    if (all) {
        for (const ReactionEntry& entry : *all) {
            if (!entry.keys.isEmpty()) {
                // One byte becomes one character here, which is right for UTF-8 input only as long
                // as plainKey yields ASCII keys.
                map.insert(QString::fromLatin1(entry.user), entry.keys);
            }
        }
    }
    if (legacy) {
        for (const ReactionEntry& entry : *legacy) {
            const QString user = QString::fromLatin1(entry.user);
            if (!entry.keys.isEmpty() && !map.contains(user)) {
                map.insert(user, {entry.keys.first()});
            }
        }
    }
    return map;
}

// A message in the common shape; throws Unsupported for anything else.
MessageModel readMessage(Cursor& c) {
    // These bits share one word with those readSharedField sets, so a new bit must not overlap the
    // shared ones.
    enum : unsigned {
        kType = 1u << 0,
        kCreated = 1u << 1,
        kUpdated = 1u << 2,
        kRead = 1u << 3,
        kAll = 1u << 4,
        kLegacy = 1u << 5,
        kRequired = kCreated | jsonfast::kSharedRequired,
    };
    MessageModel m;
    m.status = MessageStatus::sent;
    unsigned seen = 0;
    qsizetype dropped = 0;  // items of the attachment list that are no attachments
    // The type and both reaction forms are held until the object ends, because keys may come in
    // any order and one form takes precedence over the other.
    std::optional<QString> type;
    std::optional<std::vector<ReactionEntry>> all;
    std::optional<std::vector<ReactionEntry>> legacy;
    c.expect('{');
    if (!c.take('}')) {
        do {
            const QByteArrayView key = c.plainKey();
            if (keyIs(key, "message_type")) {
                markSeen(seen, kType);
                type = c.textOrNull();
            } else if (keyIs(key, "created_at")) {
                markSeen(seen, kCreated);
                m.createdAt = timeOf(c.wholeNumber());
            } else if (keyIs(key, "updated_at")) {
                markSeen(seen, kUpdated);
                // Null means no update time. The creation time has no such way out, since it is
                // required.
                if (!c.takeNull()) {
                    m.updatedAt = timeOf(c.wholeNumber());
                }
            } else if (keyIs(key, "is_read_by_me")) {
                markSeen(seen, kRead);
                m.isReadByMe = c.truth(false);
            } else if (keyIs(key, "all_reactions")) {
                markSeen(seen, kAll);
                all = readReactions(c, true);
            } else if (keyIs(key, "reactions")) {
                markSeen(seen, kLegacy);
                legacy = readReactions(c, false);
            } else if (!jsonfast::readSharedField(c, key, m, seen, dropped)) {
                c.skipValue();
            }
        } while (c.take(','));
        c.expect('}');
    }
    // A missing required key is not reported here: the document reader goes over the message again
    // and words the error.
    if ((seen & kRequired) != kRequired) {
        throw Unsupported{};
    }
    // Done after the loop so that a message without the key also gets its default type.
    m.messageType = parseMessageType(type);
    m.reactions = reactionMapOf(all, legacy);
    return m;
}

// One row: read here, or by the document reader on the message's own bytes.
MessagePageRow readRow(Cursor& c, int* handedOn) {
    // Remembered because a failed attempt can leave the cursor anywhere inside the message.
    const char* start = c.at();
    try {
        return MessagePageRow{readMessage(c), {}};
    } catch (const Unsupported&) {
        // The counter is optional and counts the messages passed to the document reader. Invalid
        // is not caught here, so malformed JSON goes on up and ends the whole read.
        if (handedOn) {
            ++*handedOn;
        }
    }
    // Back to the start, then over the whole value once, to find where the message ends and the
    // next row begins.
    c.moveTo(start);
    c.skipValue();
    const QByteArray bytes(start, c.at() - start);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Bytes the document parser refuses are bad JSON, not a bad message, so they fail the page and
    // not just the row.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        throw Invalid{};
    }
    return readDocumentRow(doc.object());
}

QList<MessagePageRow> readRows(Cursor& c, int* handedOn) {
    QList<MessagePageRow> rows;
    c.expect('[');
    if (c.take(']')) {
        return rows;
    }
    do {
        if (c.peek() == '{') {
            rows.append(readRow(c, handedOn));
        } else {
            // An item that is no object leaves no row, not even one with an error, so row
            // positions need not match array positions.
            c.skipValue();
        }
    } while (c.take(','));
    c.expect(']');
    return rows;
}

}  // namespace

// Gives either a message or an error text, never both. Catching the type error here keeps one bad
// message from losing its neighbours.
MessagePageRow readDocumentRow(const QJsonObject& row) {
    try {
        return MessagePageRow{MessageModel::fromJson(row), {}};
    } catch (const JsonTypeError& e) {
        return MessagePageRow{std::nullopt, QString::fromUtf8(e.what())};
    }
}

std::optional<QList<MessagePageRow>> readMessageArray(QByteArrayView json, int* handedOn) {
    Cursor c(json.data(), json.data() + json.size());
    try {
        QList<MessagePageRow> rows = readRows(c, handedOn);
        // Anything left after the closing bracket makes the text invalid, so the rows already read
        // are discarded.
        if (!c.atEnd()) {
            return std::nullopt;
        }
        return rows;
    } catch (const Invalid&) {
        return std::nullopt;
    } catch (const Unsupported&) {
        // Raised outside a single message, where there is no row to hand on, so the whole text is
        // given up.
        return std::nullopt;
    }
}

std::optional<QList<MessagePageRow>> readMessagePage(QByteArrayView json, int* handedOn) {
    Cursor c(json.data(), json.data() + json.size());
    try {
        // Stays empty if the page has no "messages" key. That is a successful read with no rows,
        // unlike none.
        QList<MessagePageRow> rows;
        bool found = false;
        c.expect('{');
        if (!c.take('}')) {
            do {
                const QByteArrayView key = c.plainKey();
                if (keyIs(key, "messages")) {
                    if (found) {
                        // The first list has been read by then, so handedOn may have grown even
                        // though no rows are returned.
                        return std::nullopt;  // the document keeps the last one
                    }
                    found = true;
                    if (c.peek() == '[') {
                        rows = readRows(c, handedOn);
                    } else {
                        c.skipValue();  // no list: no rows
                    }
                } else {
                    c.skipValue();
                }
            } while (c.take(','));
            c.expect('}');
        }
        if (!c.atEnd()) {
            return std::nullopt;
        }
        return rows;
    } catch (const Invalid&) {
        return std::nullopt;
    } catch (const Unsupported&) {
        return std::nullopt;  // a key the reader does not take apart
    }
}

}  // namespace zt
