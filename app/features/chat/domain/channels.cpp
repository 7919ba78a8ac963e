/*
 * Converts channel and thread records between JSON and plain value types, for server answers and
 * for the cached text of a chat. Each tryFromJson first checks the shape and the identifying
 * fields and gives none if they are unusable; the remaining fields fall back to defaults, so one
 * odd value does not lose the record. The list readers build on this by skipping elements that
 * give none. The cache functions join a chat's own channel facts and its channel list into one
 * JSON object and split them again. Nothing here keeps state, and changes are made on copies.
 */
#include "features/chat/domain/channels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

#include "features/chat/domain/json_values.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// A missing key reads as an undefined value, so this one test covers missing, mistyped and empty.
// Text is not trimmed: a single space counts as non-empty.
bool nonEmptyText(const QJsonValue& v) {
    return v.isString() && !v.toString().isEmpty();
}

// Turns an unreadable number into the caller's default, so a position sent as the text "1" becomes
// 0 rather than 1.
int wholeOr(const QJsonValue& v, int fallback) {
    return wire::wholeInt(v).value_or(fallback);
}

}  // namespace

QString channelAccessName(ChannelAccess access) {
    return access == ChannelAccess::open ? u"open"_s : u"ask"_s;
}

// The comparison is case-sensitive, so "OPEN" reads as ask.
ChannelAccess channelAccessFromWire(const QJsonValue& value) {
    return value.isString() && value.toString() == "open"_L1 ? ChannelAccess::open : ChannelAccess::ask;
}

std::optional<ChannelRef> ChannelRef::tryFromJson(const QJsonValue& json) {
    if (!json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = json.toObject();
    // The name only has to be text and may be empty, whereas an empty id drops the record.
    if (!nonEmptyText(o.value("id"_L1)) || !o.value("name"_L1).isString()) {
        return std::nullopt;
    }
    ChannelRef r;
    r.id = o.value("id"_L1).toString();
    r.name = o.value("name"_L1).toString();
    r.position = wholeOr(o.value("position"_L1), 0);
    r.access = channelAccessFromWire(o.value("access"_L1));
    r.mature = wire::isTrue(o.value("mature"_L1));
    return r;
}

QList<ChannelRef> ChannelRef::listFromJson(const QJsonValue& json) {
    if (!json.isArray()) {
        return {};
    }
    QList<ChannelRef> out;
    for (const QJsonValue& v : json.toArray()) {
        // An unreadable element is skipped on its own and the rest of the list is kept. Repeated
        // ids are not merged.
        if (auto r = tryFromJson(v)) {
            out.append(*r);
        }
    }
    // The sort must be stable: every missing or unreadable position became 0 above, and such
    // channels should keep the order they arrived in.
    std::stable_sort(out.begin(), out.end(),
                     [](const ChannelRef& a, const ChannelRef& b) { return a.position < b.position; });
    return out;
}

QJsonObject ChannelRef::toJson() const {
    QJsonObject o{{"id"_L1, id},
                  {"name"_L1, name},
                  {"position"_L1, position},
                  {"access"_L1, channelAccessName(access)}};
    // Left out when false; tryFromJson reads a missing key as false, so the round trip still gives
    // an equal record.
    if (mature) {
        o.insert("mature"_L1, true);
    }
    return o;
}

std::optional<ChannelInfo> ChannelInfo::tryFromJson(const QJsonValue& json) {
    if (!json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = json.toObject();
    if (!nonEmptyText(o.value("parent_id"_L1)) || !o.value("name"_L1).isString()) {
        return std::nullopt;
    }
    ChannelInfo c;
    c.parentId = o.value("parent_id"_L1).toString();
    c.name = o.value("name"_L1).toString();
    c.position = wholeOr(o.value("position"_L1), 0);
    c.access = channelAccessFromWire(o.value("access"_L1));
    c.world = wire::isTrue(o.value("world"_L1));
    c.mature = wire::isTrue(o.value("mature"_L1));
    c.nameplate = wire::textOr(o.value("nameplate"_L1));
    c.ownBackgrounds = wire::isTrue(o.value("own_backgrounds"_L1));
    return c;
}

// "world" is written even when false, while the mature flag, the nameplate and the own-backgrounds
// flag appear only when set.
QJsonObject ChannelInfo::toJson() const {
    QJsonObject o{{"parent_id"_L1, parentId},
                  {"name"_L1, name},
                  {"position"_L1, position},
                  {"access"_L1, channelAccessName(access)},
                  {"world"_L1, world}};
    if (mature) {
        o.insert("mature"_L1, true);
    }
    if (nameplate) {
        o.insert("nameplate"_L1, *nameplate);
    }
    if (ownBackgrounds) {
        o.insert("own_backgrounds"_L1, true);
    }
    return o;
}

ChannelInfo ChannelInfo::withOwnBackgrounds(bool flag) const {
    ChannelInfo c = *this;
    c.ownBackgrounds = flag;
    return c;
}

ChannelInfo ChannelInfo::withMature(bool flag) const {
    ChannelInfo c = *this;
    c.mature = flag;
    return c;
}

// None is a real value here and replaces the old id, unlike in ChannelSummary::copyWith, where
// none means unchanged.
ChannelInfo ChannelInfo::withNameplate(const std::optional<QString>& id) const {
    ChannelInfo c = *this;
    c.nameplate = id;
    return c;
}

std::optional<QString> channelFieldsToCache(const std::optional<ChannelInfo>& channel,
                                            const QList<ChannelRef>& channels) {
    // With nothing to store the answer is no text at all, not "{}".
    if (!channel && channels.isEmpty()) {
        return std::nullopt;
    }
    QJsonObject o;
    if (channel) {
        o.insert("channel"_L1, channel->toJson());
    }
    // An empty list gets no key; channelFieldsFromCache reads the missing key back as an empty
    // list.
    if (!channels.isEmpty()) {
        QJsonArray arr;
        for (const ChannelRef& r : channels) {
            arr.append(r.toJson());
        }
        o.insert("channels"_L1, arr);
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::pair<std::optional<ChannelInfo>, QList<ChannelRef>> channelFieldsFromCache(
    const std::optional<QString>& text) {
    if (!text || text->isEmpty()) {
        return {std::nullopt, {}};
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    // Both tests are needed: "{nope" fails to parse, while "[1]" parses well but is not an object.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return {std::nullopt, {}};
    }
    const QJsonObject o = doc.object();
    // The two halves are read independently, so a bad "channel" does not cost the list.
    // listFromJson sorts again, so a list cached out of order comes back ordered by position.
    return {ChannelInfo::tryFromJson(o.value("channel"_L1)),
            ChannelRef::listFromJson(o.value("channels"_L1))};
}

ChannelBackgrounds ChannelBackgrounds::of(const QStringList& images, int selected, double opacity) {
    ChannelBackgrounds b;
    b.images = images;
    // With two images, 9 becomes 1 and -1 becomes 0. The empty list has to be handled first,
    // because its upper bound would be -1 and std::clamp is undefined when the upper bound is
    // below the lower one. The opacity is stored as given.
    b.selected = images.isEmpty() ? 0 : std::clamp(selected, 0, int(images.size()) - 1);
    b.opacity = opacity;
    return b;
}

QJsonObject ChannelBackgrounds::toJson() const {
    return QJsonObject{{"images"_L1, QJsonArray::fromStringList(images)},
                       {"selected"_L1, selected},
                       {"opacity"_L1, opacity}};
}

std::optional<ChannelSummary> ChannelSummary::tryFromJson(const QJsonValue& json) {
    if (!json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = json.toObject();
    if (!nonEmptyText(o.value("id"_L1)) || !o.value("name"_L1).isString()) {
        return std::nullopt;
    }
    ChannelSummary s;
    s.id = o.value("id"_L1).toString();
    s.name = o.value("name"_L1).toString();
    s.access = channelAccessFromWire(o.value("access"_L1));
    s.people = wholeOr(o.value("member_count"_L1), 0);
    s.mine = wire::isTrue(o.value("mine"_L1));
    s.requested = wire::isTrue(o.value("requested"_L1));
    s.mature = wire::isTrue(o.value("mature"_L1));
    return s;
}

// Only the fields set in the changes are overwritten. The id, isMain and mature have no
// counterpart there and carry over as they are.
ChannelSummary ChannelSummary::copyWith(const Changes& c) const {
    ChannelSummary s = *this;
    if (c.access) {
        s.access = *c.access;
    }
    if (c.mine) {
        s.mine = *c.mine;
    }
    if (c.name) {
        s.name = *c.name;
    }
    if (c.people) {
        s.people = *c.people;
    }
    if (c.requested) {
        s.requested = *c.requested;
    }
    return s;
}

ChannelListing ChannelListing::fromJson(const QJsonValue& json) {
    ChannelListing listing;
    // Anything but an object gives an empty listing with the default price and maximum.
    if (!json.isObject()) {
        return listing;
    }
    const QJsonObject o = json.toObject();
    const QJsonValue channels = o.value("channels"_L1);
    if (channels.isArray()) {
        // Channels stay in the order received; unlike ChannelRef::listFromJson, nothing is sorted
        // here.
        for (const QJsonValue& v : channels.toArray()) {
            if (auto s = ChannelSummary::tryFromJson(v)) {
                listing.channels.append(*s);
            }
        }
    }
    // A price is a count: a negative or unreadable one is the default price, never a made-up one.
    listing.channelCostCredits = wire::countInt(o.value("channel_cost_credits"_L1)).value_or(kDefaultCost);
    listing.maxChannels = wholeOr(o.value("max_channels"_L1), kDefaultMax);
    return listing;
}

std::optional<ThreadSummary> ThreadSummary::tryFromJson(const QJsonValue& json) {
    if (!json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = json.toObject();
    // The position is what a thread is known by, so an unreadable one refuses the record. Falling
    // back to 0, as the counts below do, would pass off a made-up position as a given one.
    auto position = wire::wholeInt(o.value("position"_L1));
    if (!position) {
        return std::nullopt;
    }
    ThreadSummary t;
    t.position = *position;
    t.name = wire::nonBlankText(o.value("name"_L1));
    t.active = wholeOr(o.value("active"_L1), 0);
    t.seats = wholeOr(o.value("seats"_L1), 0);
    // An empty id is stored as none, so callers only have to test whether the optional is set.
    if (nonEmptyText(o.value("chat_id"_L1))) {
        t.chatId = o.value("chat_id"_L1).toString();
    }
    t.mine = wire::isTrue(o.value("mine"_L1));
    return t;
}

}  // namespace zt
