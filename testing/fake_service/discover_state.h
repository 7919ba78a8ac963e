#pragma once
// The stand-in's World (the chat interface of CHAT_API_URL, base::chat): which chats are listed and
// what the feed says of them beyond their chat rows (ChatsState), boosts, scheduled sessions and who
// said they will come. One instance per service (`service.state<DiscoverState>()`); plain JSON
// values, kept in the state folder as "world_listings".
//
//   GET    /chats/discover?sort&limit&include_mature&include_own&in&lang&genre&q&cursor
//          → {"items", "next_cursor", "has_more"}; a chat is listed while its settings (or its row)
//          say "discoverable"; mature chats only with include_mature, the caller's own only with
//          include_own, "in=me" only the caller's chats; "+" in a value reads as a blank
//   GET    /chats/discover/<id>           → the listing; 403 mature (unless `matureCards`), 404
//   POST   /chats/<id>/join-requests      {"message"?} → 201 {"status": "pending"}; 409 member, full
//          or already requested (the service's texts); 404
//   POST   /chats/<id>/boost              → {"boost_expires_at", "credits_spent", "boost_count",
//          "new_balance"}; 400 not listed, 402 short of credits, 403 not the owner, 409 `boostConflict`
//   GET    /chats/<id>/discovery-score    → the score; 404 where boosts are not offered
//   PUT    /chats/<id>/session            {"starts_at"} → {"session_at", "credits_spent",
//          "session_rsvps", "new_balance"}; 400 outside the leads, 402, 403, 409 one is ahead already
//   DELETE /chats/<id>/session            → 200; 404 when there is none
//   PUT|DELETE /chats/<id>/session/rsvp   → {"session_rsvps", "going", "session_at"}; 404, 409 started
//   GET    /chats/sessions/mine           → {"sessions": [{"chat_id", "title", "session_at"}]}
//
// Credits are the caller's balance in CosmeticsState. Scripted steps (429 runs, delays, hangs,
// non-JSON bodies) come first, as for every route.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <map>

namespace zt::fake {

struct DiscoverState {
    // Chat id → {"boost_expires_at", "boost_count", "session_at", "rsvps": [user ids], "nameplate"}.
    std::map<QString, QJsonObject> listings;
    // Chats whose discovery score answers 404 (boosts not offered to them).
    QStringList withoutBoosts;
    bool boostsOffered = true;
    bool boostConflict = false;  // every boost answers 409 while set
    bool matureCards = false;    // GET /chats/discover/<id> of a mature chat answers 403 while false
    // Words World never lists: publishing a chat holding one (in its title, description or tagline),
    // or changing such a listed chat's tagline or adult mark, answers 422 "listing_not_allowed".
    QStringList listingRefusedWords{QStringLiteral("gory")};
    int boostCostCredits = 10;
    qint64 boostDurationSecs = 172'800;
    int sessionCostCredits = 10;
    qint64 sessionMinLeadSecs = 900;
    qint64 sessionMaxLeadSecs = 1'209'600;
};

}  // namespace zt::fake
