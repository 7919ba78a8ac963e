#pragma once
// The stand-in's per-user places and mutes of chats (the pin, archive and mute routes of the chat
// interface). One instance per service (`service.state<ChatPlacesState>()`); the chat records
// themselves are the chats' state. Every account shares these tables here.
//
//   PUT    base::chat/chats/<id>/pin       → 200 {"pinned_at": ms}; 409 {"error"} with 5 pins of its kind
//   DELETE base::chat/chats/<id>/pin       → 200 {}
//   PUT    base::chat/chats/<id>/archive   → 200 {"archived_at": s}
//   DELETE base::chat/chats/<id>/archive   → 200 {}
//   PUT    base::chat/chats/<id>/mute      {"for": "8h" | "1w" | "always"} → 200 {"muted_until": s};
//                                          400 {"error"} for another "for"
//   DELETE base::chat/chats/<id>/mute      → 200 {}
//
// The chats' rows (GET /chats, GET /chats/<id>) carry "pinned_at", "archived_at" and "muted_until"
// from these tables (`withChatPlaces`). A chat counts as direct when its row's "kind" is "direct" or
// it is in `directChats`.

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <map>

namespace zt::fake {

struct ChatPlacesState {
    std::map<QString, qint64> pinnedAtMs;      // chat id → pin time
    std::map<QString, qint64> archivedAtSecs;  // chat id → archive time
    std::map<QString, qint64> mutedUntilSecs;  // chat id → end of the mute
    QSet<QString> directChats;                 // chats counted as direct for the pin limit

    static constexpr int kPinsPerKind = 5;
    static constexpr qint64 kAlwaysUntilSecs = 253402300799;
};

class FakeService;

// The chat row with the pin, archive and mute of these tables (keys absent when there is none).
QJsonObject withChatPlaces(FakeService& service, QJsonObject row);

}  // namespace zt::fake
