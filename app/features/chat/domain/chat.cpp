/*
 * Builds, reads and serializes chat values. Chats are changed by copying: copyWith starts from the
 * current object and overlays the given changes, so the source stays as it was. The queries take
 * the user or the time as an argument instead of looking it up, and ChatRole converts between the
 * wire's JSON and its own fields.
 */
#include "features/chat/domain/chat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

#include "features/chat/domain/json_values.h"
#include "features/chat/roles/domain/chat_roles.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

Chat Chat::copyWith(const Changes& c) const {
    Chat chat = *this;
    auto set = [](auto& field, const auto& value) {
        if (value) {
            field = *value;
        }
    };
    // These targets are optionals themselves, so an empty change means "keep", not "clear".
    auto setOptional = [](auto& field, const auto& value) {
        if (value) {
            field = value;
        }
    };
    set(chat.id, c.id);
    set(chat.title, c.title);
    setOptional(chat.description, c.description);
    setOptional(chat.background, c.background);
    set(chat.createdAt, c.createdAt);
    set(chat.updatedAt, c.updatedAt);
    set(chat.messageCount, c.messageCount);
    setOptional(chat.lastMessage, c.lastMessage);
    setOptional(chat.lastMessageAt, c.lastMessageAt);
    setOptional(chat.thumbnail, c.thumbnail);
    set(chat.backgroundImages, c.backgroundImages);
    set(chat.selectedBackgroundIndex, c.selectedBackgroundIndex);
    set(chat.backgroundOpacity, c.backgroundOpacity);
    set(chat.maxParticipants, c.maxParticipants);
    set(chat.mature, c.mature);
    setOptional(chat.nameplate, c.nameplate);
    // Runs after the nameplate assignment above, so clearing wins when a change carries both.
    if (c.clearNameplate) {
        chat.nameplate.reset();
    }
    set(chat.narratorForEveryone, c.narratorForEveryone);
    setOptional(chat.direct, c.direct);
    setOptional(chat.startedFrom, c.startedFrom);
    setOptional(chat.channel, c.channel);
    set(chat.channels, c.channels);
    return chat;
}

std::optional<QString> Chat::currentBackgroundImage() const {
    if (backgroundImages.isEmpty() || selectedBackgroundIndex < 0) {
        return std::nullopt;
    }
    // With three images, index 1 picks the second and index 7 falls back to the last. The
    // emptiness check above keeps the upper bound from becoming -1.
    return backgroundImages.at(std::min<qsizetype>(selectedBackgroundIndex, backgroundImages.size() - 1));
}

bool Chat::mayNarrate(const QString& userId) const {
    if (kind == ChatKind::direct) {
        return false;
    }
    // True by default, which is why direct chats have to be ruled out first.
    if (narratorForEveryone) {
        return true;
    }
    // Without the emptiness check, an empty userId would match a chat that has no known owner.
    return !createdBy.isEmpty() && createdBy == userId;
}

bool Chat::isBoostedAt(const QDateTime& time) const {
    return boostExpiresAt && *boostExpiresAt > time;
}

std::optional<QDateTime> Chat::listedSessionAt(const QDateTime& now) const {
    constexpr qint64 kListedFor = 3 * 60 * 60;
    // A session at 18:00 is listed through 20:59 and gone at 21:00. There is no lower bound, so
    // upcoming sessions are listed too.
    if (sessionAt && now < sessionAt->addSecs(kListedFor)) {
        return sessionAt;
    }
    return std::nullopt;
}

ChatRole ChatRole::fromJson(const QJsonObject& json) {
    ChatRole role;
    QJsonValue id = json.value("id"_L1);
    if (wire::isAbsent(id)) {
        id = json.value("role_id"_L1);
    }
    role.id = wire::textForm(id);
    role.name = wire::optText(json, "name"_L1).value_or(QString()).trimmed();
    role.color = parseRoleColor(json.value("color"_L1));
    QJsonValue perms = json.value("perms"_L1);
    if (wire::isAbsent(perms)) {
        perms = json.value("permissions"_L1);
    }
    if (perms.isArray()) {
        for (const QJsonValue& p : perms.toArray()) {
            // Entries that are not strings are skipped and duplicates collapse in the set.
            if (p.isString()) {
                role.perms.insert(p.toString());
            }
        }
    }
    const QJsonValue count = json.value("member_count"_L1);
    // An absent count keeps the default 0; one that is present but unusable is an error. The
    // dereference below relies on typeError not returning.
    if (!wire::isAbsent(count)) {
        const std::optional<int> n = wire::countInt(count);
        if (!n) {
            wire::typeError("member_count"_L1, "a count");
        }
        role.memberCount = *n;
    }
    return role;
}

QJsonObject ChatRole::toJson() const {
    // QSet iterates in no fixed order; sorting gives equal roles the same JSON.
    QStringList sorted(perms.begin(), perms.end());
    std::sort(sorted.begin(), sorted.end());
    return QJsonObject{{"name"_L1, name},
                       {"color"_L1, color ? QJsonValue(roleColorToWire(*color)) : QJsonValue()},
                       {"perms"_L1, QJsonArray::fromStringList(sorted)}};
}

}  // namespace zt
