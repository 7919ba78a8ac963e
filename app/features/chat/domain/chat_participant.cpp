/*
 * Converts chat participants between JSON and structs, merges current with former members, and
 * tests for the AI character limit. Reading goes through the wire helpers: a missing user id or a
 * mistyped value throws, while absent optional values fall back to defaults. The limit is
 * recognised in two independent ways, from a server's error answer or by counting characters
 * locally.
 */
#include "features/chat/domain/chat_participant.h"

#include <QJsonDocument>
#include <algorithm>

#include "core/utils/username_rules.h"
#include "features/chat/domain/json_values.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

std::optional<QString> trimmedOpt(const std::optional<QString>& s) {
    if (s) {
        return s->trimmed();
    }
    return std::nullopt;
}

}  // namespace

ChatParticipant ChatParticipant::fromJson(const QJsonObject& json) {
    ChatParticipant p;
    const auto username = trimmedOpt(wire::optText(json, "username"_L1));
    const auto name = trimmedOpt(wire::optText(json, "name"_L1));
    // The inner call cleans "name", and its result is the fallback for "username": a blank
    // username with the name "Mira" gives "Mira".
    p.username = sanitizeUsername(username, sanitizeUsername(name, QString()));
    p.userId = wire::requireText(json, "user_id"_L1);
    p.role = wire::optText(json, "role"_L1).value_or(u"participant"_s);
    p.joinedAt = wire::optInteger(json, "joined_at"_L1).value_or(0);
    p.profilePicture = wire::optText(json, "profile_picture"_L1);
    p.aiContext = wire::optText(json, "ai_context"_L1);
    p.isActive = wire::optBool(json, "is_active"_L1, true);
    return p;
}

QJsonObject ChatParticipant::toJson() const {
    QJsonObject o{
        {"user_id"_L1, userId}, {"username"_L1, username}, {"role"_L1, role}, {"joined_at"_L1, joinedAt}};
    // Absent optionals are left out rather than written as null or empty text.
    if (profilePicture) {
        o.insert("profile_picture"_L1, *profilePicture);
    }
    if (aiContext) {
        o.insert("ai_context"_L1, *aiContext);
    }
    o.insert("is_active"_L1, isActive);
    return o;
}

QList<ChatParticipant> ChatParticipant::mergeForAttribution(const QList<ChatParticipant>& current,
                                                            const QList<ChatParticipant>& former) {
    QList<ChatParticipant> out = current;
    for (const ChatParticipant& f : former) {
        // Compares with the current list, not with the growing result, so a former member listed
        // twice is appended twice.
        const bool isCurrent = std::any_of(current.begin(), current.end(),
                                           [&](const ChatParticipant& c) { return c.userId == f.userId; });
        if (!isCurrent) {
            ChatParticipant gone = f;
            gone.isActive = false;
            out.append(gone);
        }
    }
    return out;
}

QString ChatParticipant::toString() const {
    return "ChatParticipant(userId: "_L1 + userId + ", username: "_L1 + username + ", role: "_L1 + role +
           ", profilePicture: "_L1 + (profilePicture ? *profilePicture : u"null"_s) + ", isActive: "_L1 +
           (isActive ? "true"_L1 : "false"_L1) + QLatin1Char(')');
}

bool AiCharactersFull::isIn(int status, const QByteArray& body) {
    // The status is checked first, so the body of any other answer is not parsed.
    if (status != 400) {
        return false;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return false;
    }
    // A missing "error" key yields an undefined value, which fails the string test.
    const QJsonValue message = doc.object().value("error"_L1);
    return message.isString() && message.toString().contains("AI characters per chat"_L1);
}

bool AiCharactersFull::reached(const QList<ChatCharacter>& characters) {
    // Characters not played by the AI don't count: 19 AI characters and 5 others stay below the
    // limit.
    return std::count_if(characters.begin(), characters.end(),
                         [](const ChatCharacter& c) { return c.isAi; }) >= kLimit;
}

}  // namespace zt
