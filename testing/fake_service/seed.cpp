/*
 * Loads JSON fixtures from a folder and writes them into the states of a running service. readSeed
 * comes first: it reads the files, lets Resolver replace the demo user and the relative times, and
 * merges the optional files into one SeedFixtures value without touching the service. applySeed
 * then spreads that value over the states. A file that cannot be read leaves a message in
 * seed.error and empty data, and the loading goes on. seedCrowd is independent of both and writes
 * generated chats straight into the states.
 */
#include "testing/fake_service/seed.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include "testing/fake_service/appearance_state.h"
#include "testing/fake_service/characters_state.h"
#include "testing/fake_service/chat_extras_state.h"
#include "testing/fake_service/chat_places_state.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/emojis_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/fake_service_log.h"
#include "testing/fake_service/folders_state.h"
#include "testing/fake_service/friends_state.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/profiles_state.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/fake_service/roles_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_clock.h"
#include "testing/fake_service/user_pool_state.h"
#include "testing/fake_service/world.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// Marks keys whose number is an age in minutes. With now = 10000, "created_ago_min": 5 becomes
// "created_at": 9700.
constexpr QLatin1String kAgoSuffix{"_ago_min"};

// Rewrites a parsed fixture into a new tree; value and object call each other to reach nested
// arrays and objects. `now` is in seconds.
struct Resolver {
    QString demo;
    qint64 now = 0;

    QJsonValue value(const QJsonValue& v) const {
        if (v.isString()) {
            // Only a string that is exactly "$demo" is replaced; the same characters inside a
            // longer text stay.
            return v.toString() == "$demo"_L1 ? QJsonValue(demo) : v;
        }
        if (v.isArray()) {
            QJsonArray out;
            for (const QJsonValue& item : v.toArray()) {
                out.append(value(item));
            }
            return out;
        }
        if (v.isObject()) {
            return object(v.toObject());
        }
        return v;
    }

    QJsonObject object(const QJsonObject& o) const {
        QJsonObject out;
        for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
            // Keys are replaced too, so maps keyed by user id can name the demo user.
            const QString key = it.key() == "$demo"_L1 ? demo : it.key();
            // The isDouble check matters: "read_up_to_ago_min" has the suffix but holds an object,
            // so it keeps its name and readSeed can find it later.
            if (key.endsWith(kAgoSuffix) && it.value().isDouble()) {
                out.insert(key.chopped(kAgoSuffix.size()) + "_at"_L1, secondsAgo(it.value()));
            } else {
                out.insert(key, value(it.value()));
            }
        }
        return out;
    }

    // Multiplies before cutting to whole seconds, so 1.5 minutes are 90 seconds. Negative minutes
    // give a time after `now`, and a value that is no number counts as 0.
    qint64 secondsAgo(const QJsonValue& minutes) const { return now - qint64(minutes.toDouble() * 60); }
};

// Returns null on failure, which the callers' toArray() or toObject() turn into an empty
// container. `error` is written only on failure, so a later success keeps the message and a later
// failure replaces it.
QJsonValue readFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"cannot read %1: %2"_s.arg(path, file.errorString());
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = u"%1 is not JSON: %2 at %3"_s.arg(path, parseError.errorString()).arg(parseError.offset);
        return {};
    }
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// The long chat of long_chat.json: `count` messages evenly over `span_min` minutes up to now, the voices'
// lines in turn, with a long text, a sized picture or an event line at their steps.
QJsonArray longChatMessages(const QJsonObject& fixture, qint64 nowSeconds) {
    const QString chatId = fixture.value("chat"_L1).toObject().value("chat_id"_L1).toString();
    const int count = fixture.value("count"_L1).toInt();
    const qint64 spanSeconds = qint64(fixture.value("span_min"_L1).toDouble() * 60);
    // Without a step in the fixture the default is so large that only message 0, or one past a
    // million, would hit it. qMax keeps a 0 from becoming a modulo by zero.
    const int longEvery = qMax(1, fixture.value("long_every"_L1).toInt(1'000'000));
    const int pictureEvery = qMax(1, fixture.value("picture_every"_L1).toInt(1'000'000));
    const int eventEvery = qMax(1, fixture.value("event_every"_L1).toInt(1'000'000));
    const QJsonArray voices = fixture.value("voices"_L1).toArray();
    const QJsonArray longLines = fixture.value("long_lines"_L1).toArray();
    const QJsonArray pictures = fixture.value("pictures"_L1).toArray();
    const QJsonArray events = fixture.value("events"_L1).toArray();
    QJsonArray out;
    // An empty `voices` must stop here, as the loop takes the index modulo its size.
    if (chatId.isEmpty() || count <= 0 || voices.isEmpty()) {
        return out;
    }
    for (int i = 0; i < count; ++i) {
        const QJsonObject voice = voices.at(i % voices.size()).toObject();
        // Ids count from 1. The times start at now - span and end one step before now: with now =
        // 10000, a span of 600 seconds and 3 messages they are 9400, 9600 and 9800. Multiplying
        // before dividing keeps the integer rounding from adding up.
        QJsonObject m{{"message_id"_L1, u"%1_%2"_s.arg(chatId).arg(i + 1)},
                      {"chat_id"_L1, chatId},
                      {"created_at"_L1, nowSeconds - spanSeconds + spanSeconds * i / count},
                      {"attachments"_L1, QJsonArray()}};
        // Event lines win over long texts and pictures that fall on the same index, because of the
        // `continue`. Index 0 is excluded, so the chat opens with an ordinary message.
        if (i > 0 && i % eventEvery == 0 && !events.isEmpty()) {
            const QJsonObject event = events.at((i / eventEvery) % events.size()).toObject();
            m.insert("user_id"_L1, event.value("user_id"_L1));
            m.insert("username"_L1, event.value("username"_L1));
            m.insert("message_type"_L1, u"system"_s);
            // The content is empty because an event line carries its meaning in "chat_event".
            m.insert("content"_L1, QString());
            m.insert("chat_event"_L1, event.value("chat_event"_L1));
            out.append(m);
            continue;
        }
        m.insert("user_id"_L1, voice.value("user_id"_L1));
        m.insert("username"_L1, voice.value("username"_L1));
        m.insert("message_type"_L1, voice.value("message_type"_L1));
        if (voice.contains("character_id"_L1)) {
            m.insert("character_id"_L1, voice.value("character_id"_L1));
        }
        const QJsonArray lines = voice.value("lines"_L1).toArray();
        QString content =
            lines.isEmpty() ? QString() : lines.at((i / voices.size()) % lines.size()).toString();
        if (i % longEvery == 0 && !longLines.isEmpty()) {
            content = longLines.at((i / longEvery) % longLines.size()).toString();
        }
        if (i % pictureEvery == 0 && !pictures.isEmpty()) {
            QJsonObject picture = pictures.at((i / pictureEvery) % pictures.size()).toObject();
            // The same picture is reused in turn, so it gets an id derived from its message to
            // keep attachment ids distinct within the chat.
            picture.insert("id"_L1, u"att_%1_%2"_s.arg(chatId).arg(i + 1));
            m.insert("attachments"_L1, QJsonArray{picture});
        }
        m.insert("content"_L1, content);
        out.append(m);
    }
    return out;
}

// Channels of chats seeded elsewhere: their rows and messages, and the main chats' lists of them.
void addChannels(SeedFixtures& seed, const QJsonObject& channels) {
    // Maps a main chat's id to the channel list to be set on its row. Only chats already in
    // seed.chats are found, so this must run after the files that hold those main chats.
    const QJsonObject refs = channels.value("channels"_L1).toObject();
    for (qsizetype i = 0; i < seed.chats.size(); ++i) {
        // toObject() gives a copy, so the changed row has to be put back with replace().
        QJsonObject chat = seed.chats.at(i).toObject();
        const QString id = chat.value("chat_id"_L1).toString();
        if (refs.contains(id)) {
            chat.insert("channels"_L1, refs.value(id));
            seed.chats.replace(i, chat);
        }
    }
    for (const QJsonValue& chat : channels.value("chats"_L1).toArray()) {
        seed.chats.append(chat);
    }
    const QJsonObject messages = channels.value("messages"_L1).toObject();
    for (auto it = messages.constBegin(); it != messages.constEnd(); ++it) {
        // insert replaces the whole message list of a chat whose id is already present; it does
        // not join the two.
        seed.messages.insert(it.key(), it.value());
    }
}

}  // namespace

SeedFixtures readSeed(const QString& folder, const QString& demoUserId, qint64 nowSeconds) {
    const Resolver resolve{demoUserId, nowSeconds};
    const QDir dir(folder);
    SeedFixtures seed;
    seed.demoUserId = demoUserId;
    // Resolves a file as a whole before any field is taken from it, so the code below sees
    // absolute times and the real demo id. All reads share seed.error.
    const auto read = [&](const char* name) {
        return resolve.value(readFile(dir.filePath(QLatin1String(name)), &seed.error));
    };
    seed.people = read("people.json").toArray();
    const QJsonObject chats = read("chats.json").toObject();
    // Assigned, not appended, so this has to come before the optional files that add their own
    // chats.
    seed.chats = chats.value("chats"_L1).toArray();
    seed.chatCharacters = chats.value("chat_characters"_L1).toObject();
    seed.roles = chats.value("roles"_L1).toObject();
    // Read positions: chat id, then user id, then minutes ago. The inner keys carry no suffix, so
    // Resolver left their numbers as they were and they are converted here.
    const QJsonObject readAgo = chats.value("read_up_to_ago_min"_L1).toObject();
    for (auto chat = readAgo.constBegin(); chat != readAgo.constEnd(); ++chat) {
        QJsonObject users;
        const QJsonObject byUser = chat.value().toObject();
        for (auto user = byUser.constBegin(); user != byUser.constEnd(); ++user) {
            // Stored in milliseconds, unlike the "_at" values in seconds: with now = 10000, 5
            // minutes ago becomes 9700000.
            users.insert(user.key(), resolve.secondsAgo(user.value()) * 1000);
        }
        seed.readUpTo.insert(chat.key(), users);
    }
    // Also a plain assignment; messages from friends, channels and the long chat are inserted into
    // it afterwards.
    seed.messages = read("messages.json").toObject();
    seed.characters = read("characters.json").toArray();
    const QJsonObject lists = read("lists.json").toObject();
    seed.chatFolders = lists.value("chat_folders"_L1).toArray();
    seed.pins = lists.value("pins"_L1).toObject();
    // The chat list's extras (archive, mutes, invitations, own join requests) are optional.
    if (dir.exists(u"chat_list.json"_s)) {
        const QJsonObject list = read("chat_list.json").toObject();
        for (const QJsonValue& chat : list.value("chats"_L1).toArray()) {
            seed.chats.append(chat);
        }
        seed.archived = list.value("archived"_L1).toObject();
        seed.mutes = list.value("mutes"_L1).toObject();
        seed.blocked = list.value("blocked"_L1).toObject();
        seed.invitations = list.value("invitations"_L1).toArray();
        // Assigns the list, so it must run before the world's join requests are appended below.
        seed.joinRequests = list.value("join_requests"_L1).toArray();
    }
    // The extras (custom emojis, link previews) are optional too.
    if (dir.exists(u"extras.json"_s)) {
        const QJsonObject extras = read("extras.json").toObject();
        seed.emojis = extras.value("emojis"_L1).toArray();
        seed.linkPreviews = extras.value("link_previews"_L1).toArray();
    }
    if (dir.exists(u"friends.json"_s)) {
        // The whole file is kept for seedFriends, while its chats and messages are also merged
        // into the common lists, so that applySeed stores them like the others.
        seed.friends = read("friends.json").toObject();
        for (const QJsonValue& chat : seed.friends.value("chats"_L1).toArray()) {
            seed.chats.append(chat);
        }
        const QJsonObject messages = seed.friends.value("messages"_L1).toObject();
        for (auto it = messages.constBegin(); it != messages.constEnd(); ++it) {
            seed.messages.insert(it.key(), it.value());
        }
    }
    // The World's listings are optional too: their chats, their facts, the demo's join requests.
    if (dir.exists(u"world.json"_s)) {
        const QJsonObject world = read("world.json").toObject();
        for (const QJsonValue& chat : world.value("chats"_L1).toArray()) {
            seed.chats.append(chat);
        }
        for (const QJsonValue& row : world.value("join_requests"_L1).toArray()) {
            seed.joinRequests.append(row);
        }
        // The players of listed chats, and their characters (one the character lookup lacks).
        const QJsonObject players = world.value("chat_characters"_L1).toObject();
        for (auto it = players.constBegin(); it != players.constEnd(); ++it) {
            // A chat listed in both files ends up with the world's characters, as insert replaces
            // the earlier entry.
            seed.chatCharacters.insert(it.key(), it.value());
        }
        for (const QJsonValue& character : world.value("characters"_L1).toArray()) {
            seed.characters.append(character);
        }
        seed.listings = world.value("listings"_L1).toObject();
        seed.withoutBoosts = world.value("without_boosts"_L1).toArray();
    }
    if (dir.exists(u"channels.json"_s)) {
        // Runs once the chats above are collected, so their rows can receive channel lists. The
        // long chat is added later and gets none from here.
        addChannels(seed, read("channels.json").toObject());
    }
    // The long chat is optional: test folders may leave it out.
    if (dir.exists(u"long_chat.json"_s)) {
        const QJsonObject longChat = read("long_chat.json").toObject();
        const QJsonObject chat = longChat.value("chat"_L1).toObject();
        // Without a "chat" object neither the row nor its messages are added, which avoids entries
        // under an empty id.
        if (!chat.isEmpty()) {
            const QString chatId = chat.value("chat_id"_L1).toString();
            seed.chats.append(chat);
            seed.messages.insert(chatId, longChatMessages(longChat, nowSeconds));
            // The characters its voices speak as belong to the chat, as in any other chat.
            if (longChat.contains("characters"_L1)) {
                seed.chatCharacters.insert(chatId, longChat.value("characters"_L1));
            }
        }
    }
    // Returned even after a failed read; callers tell from seed.error that something is missing.
    return seed;
}

void applySeed(FakeService& service, const SeedFixtures& seed) {
    // Only warns and goes on with whatever was read, so one broken file does not leave the service
    // without data.
    if (!seed.error.isEmpty()) {
        qCWarning(lcFakeService).noquote() << "the seed is incomplete:" << seed.error;
    }
    UserPoolState& pool = service.state<UserPoolState>();
    ProfilesState& profiles = service.state<ProfilesState>();
    for (const QJsonValue& value : seed.people) {
        const QJsonObject person = value.toObject();
        const QString userId = person.value("user_id"_L1).toString();
        const QString avatar =
            QString(FakeService::kFilesPath) + "seed/"_L1 + person.value("avatar"_L1).toString();
        const QString email = person.value("email"_L1).toString();
        // People without an email get a profile but no account to sign in with. An account that
        // already exists is kept, password included.
        if (!email.isEmpty() && !pool.users.contains(userId)) {
            // Nobody signs in as these people: their password is made up and thrown away.
            PoolUser user;
            user.sub = userId;
            user.email = email;
            user.confirmed = true;
            pool.setPassword(user, randomToken(18));
            user.attributes = {{u"email"_s, email},
                               {u"preferred_username"_s, person.value("username"_L1).toString()},
                               {u"name"_s, person.value("display_name"_L1).toString()},
                               {u"picture"_s, avatar}};
            pool.users.insert(userId, user);
        }
        // Unlike the account above, the profile is overwritten each time the seed is applied.
        profiles.byUserId[userId] = {{"user_id"_L1, userId},
                                     {"username"_L1, person.value("username"_L1)},
                                     {"display_name"_L1, person.value("display_name"_L1)},
                                     {"avatar_url"_L1, avatar}};
        // What the person wears, unless the world already holds a look of theirs.
        const QJsonObject look = person.value("look"_L1).toObject();
        // A reference into the state, so the assignment below changes what the service holds.
        QJsonObject& worn = service.state<AppearanceState>().byUserId[userId];
        if (!look.isEmpty() && worn.isEmpty()) {
            worn = look;
        }
    }

    ChatsState& chats = service.state<ChatsState>();
    for (const QJsonValue& row : seed.chats) {
        // Keyed by chat id: when two rows share an id, the later one in seed.chats wins.
        chats.chats[row.toObject().value("chat_id"_L1).toString()] = row.toObject();
    }
    for (auto it = seed.chatCharacters.constBegin(); it != seed.chatCharacters.constEnd(); ++it) {
        chats.characters[it.key()] = it.value().toArray();
    }
    for (auto it = seed.readUpTo.constBegin(); it != seed.readUpTo.constEnd(); ++it) {
        chats.readReceipts[it.key()] = it.value().toObject();
    }

    MessagesState& messages = service.state<MessagesState>();
    RealtimeState& realtime = service.state<RealtimeState>();
    for (auto chat = seed.messages.constBegin(); chat != seed.messages.constEnd(); ++chat) {
        QList<QJsonObject>& list = messages.chats[chat.key()];
        for (const QJsonValue& m : chat.value().toArray()) {
            // Messages are added to what the chat already holds, whereas chat rows are replaced.
            // Applying the same seed twice to one service would list them twice.
            list.append(m.toObject());
            // The ids are also registered with the realtime state, which keeps its own set apart
            // from the message lists.
            realtime.messages.insert(m.toObject().value("message_id"_L1).toString());
        }
    }

    RolesState& roles = service.state<RolesState>();
    for (auto chat = seed.roles.constBegin(); chat != seed.roles.constEnd(); ++chat) {
        const QJsonObject entry = chat.value().toObject();
        roles.chats[chat.key()] = {entry.value("roles"_L1).toArray(),
                                   entry.value("member_roles"_L1).toObject(), 1};
    }

    CharactersState& characters = service.state<CharactersState>();
    for (const QJsonValue& value : seed.characters) {
        characters.byId[value.toObject().value("character_id"_L1).toString()] = value.toObject();
    }

    // Skipped without folders, so an empty seed does not clear the demo user's folders. The
    // version is raised to at least 1 but never lowered.
    if (!seed.chatFolders.isEmpty()) {
        FoldersState::Set& folders = service.state<FoldersState>().of(seed.demoUserId).chats;
        folders.folders = seed.chatFolders;
        folders.version = qMax<qint64>(folders.version, 1);
    }
    EmojisState& emojis = service.state<EmojisState>();
    for (const QJsonValue& e : seed.emojis) {
        // Stored under the lower-case id, so lookups have to use lower case as well; the row
        // itself keeps its spelling.
        emojis.emojis[e.toObject().value("id"_L1).toString().toLower()] = e.toObject();
    }
    ChatExtrasState& extras = service.state<ChatExtrasState>();
    for (const QJsonValue& p : seed.linkPreviews) {
        extras.previews[p.toObject().value("url"_L1).toString()] = p.toObject();
    }
    if (!seed.friends.isEmpty()) {
        seedFriends(service, seed.friends);
    }
    ChatPlacesState& places = service.state<ChatPlacesState>();
    for (auto pin = seed.pins.constBegin(); pin != seed.pins.constEnd(); ++pin) {
        // Pins are kept in milliseconds while archive and mute times below stay in seconds, so
        // 9700 becomes 9700000 here only.
        places.pinnedAtMs[pin.key()] = pin.value().toObject().value("pinned_at"_L1).toInteger() * 1000;
    }
    for (auto it = seed.archived.constBegin(); it != seed.archived.constEnd(); ++it) {
        places.archivedAtSecs[it.key()] = it.value().toObject().value("archived_at"_L1).toInteger();
    }
    for (auto it = seed.mutes.constBegin(); it != seed.mutes.constEnd(); ++it) {
        // A mute usually ends in the future, which a fixture can express with a negative age:
        // "until_ago_min": -60 resolves to an "until_at" one hour after now.
        places.mutedUntilSecs[it.key()] = it.value().toObject().value("until_at"_L1).toInteger();
    }
    // The same instance as `chats` above, as the service holds one state of each type.
    ChatsState& chatsState = service.state<ChatsState>();
    for (const QJsonValue& row : seed.invitations) {
        chatsState.invitations.append(row);
    }
    for (const QJsonValue& row : seed.joinRequests) {
        chatsState.joinRequests.append(row);
    }
    for (auto it = seed.blocked.constBegin(); it != seed.blocked.constEnd(); ++it) {
        for (const QJsonValue& user : it.value().toArray()) {
            // Adds to the chat's list of blocked users, creating it on the first one.
            chatsState.blocked[it.key()].append(user.toString());
        }
    }
    seedListings(service, seed.listings, seed.withoutBoosts);
    // Called once after the last write, not per row, so the states are complete by then.
    service.stateChanged();
}

// Fills an account with `count` generated chats, and with channels, threads and folders at fixed
// steps. Everything follows from the index and the clock, with no randomness, so the same count
// gives the same ids and titles.
void seedCrowd(FakeService& service, const QString& userId, int count) {
    static const char* genres[] = {"fantasy", "scifi", "mystery", "horror", "romance", "sliceoflife"};
    static const char* places[] = {"Hall", "Harbour", "Tower", "Garden", "Archive", "Station", "Market"};
    const qint64 now = service.state<ServiceClock>().nowSeconds();
    ChatsState& chats = service.state<ChatsState>();
    // The user is the only participant and the owner. Name and picture are the demo's whatever
    // `userId` is.
    const auto member = [&](qint64 joined) {
        return QJsonObject{
            {"user_id"_L1, userId},  {"username"_L1, QString::fromLatin1(kDemoUsername)},
            {"role"_L1, "owner"_L1}, {"joined_at"_L1, joined},
            {"is_active"_L1, true},  {"profile_picture"_L1, QString::fromLatin1(kDemoAvatarPath)}};
    };
    // Shared by main chats, channels and threads, which add their own fields to the row. The
    // owner's joining time equals the creation time.
    const auto chatRow = [&](const QString& id, const QString& title, qint64 created, qint64 updated) {
        return QJsonObject{{"chat_id"_L1, id},         {"title"_L1, title},
                           {"created_by"_L1, userId},  {"created_at"_L1, created},
                           {"updated_at"_L1, updated}, {"participants"_L1, QJsonArray{member(created)}},
                           {"max_participants"_L1, 8}, {"language"_L1, "en"_L1}};
    };
    FoldersState::Set& set = service.state<FoldersState>().of(userId).chats;
    // Folders are collected in a copy and written back after the loop, so existing folders are
    // kept and new ones follow them.
    QJsonArray folders = set.folders;
    QJsonArray filed;
    for (int i = 0; i < count; ++i) {
        // Padded to four digits, so chat 7 is "chat_crowd_0007" and ids sort by index up to 9999.
        const QString id = u"chat_crowd_%1"_s.arg(i, 4, 10, QLatin1Char('0'));
        // Spread over the last 200 days, the newest first.
        const qint64 updated = now - qint64(i) * 8640 - 60;
        QJsonObject row = chatRow(id, u"The %1 of %2"_s.arg(QLatin1String(places[i % 7])).arg(i + 1),
                                  updated - 86400, updated);
        row["genre"_L1] = QLatin1String(genres[i % 6]);
        row["description"_L1] = u"A crowded account's chat number %1."_s.arg(i + 1);
        // Chats 0, 25, 50 and so on get two channels. A channel appears twice: as a short entry in
        // its parent's list and as a full chat row that points back through "parent_id". Both must
        // agree on id, name, position and access.
        if (i % 25 == 0) {
            QJsonArray channels;
            for (int c = 0; c < 2; ++c) {
                const QString channelId = id + (c == 0 ? u"_lore"_s : u"_yard"_s);
                const QString name = c == 0 ? u"lore"_s : u"yard"_s;
                channels.append(QJsonObject{
                    {"id"_L1, channelId}, {"name"_L1, name}, {"position"_L1, c}, {"access"_L1, "open"_L1}});
                // Dated two minutes before the parent's last update, so a channel never looks
                // newer than its chat.
                QJsonObject channel = chatRow(channelId, name, updated - 86400, updated - 120);
                channel["channel"_L1] = QJsonObject{
                    {"parent_id"_L1, id}, {"name"_L1, name}, {"position"_L1, c}, {"access"_L1, "open"_L1}};
                chats.chats[channelId] = channel;
            }
            row["channels"_L1] = channels;
        }
        // Every index that is a multiple of 50 is also one of 25, so these chats have channels as
        // well as a thread.
        if (i % 50 == 0) {
            const QString threadId = id + u"_thread"_s;
            QJsonObject thread = chatRow(threadId, u"A side quest"_s, updated - 3600, updated - 300);
            // Links the thread to its origin; the title is copied from the row, which must
            // therefore have been built already.
            thread["started_from"_L1] = QJsonObject{{"chat_id"_L1, id},
                                                    {"title"_L1, row.value("title"_L1)},
                                                    {"player_id"_L1, userId},
                                                    {"position"_L1, 0},
                                                    {"name"_L1, u"A side quest"_s}};
            chats.chats[threadId] = thread;
        }
        // Stored only now, since the channels had to be set on the row before it is copied into
        // the state.
        chats.chats[id] = row;
        // Every fifth chat is filed, ten to a folder, so a folder draws on 50 chats. The second
        // condition leaves out an incomplete last fifty: with count = 120, indexes 0 to 99 fill
        // two folders and 100 to 119 stay unfiled.
        if (i % 5 == 0 && i / 50 < count / 50) {
            filed.append(id);
            if (filed.size() == 10) {
                // Numbered by the folders already present: after one existing folder the first new
                // one is "folder_crowd_1", named "Shelf 2".
                folders.append(QJsonObject{{"id"_L1, u"folder_crowd_%1"_s.arg(folders.size())},
                                           {"name"_L1, u"Shelf %1"_s.arg(folders.size() + 1)},
                                           {"chat_ids"_L1, filed}});
                filed = QJsonArray();
            }
        }
    }
    set.folders = folders;
    // Always higher than before, and at least 2: version 0 becomes 2 and version 5 becomes 6.
    set.version = qMax<qint64>(set.version, 1) + 1;
    service.stateChanged();
}

}  // namespace zt::fake
