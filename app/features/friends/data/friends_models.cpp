/*
 * Reads the friends, friend requests, user lookups and rosters of the server's JSON into plain
 * value types, and turns friends failures into text for display. Each fromJson checks its fields
 * as it reads them and throws on the first wrong one, so a caller gets a complete value or none.
 * Required texts must be present, while optional ones become none or the empty text.
 */
#include "features/friends/data/friends_models.h"

#include <QJsonArray>

#include "core/errors/app_exception.h"
#include "features/chat/domain/json_values.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// A text or null; anything else is a type error.
std::optional<QString> textOrNull(const QJsonObject& o, QLatin1StringView key) {
    return wire::optText(o, key);
}

// Whole epoch seconds from 1970 up to the last instant a date-time holds; a fraction, a negative or a
// larger number fails as another type does.
qint64 requireSeconds(const QJsonObject& o, QLatin1StringView key) {
    // The upper limit is the largest millisecond value divided by 1000, so seconds that pass can
    // be multiplied by 1000 again without leaving the range.
    const std::optional<qint64> n = wire::wholeNumberIn(o.value(key), 0, wire::kMaxEpochMs / 1000);
    if (!n) {
        throw JsonTypeError(u"\"%1\" must be whole epoch seconds"_s.arg(key));
    }
    return *n;
}

// Null or missing gives the empty text; another kind is a type error.
QString textOrEmpty(const QJsonObject& o, QLatin1StringView key) {
    return wire::optText(o, key).value_or(QString());
}

}  // namespace

// The caller names the key that holds the time, so answers that name it differently can share this
// reader.
Friend Friend::fromJson(const QJsonObject& json, QLatin1StringView sinceKey) {
    Friend f;
    f.userId = wire::requireText(json, "user_id"_L1);
    f.username = wire::requireText(json, "username"_L1);
    f.picture = textOrNull(json, "picture"_L1);
    f.since = requireSeconds(json, sinceKey);
    return f;
}

// Works on a copy; the original keeps its name.
Friend Friend::withUsername(const QString& name) const {
    Friend copy = *this;
    copy.username = name;
    return copy;
}

FriendRequest FriendRequest::fromJson(const QJsonObject& json) {
    FriendRequest r;
    r.userId = wire::requireText(json, "user_id"_L1);
    r.username = wire::requireText(json, "username"_L1);
    r.picture = textOrNull(json, "picture"_L1);
    // Any text is accepted here; the value is not compared with known directions.
    r.direction = wire::requireText(json, "direction"_L1);
    r.createdAt = requireSeconds(json, "created_at"_L1);
    return r;
}

FriendRequest FriendRequest::withUsername(const QString& name) const {
    FriendRequest copy = *this;
    copy.username = name;
    return copy;
}

UserLookupResult UserLookupResult::fromJson(const QJsonObject& json) {
    UserLookupResult r;
    r.userId = wire::requireText(json, "user_id"_L1);
    r.username = wire::requireText(json, "username"_L1);
    textOrNull(json, "picture"_L1);  // its kind is checked, its value not kept
    return r;
}

// The owner's id, name and picture are read before the characters because each character gets a
// copy of them.
FriendRoster FriendRoster::fromJson(const QJsonObject& json) {
    FriendRoster r;
    r.userId = wire::requireText(json, "user_id"_L1);
    r.username = textOrEmpty(json, "username"_L1);
    r.picture = textOrNull(json, "picture"_L1);
    const QJsonValue characters = json.value("characters"_L1);
    // toArray gives an empty array for any other kind, so a text or number here would pass as a
    // friend without characters if it were not refused. Missing and null do mean no characters,
    // and the loop then runs zero times.
    if (!characters.isNull() && !characters.isUndefined() && !characters.isArray()) {
        throw JsonTypeError(u"\"characters\" must be a list"_s);
    }
    for (const QJsonValue& value : characters.toArray()) {
        if (!value.isObject()) {
            throw JsonTypeError(u"a roster character must be an object"_s);
        }
        const QJsonObject c = value.toObject();
        FriendCharacter character;
        character.characterId = wire::requireText(c, "character_id"_L1);
        character.name = textOrEmpty(c, "name"_L1);
        character.tag = textOrEmpty(c, "tag"_L1);
        character.avatarImageId = textOrNull(c, "avatar_image_id"_L1);
        // With the owner's data copied in, a character can be passed on alone, without its roster.
        character.userId = r.userId;
        character.username = r.username;
        character.picture = r.picture;
        r.characters.append(character);
    }
    return r;
}

// what_ is made from message_, not from the moved-from parameter, so message_ must be declared
// before what_ in the class.
FriendsException::FriendsException(QString message)
    : message_(std::move(message)), what_(message_.toUtf8()) {}

// The first matching handler wins, so the specific types stand before Exception, and
// std::exception comes after them. The pointer must not be null, as rethrowing a null one is
// undefined.
QString friendsFailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const FriendsException& e) {
        return e.message();
    } catch (const FriendRequestGone&) {
        return FriendRequestGone::text();
    } catch (const UserNotFoundException&) {
        return UserNotFoundException::text();
    } catch (const Exception& e) {
        return e.toString();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"Unknown error"_s;
    }
}

}  // namespace zt
