// The stand-in's pin, archive and mute routes (chat_places_state.h).

#include <QDateTime>
#include <QJsonArray>
#include <QStringList>

#include "testing/fake_service/chat_places_state.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// A chat is direct if it is listed in directChats or if its own row says so. An id known to
// neither counts as not direct.
bool isDirect(FakeService& service, const QString& chatId) {
    if (service.state<ChatPlacesState>().directChats.contains(chatId)) {
        return true;
    }
    const QJsonObject* row = chats::find(service.state<ChatsState>(), chatId);
    return row && row->value("kind"_L1).toString() == "direct"_L1;
}

// Pinning a chat again keeps its first time and skips the limit, so a repeat succeeds even when
// the pins are full.
Reply pin(FakeService& service, const Request& request) {
    ChatPlacesState& state = service.state<ChatPlacesState>();
    const QString id = request.param(u"id"_s);
    if (!state.pinnedAtMs.count(id)) {
        const bool direct = isDirect(service, id);
        // Direct chats and the others have separate limits: only pins of the same kind as this
        // chat are counted, so a full set of one kind does not stop the other.
        int ofKind = 0;
        for (const auto& [pinned, at] : state.pinnedAtMs) {
            ofKind += isDirect(service, pinned) == direct ? 1 : 0;
        }
        if (ofKind >= ChatPlacesState::kPinsPerKind) {
            return Reply::error(409, u"Pin limit reached"_s, u"pins_full"_s);
        }
        // Pins are kept in milliseconds, while archive and mute times are in seconds.
        state.pinnedAtMs[id] = request.receivedAt.toMSecsSinceEpoch();
    }
    return Reply::json(QJsonObject{{"pinned_at"_L1, state.pinnedAtMs[id]}});
}

// Archiving again keeps the first time, as with pins.
Reply archive(FakeService& service, const Request& request) {
    ChatPlacesState& state = service.state<ChatPlacesState>();
    const QString id = request.param(u"id"_s);
    if (!state.archivedAtSecs.count(id)) {
        state.archivedAtSecs[id] = request.receivedAt.toSecsSinceEpoch();
    }
    // An archived chat loses its pin, and taking it out of the archive does not bring the pin
    // back.
    state.pinnedAtMs.erase(id);
    return Reply::json(QJsonObject{{"archived_at"_L1, state.archivedAtSecs[id]}});
}

Reply mute(FakeService& service, const Request& request) {
    ChatPlacesState& state = service.state<ChatPlacesState>();
    const QString duration = request.jsonObject().value_or(QJsonObject()).value("for"_L1).toString();
    const qint64 now = request.receivedAt.toSecsSinceEpoch();
    // For a request received at second 1000, "8h" gives 1000 + 28800 = 29800 and "1w" gives 1000 +
    // 604800 = 605800. "always" uses a fixed end that does not depend on the time.
    qint64 until = 0;
    if (duration == "8h"_L1) {
        until = now + 8 * 3600;
    } else if (duration == "1w"_L1) {
        until = now + 7 * 24 * 3600;
    } else if (duration == "always"_L1) {
        until = ChatPlacesState::kAlwaysUntilSecs;
    } else {
        // Returns before the table is touched, so an unknown duration leaves an existing mute as
        // it was.
        return Reply::error(400, u"Unknown mute duration"_s);
    }
    // A new mute replaces the old end, even with an earlier one, unlike pin and archive, which
    // keep the first value.
    state.mutedUntilSecs[request.param(u"id"_s)] = until;
    return Reply::json(QJsonObject{{"muted_until"_L1, until}});
}

// Builds the DELETE handler for any of the three tables; the member pointer says which one.
// Erasing an id that is not there does nothing, so a repeated DELETE gets the same empty object.
template <typename Table>
Handler removing(FakeService& service, Table ChatPlacesState::*table) {
    return [&service, table](const Request& request) {
        (service.state<ChatPlacesState>().*table).erase(request.param(u"id"_s));
        return Reply::json(QJsonObject{});
    };
}

QJsonObject tableToJson(const std::map<QString, qint64>& table) {
    QJsonObject json;
    for (const auto& [id, value] : table) {
        json.insert(id, value);
    }
    return json;
}

// Reads back what tableToJson wrote. Anything but an object gives an empty table.
std::map<QString, qint64> tableFromJson(const QJsonValue& value) {
    std::map<QString, qint64> table;
    const QJsonObject json = value.toObject();
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        // Entries that are not numbers are skipped: {"a": 5, "b": "x"} yields only a = 5.
        // toInteger() then reads the value as a 64-bit integer.
        if (it.value().isDouble()) {
            table[it.key()] = it.value().toInteger();
        }
    }
    return table;
}

QJsonObject placesToJson(const ChatPlacesState& state) {
    return {{"pinned_at_ms"_L1, tableToJson(state.pinnedAtMs)},
            {"archived_at"_L1, tableToJson(state.archivedAtSecs)},
            {"muted_until"_L1, tableToJson(state.mutedUntilSecs)},
            {"direct_chats"_L1,
             QJsonArray::fromStringList(QStringList(state.directChats.cbegin(), state.directChats.cend()))}};
}

// The three tables are replaced, and a missing key empties its table. The direct chats are added
// to those already in the state instead.
void placesFromJson(ChatPlacesState& state, const QJsonObject& json) {
    state.pinnedAtMs = tableFromJson(json.value("pinned_at_ms"_L1));
    state.archivedAtSecs = tableFromJson(json.value("archived_at"_L1));
    state.mutedUntilSecs = tableFromJson(json.value("muted_until"_L1));
    for (const QJsonValue& id : json.value("direct_chats"_L1).toArray()) {
        state.directChats.insert(id.toString());
    }
}

}  // namespace

// Takes the chat row by value and returns it with its places added, so the caller's own row is not
// changed.
QJsonObject withChatPlaces(FakeService& service, QJsonObject row) {
    const ChatPlacesState& state = service.state<ChatPlacesState>();
    const QString id = row.value("chat_id"_L1).toString();
    // A chat without an entry gets no key, so an absent "pinned_at" means not pinned. The end of a
    // mute is passed on as stored, without comparing it to the current time.
    const auto put = [&row, &id](const std::map<QString, qint64>& table, QLatin1String key) {
        if (const auto it = table.find(id); it != table.end()) {
            row.insert(key, it->second);
        }
    };
    put(state.pinnedAtMs, "pinned_at"_L1);
    put(state.archivedAtSecs, "archived_at"_L1);
    put(state.mutedUntilSecs, "muted_until"_L1);
    return row;
}

void addChatPlacesRoutes(FakeService& service) {
    // Ties both converters to one name, so the tables are saved and loaded together.
    service.persist<ChatPlacesState>(u"chat_places"_s, placesToJson, placesFromJson);
    const QString chat = base::chat + "/chats/<id>"_L1;
    service.route(u"PUT"_s, chat + "/pin"_L1, [&service](const Request& r) { return pin(service, r); });
    // Each DELETE differs from the next only in the table it names, which must match the PUT on
    // the same path.
    service.route(u"DELETE"_s, chat + "/pin"_L1, removing(service, &ChatPlacesState::pinnedAtMs));
    service.route(u"PUT"_s, chat + "/archive"_L1,
                  [&service](const Request& r) { return archive(service, r); });
    service.route(u"DELETE"_s, chat + "/archive"_L1, removing(service, &ChatPlacesState::archivedAtSecs));
    service.route(u"PUT"_s, chat + "/mute"_L1, [&service](const Request& r) { return mute(service, r); });
    service.route(u"DELETE"_s, chat + "/mute"_L1, removing(service, &ChatPlacesState::mutedUntilSecs));
}

}  // namespace zt::fake
