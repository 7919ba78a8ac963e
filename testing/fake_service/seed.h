#pragma once
// The seeded world's fixture files, testing/fake_service/seed/*.json (small and meant to be read):
//
//   people.json      the people: "user_id", "email", "username", "display_name", "avatar" (a file of
//                    seed/files/); each becomes a confirmed account with a profile
//   chats.json       "chats" (chat rows in the service's form), "chat_characters" (chat id → rows),
//                    "roles" (chat id → {"roles", "member_roles"}), "read_up_to_ago_min" (chat id →
//                    user id → minutes ago)
//   messages.json    chat id → the chat's messages, oldest first, in the service's form
//   characters.json  character rows
//   dice.json        {"custom": own dice themes of the account} (read by seedWorld, dice_state.h)
//   credits.json     {"balance", "transactions": history rows, newest first} (read by seedWorld,
//                    credits_state.h)
//   lists.json       "chat_folders" (the folder set's folders), "pins" (chat id → {"pinned_ago_min"})
//   long_chat.json   (optional) one chat row and how to make its hundreds of messages: voices with
//                    lines taken in turn, long texts, sized pictures and event lines at fixed steps
//   friends.json     (optional) "friends" ({"a", "b", "since_ago_min"}), "requests" ({"from", "to",
//                    "created_ago_min"}), "blocked" ({"by", "user", "at_ago_min"}), "family_requests"
//                    (request rows with "to_user_id"), "nameless" (user ids answered without a name),
//                    and more direct "chats" with their "messages" (friends_state.h)
//   chat_list.json   (optional) more "chats", "archived" (chat id → {"archived_ago_min"}), "mutes" (chat id →
//                    {"until_ago_min"}, negative for a mute still running), "invitations" and
//                    "join_requests" (rows in the service's form)
//   extras.json      (optional) "emojis" (other users' custom emojis by id, emojis_state.h) and
//                    "link_previews" (preview cards by address, chat_extras_state.h)
//   channels.json    (optional) "channels" (main chat id → its channel refs), the channels' "chats" and
//                    their "messages"
//
// Two placeholders keep the files readable and the world recent: the text "$demo" stands for the demo
// account's user id, and a key "<name>_ago_min" becomes "<name>_at", that many minutes before the seed
// ran, in epoch seconds. Pictures and sounds are "/files/seed/<file>" paths (see FakeService::kFilesPath).

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace zt::fake {

class FakeService;

struct SeedFixtures {
    QString demoUserId;  // the account the chat folders belong to
    QJsonArray people;
    QJsonArray chats;
    QJsonObject chatCharacters;
    QJsonObject roles;
    QJsonObject readUpTo;  // chat id → user id → epoch ms
    QJsonObject messages;  // chat id → messages
    QJsonArray characters;
    QJsonArray chatFolders;  // the demo account's
    QJsonObject pins;      // chat id → {"pinned_at": epoch seconds}
    QJsonObject archived;  // chat id → {"archived_at": epoch seconds}
    QJsonObject mutes;     // chat id → {"until_at": epoch seconds}
    QJsonObject blocked;   // chat id → the user ids blocked from it
    QJsonArray invitations;
    QJsonArray joinRequests;
    QJsonArray emojis;         // other users' custom emojis (extras.json)
    QJsonArray linkPreviews;   // preview cards by address (extras.json)
    QJsonObject friends;       // friends.json
    QJsonObject listings;      // world.json: chat id → World facts of the listing
    QJsonArray withoutBoosts;  // world.json: chats whose owners are not offered boosts
    QString error;             // a file that could not be read; empty when all were
};

// Reads the fixture files of `folder` with the placeholders resolved.
SeedFixtures readSeed(const QString& folder, const QString& demoUserId, qint64 nowSeconds);

// Puts the fixtures into the service's states: accounts and profiles of the people, the chats with
// their characters and read state, their messages and roles, the characters, the chat folders and pins.
// Marks the state changed.
void applySeed(FakeService& service, const SeedFixtures& seed);

// A crowded account: `count` more chats of `userId` (generated, no messages), one in 25 with two
// channels, one in 50 with a thread, and ten of them in each of the first `count` / 50 new folders
// (appended to the folder set). For trying the chat list at scale (zt_fake_service --crowd).
void seedCrowd(FakeService& service, const QString& userId, int count);

}  // namespace zt::fake
