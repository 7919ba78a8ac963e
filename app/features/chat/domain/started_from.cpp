/*
 * Builds the record of the chat another chat was started from, either from the service's chat JSON
 * or from the compact text that toCache writes. The two forms use different keys for members, such
 * as "user_id" and "id", so neither reader can take the other's input. In the service form the
 * members come from the chat itself, not from the link object. othersFor and copyWith give new
 * values and leave the record unchanged.
 */
#include "features/chat/domain/started_from.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "core/utils/username_rules.h"
#include "features/chat/domain/json_values.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

std::optional<StartedFrom> StartedFrom::fromChatJson(const QJsonObject& chat) {
    const QJsonValue link = chat.value("started_from"_L1);
    if (!link.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = link.toObject();
    const QJsonValue chatId = o.value("chat_id"_L1);
    if (!chatId.isString() || chatId.toString().isEmpty()) {
        return std::nullopt;
    }
    StartedFrom s;
    s.chatId = chatId.toString();
    const QJsonValue participants = chat.value("participants"_L1);
    // Absent participants leave the member list empty, while a value of another type is reported
    // as a type error. Single entries that cannot be used are only skipped.
    if (!wire::isAbsent(participants)) {
        if (!participants.isArray()) {
            wire::typeError("participants"_L1, "a list");
        }
        for (const QJsonValue& entry : participants.toArray()) {
            if (!entry.isObject()) {
                continue;
            }
            const QJsonObject p = entry.toObject();
            const QJsonValue userId = p.value("user_id"_L1);
            if (!userId.isString() || wire::isFalse(p.value("is_active"_L1))) {
                continue;
            }
            ChatMember m;
            m.id = userId.toString();
            m.name = sanitizeUsername(wire::optText(p, "username"_L1));
            const QJsonValue picture = p.value("profile_picture"_L1);
            // An empty picture text counts as no picture, so a picture that is set here has text
            // in it.
            if (picture.isString() && !picture.toString().isEmpty()) {
                m.picture = picture.toString();
            }
            s.members.append(m);
        }
    }
    s.title = wire::textOr(o.value("title"_L1)).value_or(QString());
    s.playerId = wire::textOr(o.value("player_id"_L1)).value_or(QString());
    s.position = wire::wholeInt(o.value("position"_L1));
    s.name = wire::nonBlankText(o.value("name"_L1));
    return s;
}

QString StartedFrom::toCache() const {
    QJsonObject o{{"chat_id"_L1, chatId}, {"title"_L1, title}, {"player_id"_L1, playerId}};
    // Position and name are written only when set, so an unset one has no key in the text instead
    // of a made-up value.
    if (position) {
        o.insert("position"_L1, *position);
    }
    if (name) {
        o.insert("name"_L1, *name);
    }
    QJsonArray list;
    for (const ChatMember& m : members) {
        QJsonObject member{{"id"_L1, m.id}, {"name"_L1, m.name}};
        if (m.picture) {
            member.insert("picture"_L1, *m.picture);
        }
        list.append(member);
    }
    o.insert("members"_L1, list);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::optional<StartedFrom> StartedFrom::fromCache(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    // Damaged text gives the same answer as no text, so a caller needs no separate error path.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    if (!o.value("chat_id"_L1).isString()) {
        return std::nullopt;
    }
    StartedFrom s;
    s.chatId = o.value("chat_id"_L1).toString();
    s.title = wire::textOr(o.value("title"_L1)).value_or(QString());
    s.playerId = wire::textOr(o.value("player_id"_L1)).value_or(QString());
    s.position = wire::wholeInt(o.value("position"_L1));
    s.name = wire::textOr(o.value("name"_L1));  // kept exactly as stored
    const QJsonValue members = o.value("members"_L1);
    if (!wire::isAbsent(members)) {
        // A member list of the wrong type rejects the whole record, unlike a single bad entry,
        // which is passed over below.
        if (!members.isArray()) {
            return std::nullopt;
        }
        for (const QJsonValue& entry : members.toArray()) {
            // Converting before the type test is harmless: toObject gives an empty object for any
            // other kind of value.
            const QJsonObject m = entry.toObject();
            if (!entry.isObject() || !m.value("id"_L1).isString()) {
                continue;
            }
            s.members.append(ChatMember{m.value("id"_L1).toString(),
                                        wire::textOr(m.value("name"_L1)).value_or(QString()),
                                        wire::textOr(m.value("picture"_L1))});
        }
    }
    return s;
}

QList<ChatMember> StartedFrom::othersFor(const QString& userId) const {
    QList<ChatMember> out;
    for (const ChatMember& m : members) {
        if (m.id == userId) {
            continue;
        }
        // The player goes to the front and the rest keep their order: for members A, B, P with
        // player P, user A gets P, B. When the user is the player, the test above has already left
        // them out.
        if (m.id == playerId) {
            out.prepend(m);
        } else {
            out.append(m);
        }
    }
    return out;
}

StartedFrom StartedFrom::copyWith(const Changes& c) const {
    StartedFrom s = *this;
    // An unset field means "keep", so it cannot remove a name. That is what clearName is for; it
    // is applied last and wins over a name given in the same change.
    if (c.name) {
        s.name = c.name;
    }
    if (c.position) {
        s.position = c.position;
    }
    if (c.clearName) {
        s.name.reset();
    }
    return s;
}

}  // namespace zt
