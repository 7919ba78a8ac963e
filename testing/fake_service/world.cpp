/*
 * Builds the starting world of the fake service and turns four of its states into JSON and back
 * for the state store. seedWorld makes the two accounts first, because reading the fixtures needs
 * the demo account's user id, and then applies the fixtures, dice, cosmetics, themes and credits.
 * An account is spread over several states (user pool, profiles, preferences and its own record),
 * tied together by the pool's sub, which serves as the user id everywhere. The ToJson and FromJson
 * functions work in pairs and have to agree on their keys, since a key missing on load falls back
 * to a default without an error.
 */
#include "testing/fake_service/world.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include "testing/fake_service/characters_state.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/credits_state.h"
#include "testing/fake_service/dice_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/profile_preferences_state.h"
#include "testing/fake_service/profiles_state.h"
#include "testing/fake_service/seed.h"
#include "testing/fake_service/service_clock.h"
#include "testing/fake_service/themes_state.h"
#include "testing/fake_service/user_pool_state.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// Letters and digits that cannot be mistaken for each other when read off a terminal.
QString readablePassword() {
    // 55 characters: i, l, o, I, O, 0 and 1 are left out.
    static const QString alphabet = u"abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789"_s;
    QString password;
    // Three groups of four joined by hyphens give 14 characters, in the shape "abcd-efgh-jkmn".
    for (int group = 0; group < 3; ++group) {
        if (group > 0) {
            password += u'-';
        }
        for (int i = 0; i < 4; ++i) {
            // system() draws from the operating system's random source, and bounded(55) gives 0 to
            // 54, so the index stays inside the alphabet.
            password += alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size())));
        }
    }
    return password;
}

// Serves the newcomer as well as the demo account, since NewcomerAccount adds no fields of its
// own.
QJsonObject demoToJson(const DemoAccount& demo) {
    return {{"email"_L1, demo.email}, {"password"_L1, demo.password}, {"user_id"_L1, demo.userId}};
}

// A missing key reads as an empty string. With no user id, exists() is false and the next seeding
// makes the account anew.
void demoFromJson(DemoAccount& demo, const QJsonObject& json) {
    demo.email = json.value("email"_L1).toString();
    demo.password = json.value("password"_L1).toString();
    demo.userId = json.value("user_id"_L1).toString();
}

// The map's keys are not written for the characters: loading takes them from each row's
// "character_id", so a row has to carry the same id it is stored under. The avatar history has no
// such field and is written as an object keyed by id.
QJsonObject charactersToJson(const CharactersState& state) {
    QJsonArray rows;
    for (const auto& [id, row] : state.byId) {
        rows.append(row);
    }
    QJsonObject history;
    for (const auto& [id, images] : state.avatarHistory) {
        history.insert(id, images);
    }
    // The next id lasts too, so a new character of a later run never takes an old one's id.
    return {{"characters"_L1, rows}, {"avatar_history"_L1, history}, {"next_id"_L1, state.nextId}};
}

// Adds to what the state holds and clears nothing first; a character with the same id is replaced.
void charactersFromJson(CharactersState& state, const QJsonObject& json) {
    for (const QJsonValue& row : json.value("characters"_L1).toArray()) {
        state.byId[row.toObject().value("character_id"_L1).toString()] = row.toObject();
    }
    const QJsonObject history = json.value("avatar_history"_L1).toObject();
    for (auto it = history.begin(); it != history.end(); ++it) {
        state.avatarHistory[it.key()] = it.value().toArray();
    }
    // The counter can only rise here: a state at 1 with 7 saved goes to 7, while a saved value
    // that is missing counts as 1 and leaves a higher counter alone.
    state.nextId = qMax(state.nextId, json.value("next_id"_L1).toInt(1));
}

// Maps become objects keyed by user or image id; the set of users with a password and the list of
// bug reports become arrays.
QJsonObject profilesToJson(const ProfilesState& state) {
    QJsonObject json;
    for (const auto& [userId, profile] : state.byUserId) {
        json.insert(userId, profile);
    }
    QJsonObject accepted;
    for (const auto& [userId, version] : state.acceptedTerms) {
        accepted.insert(userId, version);
    }
    QJsonObject locales;
    for (const auto& [userId, locale] : state.locales) {
        locales.insert(userId, locale);
    }
    QJsonObject uploads;
    for (const auto& [imageId, type] : state.pictureUploads) {
        uploads.insert(imageId, type);
    }
    QJsonArray passwords;
    for (const QString& userId : state.passwordSet) {
        passwords.append(userId);
    }
    QJsonArray reports;
    for (const QJsonObject& report : state.bugReports) {
        reports.append(report);
    }
    return {{"profiles"_L1, json},           {"terms_version"_L1, state.termsVersion},
            {"accepted_terms"_L1, accepted}, {"locales"_L1, locales},
            {"picture_uploads"_L1, uploads}, {"next_picture"_L1, state.nextPicture},
            {"password_set"_L1, passwords},  {"bug_reports"_L1, reports}};
}

// Expects a freshly made state: map entries are overwritten by key, but bug reports are appended
// to those already there.
void profilesFromJson(ProfilesState& state, const QJsonObject& json) {
    const QJsonObject profiles = json.value("profiles"_L1).toObject();
    for (auto it = profiles.constBegin(); it != profiles.constEnd(); ++it) {
        state.byUserId[it.key()] = it.value().toObject();
    }
    // Left empty when nothing was saved, in which case seedAccount puts the seed's version in.
    state.termsVersion = json.value("terms_version"_L1).toString();
    const QJsonObject accepted = json.value("accepted_terms"_L1).toObject();
    for (auto it = accepted.constBegin(); it != accepted.constEnd(); ++it) {
        state.acceptedTerms[it.key()] = it.value().toString();
    }
    const QJsonObject locales = json.value("locales"_L1).toObject();
    for (auto it = locales.constBegin(); it != locales.constEnd(); ++it) {
        state.locales[it.key()] = it.value().toString();
    }
    const QJsonObject uploads = json.value("picture_uploads"_L1).toObject();
    for (auto it = uploads.constBegin(); it != uploads.constEnd(); ++it) {
        state.pictureUploads[it.key()] = it.value().toString();
    }
    // Starts at 1 when absent. Unlike the characters' counter, this one takes the saved value as
    // it is.
    state.nextPicture = json.value("next_picture"_L1).toInt(1);
    for (const QJsonValue& userId : json.value("password_set"_L1).toArray()) {
        state.passwordSet.insert(userId.toString());
    }
    for (const QJsonValue& report : json.value("bug_reports"_L1).toArray()) {
        state.bugReports.append(report.toObject());
    }
}

}  // namespace

namespace {

// A confirmed account with its user name, display name (and picture, when given) and a profile, that
// has agreed to the terms on offer. Keeps an account that exists; otherwise makes one with a fresh
// password (taking over a pool user of the same e-mail). Answers whether it made one.
bool seedAccount(FakeService& service, DemoAccount& account, const char* email, const char* username,
                 const char* displayName, const char* avatarPath) {
    // The account's own record is not enough to count as existing: the pool has to hold the user
    // too, or the account could not be found there at sign-in. If either is missing, the account
    // is made again with a new password.
    UserPoolState& pool = service.state<UserPoolState>();
    if (account.exists() && pool.users.contains(account.userId)) {
        return false;
    }
    account.email = QString::fromLatin1(email);
    account.password = readablePassword();
    // Someone may already have signed up with this address. That user keeps its sub, so what is
    // stored under the id still belongs to it, but it gets the new password and is confirmed.
    PoolUser* user = pool.find(account.email);
    if (user) {
        pool.setPassword(*user, account.password);
        user->confirmed = true;
    } else {
        user = &pool.addUser(account.email, account.password);
    }
    // Replaces the whole attribute list, so nothing a taken-over user had set before remains in
    // it.
    user->attributes = {{u"email"_s, account.email},
                        {u"preferred_username"_s, QString::fromLatin1(username)},
                        {u"name"_s, QString::fromLatin1(displayName)},
                        {u"custom:password_set"_s, u"true"_s}};
    // The id comes from the pool and can be read only once the user is found or added; the
    // profile, the agreed terms and the callers' preferences are all keyed by it.
    account.userId = user->sub;
    QJsonObject profile{{"user_id"_L1, account.userId},
                        {"username"_L1, QString::fromLatin1(username)},
                        {"display_name"_L1, QString::fromLatin1(displayName)}};
    if (avatarPath) {
        // Position 3 is right after e-mail, user name and name, which puts the picture before
        // "custom:password_set". The number has to follow if the list above changes.
        user->attributes.insert(3, {u"picture"_s, QString::fromLatin1(avatarPath)});
        profile.insert("avatar_url"_L1, QString::fromLatin1(avatarPath));
    }
    ProfilesState& profiles = service.state<ProfilesState>();
    profiles.byUserId[account.userId] = profile;
    // The terms on offer; the account agreed to them when it was made.
    if (profiles.termsVersion.isEmpty()) {
        // A version that is already set stays, so the second account seeded agrees to the same
        // terms as the first.
        profiles.termsVersion = QString::fromLatin1(kSeedTermsVersion);
    }
    profiles.acceptedTerms[account.userId] = profiles.termsVersion;
    return true;
}

}  // namespace

// When the account exists, it is returned as it stands: preferences are not reset and the state is
// not marked changed, so choices made in an earlier run survive another call.
const DemoAccount& seedDemoAccount(FakeService& service) {
    DemoAccount& demo = service.state<DemoAccount>();
    if (!seedAccount(service, demo, kDemoEmail, kDemoUsername, kDemoDisplayName, kDemoAvatarPath)) {
        return demo;
    }
    // An account that has been used: its first-run questions are answered (AI on, the filter on)
    // and it has taken the tour.
    const qint64 now = service.state<ServiceClock>().nowMs();
    // Written after seedAccount, which fills in the user id used as the key here.
    service.state<ProfilePreferencesState>().documents[demo.userId] = {{"ai_features"_L1, true},
                                                                       {"ai_features_updated_at"_L1, now},
                                                                       {"content_filter"_L1, true},
                                                                       {"content_filter_updated_at"_L1, now},
                                                                       {"tour_completed_at"_L1, now}};
    // Marked once, after the pool, profile and preference changes are all in place.
    service.stateChanged();
    return demo;
}

// Passes no avatar path, so neither the pool user gets a "picture" nor the profile an
// "avatar_url".
const NewcomerAccount& seedNewcomerAccount(FakeService& service) {
    NewcomerAccount& newcomer = service.state<NewcomerAccount>();
    if (!seedAccount(service, newcomer, kNewcomerEmail, kNewcomerUsername, kNewcomerDisplayName, nullptr)) {
        return newcomer;
    }
    // Its first sign-in is still to come: neither first-run question answered, so both are asked
    // one after the other. The tour counts as taken so that nothing stands between them.
    service.state<ProfilePreferencesState>().documents[newcomer.userId] = {
        {"ai_features"_L1, QJsonValue::Null},
        {"content_filter"_L1, QJsonValue::Null},
        {"tour_completed_at"_L1, service.state<ServiceClock>().nowMs()},
        {"rating_asked_at"_L1, 0}};
    service.stateChanged();
    return newcomer;
}

void seedWorld(FakeService& service) {
    const DemoAccount& demo = seedDemoAccount(service);
    seedNewcomerAccount(service);
    // The fixtures are read for the demo account's id, so that account has to exist by now; the
    // service's clock, not the system's, gives the time they are read with.
    applySeed(service, readSeed(seedDirectory(), demo.userId, service.state<ServiceClock>().nowSeconds()));
    QFile dice(seedDirectory() + u"/dice.json"_s);
    // A dice file that cannot be opened is skipped, but one that does not parse still reaches
    // seedDice, as an empty object. The credits below work the same way.
    if (dice.open(QIODevice::ReadOnly)) {
        seedDice(service, QJsonDocument::fromJson(dice.readAll()).object());
    }
    seedCosmetics(service);
    seedThemes(service);
    QFile credits(seedDirectory() + u"/credits.json"_s);
    if (credits.open(QIODevice::ReadOnly)) {
        seedCredits(service, QJsonDocument::fromJson(credits.readAll()).object());
    }
}

QString welcomeText(FakeService& service) {
    QString text = u"local service: %1\n"_s.arg(service.url().toString());
    const DemoAccount& demo = service.state<DemoAccount>();
    // The same double test as in seedAccount: a record whose user is gone from the pool is not
    // printed, as its password would open nothing.
    if (demo.exists() && service.state<UserPoolState>().users.contains(demo.userId)) {
        text += u"demo account: %1   password: %2\n"_s.arg(demo.email, demo.password);
    } else {
        text += u"demo account: none (an empty world: sign up, the code arrives in the mailbox)\n"_s;
    }
    const NewcomerAccount& newcomer = service.state<NewcomerAccount>();
    if (newcomer.exists() && service.state<UserPoolState>().users.contains(newcomer.userId)) {
        text +=
            u"newcomer account: %1   password: %2 (its first sign-in asks the AI features and "
            u"content filter questions)\n"_s.arg(newcomer.email, newcomer.password);
    }
    text +=
        u"mailbox: %1 (codes of sign-up and password reset)\n"_s.arg(service.url(u"/mailbox"_s).toString());
    text += u"code push: POST %1 announces a patch (scripts/run --patch at start)\n"_s.arg(
        service.url(u"/code-push/announce"_s).toString());
    text += u"storm: POST %1 sends the demo account a storm of socket events\n"_s.arg(
        service.url(u"/chat/_world/storm"_s).toString());
    const StateStore& store = service.stateStore();
    // Without an open store there is no folder to name, and what was seeded lasts only as long as
    // the process.
    text += store.isOpen() ? u"state folder: %1\n"_s.arg(store.folder()) : u"state: in memory only\n"_s;
    return text;
}

QString seedDirectory() {
    // The path is fixed when the program is built. The macro has to be a string literal, because
    // QStringLiteral takes nothing else.
    return QStringLiteral(ZT_FAKE_SERVICE_SEED_DIR);
}

// Each state is registered with a name and its pair of functions; the two accounts share one pair
// but need names of their own so that neither takes the other's data.
void addWorldStates(FakeService& service) {
    service.persist<DemoAccount>(u"demo"_s, demoToJson, demoFromJson);
    service.persist<NewcomerAccount>(u"newcomer"_s, demoToJson, demoFromJson);
    service.persist<ProfilesState>(u"profiles"_s, profilesToJson, profilesFromJson);
    service.persist<CharactersState>(u"characters"_s, charactersToJson, charactersFromJson);
}

}  // namespace zt::fake
