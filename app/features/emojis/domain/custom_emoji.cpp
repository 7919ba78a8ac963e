/*
 * Reads custom emojis, upload slots and emoji preferences from JSON and writes emojis and
 * preferences back in a fixed key order. The fromJson methods go through the small readers at the
 * top, which hand a wrong kind to wrongKind, so a caller gets either a complete value or an
 * Exception and never a half-filled one. The list functions apply the same per-emoji methods to a
 * whole array, and one bad item fails the list. Slug generation stands apart: it works on the
 * search form of a name and is not called while reading.
 */
#include "features/emojis/domain/custom_emoji.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

#include "core/errors/app_exception.h"
#include "core/utils/display_text.h"
#include "features/chat/domain/json_values.h"
#include "libs/async/clock.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Ends the read with a message that names the value and the key, for example: CustomEmoji: "width"
// must be an integer. As it does not return, the readers may use the value right after their
// check.
[[noreturn]] void wrongKind(const char* what, QLatin1StringView key, const char* kind) {
    throw Exception(u"%1: \"%2\" must be %3"_s.arg(QLatin1String(what), key, QLatin1String(kind)));
}

// A missing key and an explicit null count as the same, so the optional readers fall back for
// both.
bool absent(const QJsonValue& v) {
    return v.isUndefined() || v.isNull();
}

// Has no fallback: a missing key and a null fail here just as a number does, because none of them
// is a string. An empty text passes.
QString requiredText(const QJsonObject& json, QLatin1StringView key, const char* what) {
    const QJsonValue v = json.value(key);
    if (!v.isString())
        wrongKind(what, key, "a text");
    return v.toString();
}

std::optional<QString> optionalText(const QJsonObject& json, QLatin1StringView key, const char* what) {
    const QJsonValue v = json.value(key);
    if (absent(v))
        return std::nullopt;
    if (!v.isString())
        wrongKind(what, key, "a text");
    return v.toString();
}

std::optional<qint64> optionalInteger(const QJsonObject& json, QLatin1StringView key, const char* what) {
    const QJsonValue v = json.value(key);
    if (absent(v))
        return std::nullopt;
    // Whole and within 64 bits: 1e300 is as wrong as a text, not a silent 0.
    const std::optional<qint64> n = wire::wholeNumber(v);
    if (!n)
        wrongKind(what, key, "an integer");
    return n;
}

// Narrows only after a range check. 2147483648 is a whole number but one above the largest 32-bit
// int, so it fails the read where a bare cast would turn it into a different number.
std::optional<int> optionalInt(const QJsonObject& json, QLatin1StringView key, const char* what) {
    const std::optional<qint64> n = optionalInteger(json, key, what);
    if (!n)
        return std::nullopt;
    if (*n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        wrongKind(what, key, "an integer");
    return int(*n);
}

QStringList textList(const QJsonObject& json, QLatin1StringView key, const char* what) {
    const QJsonValue v = json.value(key);
    if (absent(v))
        return {};
    if (!v.isArray())
        wrongKind(what, key, "a list of texts");
    QStringList out;
    // One item that is not a text fails the list; skipping it would quietly lose an id.
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isString())
            wrongKind(what, key, "a list of texts");
        out.append(item.toString());
    }
    return out;
}

// Judges one whole code point by its Unicode category. Punctuation, combining marks, control and
// format characters end in the default branch and are dropped; "_" and "-" are punctuation too,
// which is why they are let through before the switch.
bool keptInSlug(char32_t c) {
    if (c == U'_' || c == U'-')
        return true;
    switch (QChar::category(c)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
        case QChar::Number_Other:
        case QChar::Symbol_Math:
        case QChar::Symbol_Currency:
        case QChar::Symbol_Modifier:
        case QChar::Symbol_Other:
            return true;
        default:
            return false;
    }
}

}  // namespace

CustomEmoji CustomEmoji::fromJson(const QJsonObject& json) {
    constexpr const char* what = "CustomEmoji";
    CustomEmoji emoji;
    emoji.id = requiredText(json, "id"_L1, what);
    emoji.url = requiredText(json, "url"_L1, what);
    emoji.name = requiredText(json, "name"_L1, what);
    // Needs the name to be read already, since the name is the fallback.
    emoji.slug = optionalText(json, "slug"_L1, what).value_or(emoji.name);
    const QJsonValue type = json.value("type"_L1);
    emoji.type = (type.isString() && (type.toString() == "animated"_L1 || type.toString() == "gif"_L1))
                     ? EmojiType::animated
                     : EmojiType::static_;
    emoji.ownerId = optionalText(json, "owner_id"_L1, what).value_or(QString());
    emoji.width = optionalInt(json, "width"_L1, what);
    emoji.height = optionalInt(json, "height"_L1, what);
    const std::optional<qint64> created = optionalInteger(json, "created_at"_L1, what);
    emoji.createdAt = QDateTime::fromMSecsSinceEpoch(created.value_or(async::defaultClock().nowMs()));
    emoji.useCount = optionalInt(json, "use_count"_L1, what).value_or(0);
    return emoji;
}

// The order of the inserts is the written key order. Width and height are left out when unset, so
// reading the result back leaves them unset too, while an empty owner is written as an empty text.
OrderedJsonObject CustomEmoji::toJson() const {
    OrderedJsonObject json;
    json.insert(u"id"_s, id);
    json.insert(u"url"_s, url);
    json.insert(u"name"_s, name);
    json.insert(u"slug"_s, slug);
    json.insert(u"type"_s, animated() ? u"animated"_s : u"static"_s);
    json.insert(u"owner_id"_s, ownerId);
    if (width)
        json.insert(u"width"_s, *width);
    if (height)
        json.insert(u"height"_s, *height);
    json.insert(u"created_at"_s, createdAt.toMSecsSinceEpoch());
    json.insert(u"use_count"_s, useCount);
    return json;
}

// Walks the search form by code point, so an emoji outside the 16-bit range is judged whole and
// not as two surrogates. A dropped character still ends a white-space run: a search form of "a !
// b" gives "a__b", while "a  b" gives "a_b".
QString CustomEmoji::generateSlug(const QString& name) {
    const QString key = searchKey(name);
    QString slug;
    bool inSpace = false;
    for (const char32_t c : key.toUcs4()) {
        if (QChar::isSpace(c)) {
            if (!inSpace)
                slug += u'_';
            inSpace = true;
            continue;
        }
        inSpace = false;
        if (keptInSlug(c))
            slug += QString::fromUcs4(&c, 1);
    }
    return slug;
}

// Unreadable text, a top-level object and a list holding a non-object share one message; an error
// inside an emoji carries that emoji's own message. An empty list is valid.
QList<CustomEmoji> customEmojisFromJson(const QByteArray& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        throw Exception(u"Expected a JSON list of emojis"_s);
    QList<CustomEmoji> out;
    for (const QJsonValue& item : document.array()) {
        if (!item.isObject())
            throw Exception(u"Expected a JSON list of emojis"_s);
        out.append(CustomEmoji::fromJson(item.toObject()));
    }
    return out;
}

// Joins the items by hand because a QJsonArray would hold them as QJsonObject, which sorts its
// keys and would lose the order set in toJson. No emojis gives "[]".
QByteArray customEmojisToJson(const QList<CustomEmoji>& emojis) {
    QByteArray out("[");
    for (qsizetype i = 0; i < emojis.size(); ++i) {
        if (i > 0)
            out += ',';
        out += emojis.at(i).toJson().toJson();
    }
    out += ']';
    return out;
}

EmojiUploadInfo EmojiUploadInfo::fromJson(const QJsonObject& json) {
    constexpr const char* what = "EmojiUploadInfo";
    EmojiUploadInfo info;
    info.uploadUrl = requiredText(json, "upload_url"_L1, what);
    info.cdnUrl = requiredText(json, "cdn_url"_L1, what);
    // Only an absent or null "emoji_id" leads to "sticker_id". A number there still fails as a
    // wrong kind, and when both are missing the error names "sticker_id".
    info.emojiId = absent(json.value("emoji_id"_L1)) ? requiredText(json, "sticker_id"_L1, what)
                                                     : requiredText(json, "emoji_id"_L1, what);
    return info;
}

UserEmojiPrefs UserEmojiPrefs::fromJson(const QJsonObject& json) {
    constexpr const char* what = "UserEmojiPrefs";
    UserEmojiPrefs prefs;
    prefs.userId = requiredText(json, "user_id"_L1, what);
    prefs.recentEmojiIds = textList(json, "recent_emoji_ids"_L1, what);
    prefs.favoriteEmojiIds = textList(json, "favorite_emoji_ids"_L1, what);
    return prefs;
}

OrderedJsonObject UserEmojiPrefs::toJson() const {
    OrderedJsonObject json;
    json.insert(u"user_id"_s, userId);
    json.insert(u"recent_emoji_ids"_s, QJsonArray::fromStringList(recentEmojiIds));
    json.insert(u"favorite_emoji_ids"_s, QJsonArray::fromStringList(favoriteEmojiIds));
    return json;
}

// No value keeps the current list, while an empty list clears it.
UserEmojiPrefs UserEmojiPrefs::copyWith(std::optional<QStringList> recent,
                                        std::optional<QStringList> favorites) const {
    UserEmojiPrefs next = *this;
    if (recent)
        next.recentEmojiIds = std::move(*recent);
    if (favorites)
        next.favoriteEmojiIds = std::move(*favorites);
    return next;
}

}  // namespace zt
