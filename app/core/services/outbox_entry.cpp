/*
 * Turns one outbox entry into its stored JSON and back, and makes the changed copies with which
 * the queue moves an entry from state to state. toJson and fromJson mirror each other key by key,
 * so a key changed in one must change in the other or stored queues stop reading back. An entry is
 * not edited in place by copyWith; it returns a new value that the caller puts into the queue.
 * fromJson is the strict side: a missing optional key gets a default, while a value of the wrong
 * kind ends the read with an exception.
 */
#include "core/services/outbox_entry.h"

#include <QJsonArray>
#include <QUuid>

#include "features/chat/domain/json_values.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

std::optional<QString> optionalText(const QJsonObject& json, QLatin1StringView key) {
    return wire::optText(json, key);
}

}  // namespace

// Names sending as it is, unlike toJson, which stores that state as waiting.
QString outboxStateName(OutboxState state) {
    switch (state) {
        case OutboxState::waiting:
            return u"waiting"_s;
        case OutboxState::sending:
            return u"sending"_s;
        case OutboxState::failed:
            return u"failed"_s;
    }
    // Reached only by a value outside the enumerators. With no default case above, compilers can
    // warn when a new state is not handled.
    return u"waiting"_s;
}

QString OutboxEntry::newTempId() {
    return u"temp_"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

OutboxEntry OutboxEntry::copyWith(OutboxState newState, const Changes& changes) const {
    OutboxEntry e = *this;
    e.state = newState;
    // Tests whether a number was given, not whether it is non-zero: retry passes 0 for unanswered
    // and that 0 is applied.
    if (changes.attempts) {
        e.attempts = *changes.attempts;
    }
    if (changes.unanswered) {
        e.unanswered = *changes.unanswered;
    }
    if (changes.clearFailure) {
        e.failure.reset();
        e.failureCategory.reset();
        e.failureField.reset();
    } else {
        // Each part replaces only itself, so a new failure given without a category leaves the
        // earlier category in the copy.
        if (changes.failure) {
            e.failure = changes.failure;
        }
        if (changes.failureCategory) {
            e.failureCategory = changes.failureCategory;
        }
        if (changes.failureField) {
            e.failureField = changes.failureField;
        }
    }
    if (changes.clearRetryAfter) {
        e.retryAfter.reset();
    } else if (changes.retryAfter) {
        e.retryAfter = changes.retryAfter;
    }
    return e;
}

std::optional<ContentRefusal> OutboxEntry::refusal() const {
    if (!failure) {
        return std::nullopt;
    }
    // Rebuilds the object form that ContentRefusal parses, so the decision which codes count as
    // content refusals stays in that one place. A code such as "http_404" gives none.
    return ContentRefusal::fromJson(QJsonObject{{"code"_L1, *failure},
                                                {"category"_L1, wire::orNull(failureCategory)},
                                                {"field"_L1, wire::orNull(failureField)}});
}

OrderedJsonObject OutboxEntry::toJson() const {
    OrderedJsonObject o;
    o.insert(u"temp_id"_s, tempId);
    o.insert(u"chat_id"_s, chatId);
    o.insert(u"content"_s, content);
    o.insert(u"message_type"_s, messageType);
    o.insert(u"character_id"_s, wire::orNull(characterId));
    QJsonArray media;
    for (const Attachment& a : attachments) {
        media.append(a.toJson());
    }
    o.insert(u"attachments"_s, media);
    o.insert(u"reply_to_message_id"_s, wire::orNull(replyToMessageId));
    if (!mentions.isEmpty()) {
        QJsonArray list;
        for (const Mention& m : mentions) {
            list.append(m.toJson());
        }
        o.insert(u"mentions"_s, list);
    }
    // Whole milliseconds, rounded down (toMSecsSinceEpoch already drops finer parts).
    o.insert(u"created_at"_s, createdAt.isValid() ? createdAt.toMSecsSinceEpoch() : qint64(0));
    // No send outlives the program, so an entry stored in the middle of one must come back as
    // ready to send.
    o.insert(u"state"_s, state == OutboxState::failed ? u"failed"_s : u"waiting"_s);
    o.insert(u"failure"_s, wire::orNull(failure));
    if (failureCategory) {
        o.insert(u"failure_category"_s, *failureCategory);
    }
    if (failureField) {
        o.insert(u"failure_field"_s, *failureField);
    }
    o.insert(u"attempts"_s, attempts);
    return o;
}

OutboxEntry OutboxEntry::fromJson(const QJsonObject& json) {
    OutboxEntry e;
    const QJsonValue tempId = json.value("temp_id"_L1);
    const QJsonValue chatId = json.value("chat_id"_L1);
    // A missing key fails here too, because an undefined value is not a string. Both ids are
    // required: the queue finds entries by one and groups them by the other.
    if (!tempId.isString()) {
        wire::typeError("temp_id"_L1, "a text");
    }
    if (!chatId.isString()) {
        wire::typeError("chat_id"_L1, "a text");
    }
    e.tempId = tempId.toString();
    e.chatId = chatId.toString();
    e.content = optionalText(json, "content"_L1).value_or(QString());
    e.messageType = optionalText(json, "message_type"_L1).value_or(u"ooc"_s);
    e.characterId = optionalText(json, "character_id"_L1);
    e.replyToMessageId = optionalText(json, "reply_to_message_id"_L1);

    const QJsonValue media = json.value("attachments"_L1);
    if (!wire::isAbsent(media)) {
        if (!media.isArray()) {
            wire::typeError("attachments"_L1, "a list");
        }
        for (const QJsonValue& item : media.toArray()) {
            if (!item.isObject()) {
                wire::typeError("attachments"_L1, "a list of objects");
            }
            e.attachments.append(Attachment::fromJson(item.toObject()));
        }
    }
    e.mentions = mentionsFromJson(json.value("mentions"_L1));

    const QJsonValue created = json.value("created_at"_L1);
    // Without a stored time the entry dates from the epoch and so sorts to the front of the queue.
    qint64 createdMs = 0;
    if (!wire::isAbsent(created)) {
        // Fractions are refused rather than rounded: 1.5 ends in the type error below.
        const std::optional<qint64> whole = wire::wholeNumber(created);
        if (!whole) {
            wire::typeError("created_at"_L1, "a whole number");
        }
        createdMs = *whole;
    }
    const std::optional<QDateTime> at = wire::instantFromMs(createdMs);
    if (!at) {
        throw JsonTypeError(u"\"created_at\" is out of range"_s);
    }
    e.createdAt = *at;

    const QJsonValue state = json.value("state"_L1);
    if (!wire::isAbsent(state) && !state.isString()) {
        wire::typeError("state"_L1, "a text");
    }
    // Any other text, and a missing state, reads as waiting, so an unknown state leads to another
    // send instead of a lost message.
    e.state = state.toString() == "failed"_L1 ? OutboxState::failed : OutboxState::waiting;
    e.failure = optionalText(json, "failure"_L1);
    e.failureCategory = optionalText(json, "failure_category"_L1);
    e.failureField = optionalText(json, "failure_field"_L1);
    e.attempts = wire::optInt(json, "attempts"_L1).value_or(0);
    return e;
}

}  // namespace zt
