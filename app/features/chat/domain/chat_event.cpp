/*
 * Translates chat events between JSON and typed values. Reading settles the kind first, then
 * collects the fields leniently whatever the kind, and only at the end asks isComplete whether
 * those the kind needs are there. A malformed field therefore counts as missing and rejects the
 * event only where the kind depends on it. Writing puts out whichever fields are set. Both tables
 * of wire names are indexed by enum value, so they must stay in step with the enums in the header.
 */
#include "features/chat/domain/chat_event.h"

#include <QJsonArray>
#include <array>

#include "features/chat/domain/feature_switches.h"
#include "features/chat/domain/json_values.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// Entry i names the enumerator with value i, so a new kind must go at the same place here and in
// ChatEventKind, and the size must grow with it. A table with too few names would still compile,
// with empty entries at its end.
constexpr std::array<QLatin1StringView, 23> kKindWire = {
    "chat_created"_L1,
    "member_joined"_L1,
    "member_left"_L1,
    "member_removed"_L1,
    "title_changed"_L1,
    "description_changed"_L1,
    "story_changed"_L1,
    "picture_changed"_L1,
    "world_listing"_L1,
    "public"_L1,
    "nsfw"_L1,
    "moderation_nsfw"_L1,
    "ai_characters"_L1,
    "session_scheduled"_L1,
    "session_cancelled"_L1,
    "characters_added"_L1,
    "characters_removed"_L1,
    "started_from"_L1,
    "narrator_for_everyone"_L1,
    "game"_L1,
    "role_given"_L1,
    "role_taken"_L1,
    "message_deleted"_L1,
};

// Indexed by GameLineEvent in the same way, so the order matters here too.
constexpr std::array<QLatin1StringView, 5> kGameEventWire = {
    "joined"_L1, "banked"_L1, "farkled"_L1, "timed_out"_L1, "won"_L1,
};

bool hasText(const std::optional<QString>& s) {
    return s && !s->isEmpty();
}

// Run after all fields have been read. A title only has to be present and may be empty, while a
// target id must have text. Kinds that fall to the default, such as moderationNsfw, need no field
// at all; a new kind ends up there unless it gets a case of its own.
bool isComplete(const ChatEvent& e) {
    switch (e.kind) {
        case ChatEventKind::memberRemoved:
            return hasText(e.targetId);
        case ChatEventKind::titleChanged:
        case ChatEventKind::startedFrom:
            return e.title.has_value();
        case ChatEventKind::pictureChanged:
        case ChatEventKind::worldListing:
        case ChatEventKind::public_:
        case ChatEventKind::nsfw:
        case ChatEventKind::aiCharacters:
        case ChatEventKind::narratorForEveryone:
            return e.on.has_value();
        case ChatEventKind::sessionScheduled:
        case ChatEventKind::sessionCancelled:
            return e.at.has_value();
        case ChatEventKind::charactersAdded:
        case ChatEventKind::charactersRemoved:
            return !e.characters.isEmpty();
        case ChatEventKind::game:
            return e.game.has_value();
        case ChatEventKind::roleGiven:
        case ChatEventKind::roleTaken:
            return e.role.has_value() && hasText(e.targetId);
        default:
            return true;
    }
}

}  // namespace

QString chatEventKindWire(ChatEventKind kind) {
    // at() throws std::out_of_range for a value beyond the table instead of reading past its end.
    return QString(kKindWire.at(size_t(kind)));
}

std::optional<ChatEventKind> chatEventKindFromWire(const QString& wire) {
    for (size_t i = 0; i < kKindWire.size(); ++i) {
        if (wire == kKindWire[i]) {
            return ChatEventKind(i);
        }
    }
    return std::nullopt;
}

QString gameLineEventWire(GameLineEvent event) {
    return QString(kGameEventWire.at(size_t(event)));
}

std::optional<GameLineEvent> gameLineEventFromWire(const QJsonValue& value) {
    if (!value.isString()) {
        return std::nullopt;
    }
    const QString s = value.toString();
    for (size_t i = 0; i < kGameEventWire.size(); ++i) {
        if (s == kGameEventWire[i]) {
            return GameLineEvent(i);
        }
    }
    return std::nullopt;
}

QJsonObject ChatEventCharacter::toJson() const {
    QJsonObject o{{"id"_L1, id}};
    // Left out rather than written as null when there is no name, unlike the colour of a role.
    if (name) {
        o.insert("name"_L1, *name);
    }
    o.insert("ai"_L1, ai);
    return o;
}

std::optional<ChatEventRole> ChatEventRole::tryFromJson(const QJsonValue& json) {
    if (!json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = json.toObject();
    const QJsonValue id = o.value("id"_L1);
    auto name = wire::trimmedText(o.value("name"_L1));
    // The id only has to be text and may be empty, but a name that is blank after trimming rejects
    // the role.
    if (!id.isString() || !name) {
        return std::nullopt;
    }
    return ChatEventRole{id.toString(), *name, wire::textOr(o.value("color"_L1))};
}

QJsonObject ChatEventRole::toJson() const {
    return QJsonObject{{"id"_L1, id}, {"name"_L1, name}, {"color"_L1, wire::orNull(color)}};
}

std::optional<GameLine> GameLine::tryFromJson(const QJsonValue& json) {
    if (!json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = json.toObject();
    // toString() gives an empty string for a value that is not text, so a missing name is refused
    // here as well.
    if (o.value("name"_L1).toString() != "farkle"_L1) {
        return std::nullopt;
    }
    auto event = gameLineEventFromWire(o.value("event"_L1));
    if (!event) {
        return std::nullopt;
    }
    GameLine line;
    line.event = *event;
    line.points = wire::wholeNumber(o.value("points"_L1));
    line.total = wire::wholeNumber(o.value("total"_L1));
    line.card = wire::textOr(o.value("card"_L1));
    // Numbers that could not be read are unset by now, so they count as missing: banked with
    // points 300 and no total gives no line. Joined, farkled and timed-out lines pass without
    // numbers.
    if (line.event == GameLineEvent::banked && (!line.points || !line.total)) {
        return std::nullopt;
    }
    if (line.event == GameLineEvent::won && !line.total) {
        return std::nullopt;
    }
    return line;
}

QJsonObject GameLine::toJson() const {
    QJsonObject o{{"name"_L1, u"farkle"_s}, {"event"_L1, gameLineEventWire(event)}};
    if (points) {
        o.insert("points"_L1, *points);
    }
    if (total) {
        o.insert("total"_L1, *total);
    }
    if (card) {
        o.insert("card"_L1, *card);
    }
    return o;
}

std::optional<ChatEvent> ChatEvent::tryFromJson(const QJsonValue& json) {
    if (!json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = json.toObject();
    const QJsonValue kindValue = o.value("kind"_L1);
    if (!kindValue.isString()) {
        return std::nullopt;
    }
    auto kind = chatEventKindFromWire(kindValue.toString());
    if (!kind) {
        return std::nullopt;
    }
    // The switch is asked on each read, so turning it on affects only events read afterwards.
    // Writing does not look at it.
    if (*kind == ChatEventKind::startedFrom && !ThreadsSwitch::on().value()) {
        return std::nullopt;
    }
    ChatEvent e;
    e.kind = *kind;
    const QJsonValue on = o.value("on"_L1);
    // No conversion from other types: "yes" leaves the field unset, which makes a picture_changed
    // event incomplete.
    if (on.isBool()) {
        e.on = on.toBool();
    }
    // Whole seconds (a fraction dropped, as the event writes them back); none when out of range.
    if (const std::optional<QDateTime> at = wire::instantOf(o.value("at"_L1), wire::EpochUnit::Seconds)) {
        // Rounds down to the whole second, also before 1970, where % gives a negative remainder.
        // For -1500 ms the remainder is -500, the adjusted one 500 and the result -2000;
        // subtracting the plain remainder would round up to -1000.
        const qint64 ms = at->toMSecsSinceEpoch();
        e.at = wire::instantFromMs(ms - ((ms % 1000) + 1000) % 1000);
    }
    const QJsonValue characters = o.value("characters"_L1);
    if (characters.isArray()) {
        for (const QJsonValue& v : characters.toArray()) {
            // A bad entry is skipped without failing the event. If none is left, isComplete
            // rejects the kinds that report added or removed characters.
            if (!v.isObject()) {
                continue;
            }
            const QJsonObject c = v.toObject();
            const QJsonValue id = c.value("id"_L1);
            if (!id.isString() || id.toString().isEmpty()) {
                continue;
            }
            e.characters.append(
                {id.toString(), wire::nonBlankText(c.value("name"_L1)), wire::isTrue(c.value("ai"_L1))});
        }
    }
    e.targetId = wire::textOr(o.value("target_id"_L1));
    e.targetName = wire::textOr(o.value("target_name"_L1));
    e.title = wire::textOr(o.value("title"_L1));
    e.via = wire::textOr(o.value("via"_L1));
    // A game or role that does not read just leaves its field unset; that rejects game and role
    // events, while other kinds are kept without it.
    e.game = GameLine::tryFromJson(o.value("game"_L1));
    e.role = ChatEventRole::tryFromJson(o.value("role"_L1));
    if (!isComplete(e)) {
        return std::nullopt;
    }
    return e;
}

// Unset fields and an empty character list are left out, so they read back as unset. Fields the
// kind does not need are written too, since reading keeps them.
QJsonObject ChatEvent::toJson() const {
    QJsonObject o{{"kind"_L1, chatEventKindWire(kind)}};
    if (targetId) {
        o.insert("target_id"_L1, *targetId);
    }
    if (targetName) {
        o.insert("target_name"_L1, *targetName);
    }
    if (!characters.isEmpty()) {
        QJsonArray arr;
        for (const ChatEventCharacter& c : characters) {
            arr.append(c.toJson());
        }
        o.insert("characters"_L1, arr);
    }
    if (title) {
        o.insert("title"_L1, *title);
    }
    if (on) {
        o.insert("on"_L1, *on);
    }
    if (at) {
        // Seconds, the unit tryFromJson reads this field in.
        o.insert("at"_L1, wire::secondsOf(*at));
    }
    if (via) {
        o.insert("via"_L1, *via);
    }
    if (game) {
        o.insert("game"_L1, game->toJson());
    }
    if (role) {
        o.insert("role"_L1, role->toJson());
    }
    return o;
}

}  // namespace zt
