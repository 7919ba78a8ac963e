// The stand-in as scripts/run starts it, over the real clients: a sign-up whose code is read off the
// mailbox page, the account, its chat and its messages lasting across a restart of the service (the client's
// saved session still refreshes), the demo account signing in, and the seeded world read by the
// client's own models, and the site pages the World links to.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>
#include <set>

#include "core/services/auth/auth_http.h"
#include "core/services/auth/auth_service.h"
#include "features/auth/data/auth_repository.h"
#include "features/chat/data/models/chat_character_model.h"
#include "features/chat/data/models/chat_model.h"
#include "features/chat/data/models/message_model.h"
#include "features/chat/domain/chat_folders.h"
#include "features/world/presentation/world_guidelines_dialog.h"
#include "libs/async/fake_clock.h"
#include "libs/cognito/user_pool_client.h"
#include "libs/dotenv/dotenv.h"
#include "libs/secure_storage/testing/file_secure_storage.h"
#include "testing/fake_service/chat_places_state.h"
#include "testing/fake_service/env_file.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/mailbox_state.h"
#include "testing/fake_service/roles_state.h"
#include "testing/fake_service/seed.h"
#include "testing/fake_service/service_clock.h"
#include "testing/fake_service/user_pool_state.h"
#include "testing/fake_service/world.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::await;

// One run of the service on a state folder, and one run of the client against it.
struct ServiceRun {
    // The initialiser list builds only the client's side; the body then needs its order. The state
    // folder is opened before the service starts, the ports are asked for after it has started,
    // and the auth service comes last because it is handed pointers to everything made before it.
    // Failures here are EXPECTs, since a gtest ASSERT returns from the function and cannot be used
    // in a constructor.
    ServiceRun(const QString& stateDir, const QString& secretsPath, async::FakeClock& clock)
        : secrets(secretsPath),
          client(secrets, std::make_unique<cognito::NetworkUserPoolTransport>(), clock) {
        // The result is kept so that a test can tell a fresh folder (`empty`) from one an earlier
        // run filled (`loaded`).
        opened = service.openStateFolder(stateDir);
        EXPECT_TRUE(service.start()) << service.errorString().toStdString();
        // Both sides start from the same fake time, so service and client judge a token's age
        // alike. The time is handed over while the run is being built, so a test that wants a
        // later run to see a later time advances the clock before constructing it.
        service.state<fake::ServiceClock>().set(clock.nowUtc());
        // The settings pass through the text of an env file and the client's own parser instead of
        // being set one by one, and carry the ports this run was given.
        env.loadFromString(QString::fromUtf8(fake::envFileText(service.httpPort(), service.wsPort())));
        AuthService::Dependencies deps;
        deps.client = &client;
        deps.secrets = &secrets;
        deps.http = &http;
        deps.clock = &clock;
        deps.env = &env;
        auth = std::make_unique<AuthService>(deps);
        // Awaited here so that a test body starts with the auth service ready. The second run of
        // the restart test relies on it: it asks for a token without signing in first.
        await(auth->initialize());
    }

    // A plain request beside the auth service, for routes the tests check by status and body. The
    // path is resolved against this run's address, so callers pass paths and not whole URLs. The
    // token may be an ID token from a sign-in or, as the seeded-world tests do, a bare user id,
    // which the service takes as that user.
    AuthHttpReply send(const QByteArray& method, const QString& path, const QByteArray& body = {},
                       const QString& token = {}) {
        AuthHttpRequest request{method, service.url(path), {{"Content-Type", "application/json"}}, body};
        // Without a token no Authorization header is sent at all, which is how the folders test
        // gets its 401 and how the mailbox pages are read by someone not signed in.
        if (!token.isEmpty()) {
            request.headers.append({"Authorization", "Bearer " + token.toLatin1()});
        }
        return await(http.send(request));
    }

    // The order of the members matters: they are built from top to bottom and destroyed from
    // bottom to top. `secrets` must stand before `client`, which is constructed with it, and
    // `auth` stays last so that it goes first, while the client, storage, HTTP and env it points
    // to still exist. The clock belongs to the test and must outlive the run.
    fake::FakeService service;
    fake::StateStore::Opened opened{};
    dotenv::DotEnv env;
    secure_storage::testing::FileSecureStorage secrets;
    cognito::UserPoolClient client;
    NetworkAuthHttp http;
    std::unique_ptr<AuthService> auth;
};

// Two runs share three things: the state folder, the secrets file and the clock. What the second
// run knows must have come through one of them, since the inner block destroys the first service
// and client before the second pair is made.
TEST(LocalWorldTest, TheMailboxCodeConfirmsASignUpAndTheAccountOutlivesARestart) {
    QTemporaryDir dir;
    async::FakeClock clock;
    const QString stateDir = dir.filePath(u"state"_s);
    const QString secrets = dir.filePath(u"secrets.json"_s);
    const QString email = u"new@example.com"_s;
    {
        ServiceRun run(stateDir, secrets, clock);
        // A fresh folder must report `empty`; otherwise the `loaded` seen in the second run would
        // not prove that the first one wrote anything.
        EXPECT_EQ(run.opened, fake::StateStore::Opened::empty);
        AuthRepository repository(*run.auth);
        await(repository.signUp(email, u"password1"_s, u"newbie"_s));
        // What the page shows is text, never markup, and the newest mail comes first.
        fake::sendMail(run.service, u"<b>x</b>@example.com"_s, u"Your verification code"_s, u"<i>"_s);
        const AuthHttpReply page = run.send("GET", u"/mailbox"_s);
        ASSERT_EQ(page.status, 200);
        const QString html = QString::fromUtf8(page.body);
        EXPECT_TRUE(html.contains(u"&lt;b&gt;x&lt;/b&gt;@example.com"_s)) << html.toStdString();
        EXPECT_FALSE(html.contains(u"<b>x"_s));
        // The marked-up mail was sent after the sign-up mail, so it has to stand higher on the
        // page. If the sign-up mail were missing, its index would be -1 and the comparison would
        // fail as well.
        EXPECT_LT(html.indexOf(u"&lt;b&gt;"_s), html.indexOf(email));
        // The pattern ties the code to its row: the cell with the address, one cell of any text,
        // then the code cell with exactly six digits. The other mail cannot match, as its address
        // differs and its body holds no digits. The digits are capture 1, used for the
        // confirmation below.
        const QRegularExpressionMatch code =
            QRegularExpression(u"<td>new@example.com</td><td>[^<]*</td><td class=\"code\">([0-9]{6})</td>"_s)
                .match(html);
        ASSERT_TRUE(code.hasMatch()) << html.toStdString();

        await(repository.confirmSignUp(email, code.captured(1)));
        ASSERT_TRUE(await(repository.signIn(email, u"password1"_s)).isSignedIn);
        const QString token = await(run.auth->getIdToken());
        const QJsonObject message{{"chat_id"_L1, u"chat_1"_s},
                                  {"temp_message_id"_L1, u"tmp_1"_s},
                                  {"content"_L1, u"Hello from the first run"_s}};
        // 201 says the message was created. The same body is posted again after the restart and
        // must then get 200.
        EXPECT_EQ(run.send("POST", u"/messages/messages"_s, QJsonDocument(message).toJson(), token).status,
                  201);
        const QJsonObject chat{{"title"_L1, u"My own table"_s}};
        EXPECT_EQ(run.send("POST", u"/chat/chats"_s, QJsonDocument(chat).toJson(), token).status, 201);
    }  // the service writes its state as it goes

    // 2 * 3600 * 1000 is 7,200,000 ms, two hours. It has to happen before the second run is built,
    // because the constructor passes the clock's time on to the service.
    clock.advance(2 * 3600 * 1000);  // the first run's tokens have run out
    ServiceRun run(stateDir, secrets, clock);
    EXPECT_EQ(run.opened, fake::StateStore::Opened::loaded);
    // The client's saved session refreshes against the new run: the refresh token was kept.
    const QString token = await(run.auth->getIdToken());
    EXPECT_FALSE(token.isEmpty());
    const AuthHttpReply chats = run.send("GET", u"/chat/chats"_s, {}, token);
    ASSERT_EQ(chats.status, 200);
    const QJsonArray rows = QJsonDocument::fromJson(chats.body).object().value("chats"_L1).toArray();
    // One row, although two chat ids were used: `chat_1` received a message but was never created
    // through the chats route, so the list holds just the titled chat.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toObject().value("title"_L1), u"My own table"_s);
    const AuthHttpReply messages = run.send("GET", u"/chat/chats/chat_1/messages"_s, {}, token);
    ASSERT_EQ(messages.status, 200);
    const QJsonArray list = QJsonDocument::fromJson(messages.body).object().value("messages"_L1).toArray();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].toObject().value("content"_L1), u"Hello from the first run"_s);
    // A repeated send of the same message is still known as the message it made.
    const QJsonObject again{{"chat_id"_L1, u"chat_1"_s},
                            {"temp_message_id"_L1, u"tmp_1"_s},
                            {"content"_L1, u"Hello from the first run"_s}};
    // The chat id and the temporary id are those of the first run. 200 instead of 201 shows that
    // the pairing of temporary id and message was written to the state folder too, so a client
    // retrying across a restart does not double its message.
    EXPECT_EQ(run.send("POST", u"/messages/messages"_s, QJsonDocument(again).toJson(), token).status, 200);
    AuthRepository repository(*run.auth);
    // Signing out first makes the next sign-in depend on the account and password the service
    // kept, and not on the session the client had saved.
    await(repository.signOut());
    EXPECT_TRUE(await(repository.signIn(email, u"password1"_s)).isSignedIn);
}

TEST(LocalWorldTest, TheVerificationLinkOfTheMailboxConfirmsASignUp) {
    QTemporaryDir dir;
    async::FakeClock clock;
    ServiceRun run(dir.filePath(u"state"_s), dir.filePath(u"secrets.json"_s), clock);
    // The plus sign is deliberate: in a query string a bare `+` can be read as a space, so the
    // link works only if the address is encoded when it is written and decoded when it is read.
    const QString email = u"link+reader@example.com"_s;
    AuthRepository repository(*run.auth);
    await(repository.signUp(email, u"password1"_s, u"linker"_s));
    const QString html = QString::fromUtf8(run.send("GET", u"/mailbox"_s).body);
    // The first link on the page is enough, because this run has sent a single mail.
    const QRegularExpressionMatch link = QRegularExpression(u"<a href=\"([^\"]+)\">"_s).match(html);
    ASSERT_TRUE(link.hasMatch()) << html.toStdString();
    // Inside an href the ampersand is written as `&amp;`. A browser undoes that before following
    // the link; here it is done by hand, or the second parameter would arrive under the name
    // `amp;code`.
    const QString path = link.captured(1).replace(u"&amp;"_s, u"&"_s);
    // An address that never signed up, with a code that was never sent, must be refused, so the
    // 200 that follows means the link was really checked.
    EXPECT_EQ(run.send("GET", u"/mailbox/verify?email=x%40example.com&code=1"_s).status, 400);
    EXPECT_EQ(run.send("GET", path).status, 200);
    // The app's verification page keeps signing in; now that works.
    EXPECT_TRUE(await(repository.signIn(email, u"password1"_s)).isSignedIn);
    EXPECT_EQ(run.send("GET", path).status, 200);  // a second visit says it is done
}

// The World guidelines dialog builds its links from SITE_URL; the stand-in's site answers both, marked
// with the asked language, and nothing else under /site.
TEST(LocalWorldTest, TheGuidelinesPagesTheWorldLinksToAreServed) {
    QTemporaryDir dir;
    async::FakeClock clock;
    ServiceRun run(dir.filePath(u"state"_s), dir.filePath(u"secrets.json"_s), clock);
    // The address comes from the env text this run generated, so it carries this run's port. The
    // ASSERT stops the test here because each URL below is built on it.
    const QUrl site(run.env.get(u"SITE_URL"_s, QString()));
    ASSERT_TRUE(site.isValid() && !site.isEmpty());
    // Each case gives the page and language asked for, then the title and `lang` attribute
    // expected. `iw` is the older code for Hebrew and must come back as `he`; `<x>` is no language
    // and must fall back to `en` without reaching the markup. The title is the English one in all
    // three, so the language shows in the attribute.
    const struct {
        const char* path;
        const char* language;
        QString title;
        QString lang;
    } cases[] = {{"/guidelines", "de", u"Community Guidelines"_s, u"de"_s},
                 {"/child-safety", "iw", u"Child Safety Standards"_s, u"he"_s},
                 {"/guidelines", "<x>", u"Community Guidelines"_s, u"en"_s}};
    for (const auto& c : cases) {
        const QUrl url = WorldGuidelinesDialog::pageUrl(site, QString::fromLatin1(c.path),
                                                        QString::fromLatin1(c.language));
        // Sent through the HTTP client directly, since `pageUrl` already gives a whole address and
        // the `send` helper would resolve it against the service again.
        const AuthHttpReply page = await(run.http.send({"GET", url, {}, {}}));
        ASSERT_EQ(page.status, 200) << url.toString().toStdString();
        const QString html = QString::fromUtf8(page.body);
        EXPECT_TRUE(html.contains(u"<title>"_s + c.title + u"</title>"_s)) << c.path;
        EXPECT_TRUE(html.contains(u"<html lang=\""_s + c.lang + u"\">"_s)) << c.language;
    }
    EXPECT_EQ(run.send("GET", u"/site/terms-of-nothing"_s).status, 404);
}

TEST(LocalWorldTest, TheDemoAccountSignsInWithItsProfile) {
    QTemporaryDir dir;
    async::FakeClock clock;
    ServiceRun run(dir.filePath(u"state"_s), dir.filePath(u"secrets.json"_s), clock);
    const fake::DemoAccount demo = fake::seedDemoAccount(run.service);
    // Checks the generated password's length on its own, so that one too short is reported here
    // and not as a failed sign-in.
    EXPECT_GE(demo.password.size(), 8);
    AuthRepository repository(*run.auth);
    ASSERT_TRUE(await(repository.signIn(demo.email, demo.password)).isSignedIn);
    // The attributes arrive as a list; a map lets the checks below look them up by key, and a
    // missing one reads as an empty string, which matches none of the expected values.
    QMap<QString, QString> attributes;
    for (const cognito::UserAttribute& attribute : await(run.auth->getUserAttributes())) {
        attributes.insert(attribute.key, attribute.value);
    }
    EXPECT_EQ(attributes.value(u"preferred_username"_s), QString::fromLatin1(fake::kDemoUsername));
    EXPECT_EQ(attributes.value(u"name"_s), QString::fromLatin1(fake::kDemoDisplayName));
    // The picture is an address of this run of the service, and it answers with the picture.
    const QString picture = attributes.value(u"picture"_s);
    ASSERT_TRUE(picture.startsWith(run.service.url().toString())) << picture.toStdString();
    // The address part is dropped because `send` puts it back; the check above has made sure it
    // was this run's.
    const AuthHttpReply file = run.send("GET", QUrl(picture).path());
    EXPECT_EQ(file.status, 200);
    // The first four bytes of the PNG signature. The hex escape ends at `P`, which is not a hex
    // digit, so the literal really is the byte 0x89 followed by the letters.
    EXPECT_TRUE(file.body.startsWith("\x89PNG"));
    // `%2F` is an encoded slash, so the decoded name would climb out of the seed folder to a file
    // beside it. The route must answer 404 and not follow it.
    EXPECT_EQ(run.send("GET", u"/files/seed/..%2Fstate.json"_s).status, 404);
    // An account that has been used: its first-run choices are made.
    const AuthHttpReply preferences =
        run.send("GET", u"/profile/profile/preferences"_s, {}, await(run.auth->getIdToken()));
    ASSERT_EQ(preferences.status, 200);
    EXPECT_EQ(QJsonDocument::fromJson(preferences.body).object().value("ai_features"_L1), true);
    EXPECT_EQ(QJsonDocument::fromJson(preferences.body).object().value("content_filter"_L1), true);
}

// The world's second account is made with it and lasts with it, and its first sign-in is still to
// come: signed in, it has a name and has agreed to the terms, but neither first-run question has an
// answer, so the client asks both; the tour counts as taken so that nothing comes between them.
TEST(LocalWorldTest, TheNewcomerSignsInWithItsFirstRunQuestionsUnanswered) {
    QTemporaryDir dir;
    async::FakeClock clock;
    const QString stateDir = dir.filePath(u"state"_s);
    const QString secrets = dir.filePath(u"secrets.json"_s);
    QString password;
    {
        ServiceRun run(stateDir, secrets, clock);
        fake::seedWorld(run.service);
        // Copied out of the service's state into a variable of the outer scope, because the
        // account object goes away with the first run.
        password = run.service.state<fake::NewcomerAccount>().password;
    }
    ServiceRun run(stateDir, secrets, clock);
    ASSERT_EQ(run.opened, fake::StateStore::Opened::loaded);
    // Seeding again on a loaded state must hand back the kept account and not make another: the
    // password has to equal the one saved from the first run.
    const fake::NewcomerAccount& newcomer = fake::seedNewcomerAccount(run.service);
    EXPECT_EQ(newcomer.password, password);
    EXPECT_GE(newcomer.password.size(), 8);
    EXPECT_NE(newcomer.userId, run.service.state<fake::DemoAccount>().userId);
    // scripts/run prints it under the demo account.
    const QString welcome = fake::welcomeText(run.service);
    EXPECT_TRUE(welcome.contains(u"newcomer account: %1   password: %2"_s.arg(newcomer.email, password)))
        << welcome.toStdString();
    EXPECT_LT(welcome.indexOf(u"demo account:"_s), welcome.indexOf(u"newcomer account:"_s));

    AuthRepository repository(*run.auth);
    ASSERT_TRUE(await(repository.signIn(newcomer.email, newcomer.password)).isSignedIn);
    const QString token = await(run.auth->getIdToken());
    const AuthHttpReply terms = run.send("GET", u"/profile/profile/terms"_s, {}, token);
    ASSERT_EQ(terms.status, 200);
    EXPECT_EQ(QJsonDocument::fromJson(terms.body).object().value("required"_L1), false);
    QMap<QString, QString> attributes;
    for (const cognito::UserAttribute& attribute : await(run.auth->getUserAttributes())) {
        attributes.insert(attribute.key, attribute.value);
    }
    EXPECT_EQ(attributes.value(u"preferred_username"_s), QString::fromLatin1(fake::kNewcomerUsername));
    EXPECT_EQ(attributes.value(u"name"_s), QString::fromLatin1(fake::kNewcomerDisplayName));
    const AuthHttpReply preferences = run.send("GET", u"/profile/profile/preferences"_s, {}, token);
    ASSERT_EQ(preferences.status, 200);
    const QJsonObject document = QJsonDocument::fromJson(preferences.body).object();
    EXPECT_TRUE(document.contains("ai_features"_L1));
    // A key that is absent gives an undefined value, which is not null. Together the two checks
    // demand that the answer names the question and leaves it null, which is different from
    // `false`, a choice the user has made. The same holds for the content filter below.
    EXPECT_TRUE(document.value("ai_features"_L1).isNull());
    EXPECT_TRUE(document.contains("content_filter"_L1));
    EXPECT_TRUE(document.value("content_filter"_L1).isNull());
    EXPECT_GT(document.value("tour_completed_at"_L1).toDouble(), 0);
}

// The crowded account: every generated chat, channel and thread is the demo user's and reads as a
// chat; the new folders are appended to the seeded ones, ten chats each.
TEST(LocalWorldTest, ACrowdedAccountListsEveryChatAndItsFolders) {
    QTemporaryDir dir;
    async::FakeClock clock;
    ServiceRun run(dir.filePath(u"state"_s), dir.filePath(u"secrets.json"_s), clock);
    fake::seedWorld(run.service);
    const fake::DemoAccount& demo = run.service.state<fake::DemoAccount>();
    // Reads the list afresh at each call, so the same lambda serves before and after the crowd is
    // added. The status check is an EXPECT because a lambda that returns a value cannot use
    // ASSERT. The folders lambda below works the same way.
    const auto listed = [&] {
        const AuthHttpReply reply = run.send("GET", u"/chat/chats"_s, {}, demo.userId);
        EXPECT_EQ(reply.status, 200);
        return QJsonDocument::fromJson(reply.body).object().value("chats"_L1).toArray();
    };
    const auto folders = [&] {
        const AuthHttpReply reply = run.send("GET", u"/profile/profile/chat-folders"_s, {}, demo.userId);
        EXPECT_EQ(reply.status, 200);
        return QJsonDocument::fromJson(reply.body).object().value("folders"_L1).toArray();
    };
    // Both baselines are taken before the crowd is made; the checks after it are differences from
    // them, so they hold however many chats and folders the seed has.
    const qsizetype before = listed().size();
    const QJsonArray seededFolders = folders();
    fake::seedCrowd(run.service, demo.userId, 100);
    const QJsonArray rows = listed();
    // 100 chats, two channels on each of four, a thread on each of two.
    EXPECT_EQ(rows.size(), before + 110);
    int channels = 0;
    int threads = 0;
    for (const QJsonValue& row : rows) {
        ChatModel chat;
        ASSERT_NO_THROW(chat = ChatModel::fromJson(row.toObject()));
        // The id prefix keeps the seed's own channels and threads out of the counts, so these must
        // be exactly the 8 and 2 that the crowd adds.
        channels += chat.channel && chat.id.startsWith(u"chat_crowd_"_s) ? 1 : 0;
        threads += chat.startedFrom && chat.id.startsWith(u"chat_crowd_"_s) ? 1 : 0;
    }
    EXPECT_EQ(channels, 8);
    EXPECT_EQ(threads, 2);
    const QJsonArray after = folders();
    ASSERT_EQ(after.size(), seededFolders.size() + 2);
    // The first folder unchanged and two more at the end show that the crowd appends and does not
    // replace the set.
    EXPECT_EQ(after.first(), seededFolders.first());
    EXPECT_EQ(after.last().toObject().value("chat_ids"_L1).toArray().size(), 10);
}

TEST(LocalWorldTest, EverySeededRecordIsReadByTheClientModels) {
    QTemporaryDir dir;
    async::FakeClock clock;
    ServiceRun run(dir.filePath(u"state"_s), dir.filePath(u"secrets.json"_s), clock);
    fake::seedWorld(run.service);
    const fake::DemoAccount& demo = run.service.state<fake::DemoAccount>();
    // The fixtures are read a second time, straight from the seed folder, with the same user id
    // and the service's current second. They are the expected side of the comparisons below; the
    // routes' answers are the other side.
    const fake::SeedFixtures seed = fake::readSeed(fake::seedDirectory(), demo.userId,
                                                   run.service.state<fake::ServiceClock>().nowSeconds());
    ASSERT_TRUE(seed.error.isEmpty()) << seed.error.toStdString();
    const QString files = run.service.url(u"/files/seed/"_s).toString();

    // The demo user's chats as the chats route answers them, each read by the chat model.
    const AuthHttpReply listed = run.send("GET", u"/chat/chats"_s, {}, demo.userId);
    ASSERT_EQ(listed.status, 200);
    const QJsonArray rows = QJsonDocument::fromJson(listed.body).object().value("chats"_L1).toArray();
    // The demo user's own chats: the seed also holds chats the demo is only invited to or asks to join.
    qsizetype demoChats = 0;
    // Counts each chat at most once: the inner loop stops at the first participant entry that is
    // the demo user.
    for (const QJsonValue& seeded : seed.chats) {
        for (const QJsonValue& member : seeded.toObject().value("participants"_L1).toArray()) {
            if (member.toObject().value("user_id"_L1).toString() == demo.userId) {
                ++demoChats;
                break;
            }
        }
    }
    EXPECT_EQ(rows.size(), demoChats);
    std::set<QString> chatIds;
    std::map<QString, std::set<QString>> charactersOfChat;
    std::set<QString> directChats;
    // Each flag turns true once any row has that feature and stays so. They are checked together
    // after the loop, so that a seed without, say, a thread fails the test instead of leaving that
    // part of the model untried.
    bool direct = false, listsChannels = false, isChannel = false, isThread = false;
    for (const QJsonValue& row : rows) {
        // Names the chat in any failure inside this pass of the loop, where the checks alone would
        // not say which row broke.
        SCOPED_TRACE(row.toObject().value("chat_id"_L1).toString().toStdString());
        ChatModel chat;
        ASSERT_NO_THROW(chat = ChatModel::fromJson(row.toObject()));
        chatIds.insert(chat.id);
        if (chat.kind == ChatKind::direct) {
            directChats.insert(chat.id);
        }
        direct = direct || chat.kind == ChatKind::direct;
        listsChannels = listsChannels || !chat.channels.isEmpty();
        isChannel = isChannel || chat.channel.has_value();
        isThread = isThread || chat.startedFrom.has_value();
        if (chat.thumbnail) {
            EXPECT_TRUE(chat.thumbnail->startsWith(files)) << chat.thumbnail->toStdString();
        }
        const AuthHttpReply characters =
            run.send("GET", u"/chat/chats/%1/characters"_s.arg(chat.id), {}, demo.userId);
        ASSERT_EQ(characters.status, 200);
        const QJsonDocument characterList = QJsonDocument::fromJson(characters.body);
        // The list is accepted either as a bare array or as an object with the array under
        // `characters`.
        const QJsonArray characterRows = characterList.isArray()
                                             ? characterList.array()
                                             : characterList.object().value("characters"_L1).toArray();
        // A chat with no entry in the fixtures gives an empty array, so the route must then list
        // no characters for it.
        EXPECT_EQ(characterRows.size(), seed.chatCharacters.value(chat.id).toArray().size());
        for (const QJsonValue& character : characterRows) {
            // The ids are gathered by chat here because the messages pass below checks each
            // speaker against them.
            EXPECT_NO_THROW(charactersOfChat[chat.id].insert(
                ChatCharacterModel::fromJson(character.toObject()).characterId));
        }
    }
    EXPECT_TRUE(direct && listsChannels && isChannel && isThread);
    bool demoOwnsACharacter = false;
    for (const QJsonValue& row : seed.characters) {
        demoOwnsACharacter = demoOwnsACharacter || row.toObject().value("owner_id"_L1) == demo.userId;
    }
    EXPECT_TRUE(demoOwnsACharacter);

    // Every chat's messages through the messages route, each read by the message model.
    std::set<MessageType> types;
    // Most of these count messages, at most one per message for each kind; `pictures` and `voices`
    // count attachments, so one message can add several.
    int dice = 0, games = 0, flips = 0, events = 0, pictures = 0, voices = 0, mentions = 0, replies = 0,
        edits = 0, deletions = 0, reactions = 0, ai = 0;
    // Starts at the present and is lowered by each earlier message, so it ends as the time of the
    // oldest one.
    QDateTime oldest = QDateTime::currentDateTimeUtc();
    for (auto chat = seed.messages.constBegin(); chat != seed.messages.constEnd(); ++chat) {
        SCOPED_TRACE(chat.key().toStdString());
        // Messages seeded for a chat that the demo user does not get in its list would never be
        // seen, so each key must be one of the listed ids.
        EXPECT_TRUE(chatIds.count(chat.key()));
        const AuthHttpReply reply =
            run.send("GET", u"/chat/chats/%1/messages"_s.arg(chat.key()), {}, demo.userId);
        ASSERT_EQ(reply.status, 200);
        const QJsonArray list = QJsonDocument::fromJson(reply.body).object().value("messages"_L1).toArray();
        // No limit is passed, so the route has to answer with as many messages as the fixtures
        // hold for the chat.
        EXPECT_EQ(list.size(), chat.value().toArray().size());
        for (const QJsonValue& value : list) {
            MessageModel m;
            ASSERT_NO_THROW(m = MessageModel::fromJson(value.toObject()))
                << value.toObject().value("message_id"_L1).toString().toStdString();
            EXPECT_EQ(m.chatId, chat.key());
            types.insert(m.messageType);
            oldest = std::min(oldest, m.createdAt.toUTC());
            dice += m.diceRoll ? 1 : 0;
            games += m.game ? 1 : 0;
            flips += m.coinFlip ? 1 : 0;
            events += m.chatEvent ? 1 : 0;
            mentions += m.mentions.isEmpty() ? 0 : 1;
            replies += m.replyToMessageId ? 1 : 0;
            edits += m.edited ? 1 : 0;
            deletions += m.deleted ? 1 : 0;
            reactions += m.reactions.isEmpty() ? 0 : 1;
            ai += m.userId == "ai"_L1 ? 1 : 0;
            // Whoever speaks as a character in a group speaks as one of the chat's: its settings list
            // it. In a direct chat one speaks as any character of one's own.
            if (m.characterId && !directChats.count(chat.key())) {
                EXPECT_TRUE(charactersOfChat[chat.key()].count(*m.characterId))
                    << m.messageId.toStdString() << " speaks as " << m.characterId->toStdString();
            }
            for (const Attachment& a : m.attachments) {
                EXPECT_TRUE(a.url.startsWith(files)) << a.url.toStdString();
                pictures += a.type == AttachmentType::image ? 1 : 0;
                voices += a.type == AttachmentType::audio ? 1 : 0;
                // Each attachment is fetched as well, so a record naming a file that the seed
                // folder lacks fails here with its address.
                EXPECT_EQ(run.send("GET", QUrl(a.url).path()).status, 200) << a.url.toStdString();
            }
        }
    }
    EXPECT_EQ(types.size(), 4u);  // in character, out of character, narrator, system
    // `daysTo` counts changes of date, not spans of 24 hours: more than 2 means the oldest message
    // lies at least three dates back.
    EXPECT_GT(oldest.daysTo(QDateTime::currentDateTimeUtc()), 2);
    // Each kind has to occur at least once, or the model's reading of it would have gone untested
    // above.
    for (const int count :
         {dice, games, flips, events, pictures, voices, mentions, replies, edits, deletions, reactions, ai}) {
        EXPECT_GT(count, 0);
    }
    const AuthHttpReply receipts =
        run.send("GET", u"/chat/chats/chat_lantern/read-receipts"_s, {}, demo.userId);
    EXPECT_TRUE(QJsonDocument::fromJson(receipts.body)
                    .object()
                    .value("readReceipts"_L1)
                    .toObject()
                    .contains(demo.userId));
    EXPECT_FALSE(run.service.state<fake::RolesState>().chats.empty());
}

// The chat settings' member sections of the demo's own chat have something to show: a pending
// invitation the demo sent and a member blocked from it (named as the chat knew them).
TEST(LocalWorldTest, TheDemosOwnChatHasAPendingInvitationAndABlockedMember) {
    QTemporaryDir dir;
    async::FakeClock clock;
    ServiceRun run(dir.filePath(u"state"_s), dir.filePath(u"secrets.json"_s), clock);
    fake::seedWorld(run.service);
    const QString demo = run.service.state<fake::DemoAccount>().userId;
    const AuthHttpReply chat = run.send("GET", u"/chat/chats/chat_meridian"_s, {}, demo);
    ASSERT_EQ(chat.status, 200);
    const QJsonObject answer = QJsonDocument::fromJson(chat.body).object();
    // The whole array is compared, so a second blocked user would fail the check just as a missing
    // one would.
    EXPECT_EQ(answer.value("blocked_users"_L1).toArray(), QJsonArray{u"user_sela"_s});
    // `at(0)` on an empty array gives an undefined value, so a missing detail fails the comparison
    // instead of crashing.
    EXPECT_EQ(answer.value("blocked_user_details"_L1).toArray().at(0).toObject().value("username"_L1),
              u"sela"_s);
    const AuthHttpReply invited = run.send("GET", u"/chat/chats/chat_meridian/invitations"_s, {}, demo);
    ASSERT_EQ(invited.status, 200);
    const QJsonArray rows = QJsonDocument::fromJson(invited.body).object().value("invitations"_L1).toArray();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).toObject().value("invited_user_id"_L1), u"user_oren"_s);
    EXPECT_EQ(rows.at(0).toObject().value("inviter_user_id"_L1), demo);
}

// The seed names a chat's settings beside its title; the client reads them under "settings", in the
// chat's own answer, the chat list and the answer to a change alike, with the chat's message count.
TEST(LocalWorldTest, TheSeededChatSettingsAndMessageCountReachTheClientBeforeAndAfterAChange) {
    QTemporaryDir dir;
    async::FakeClock clock;
    ServiceRun run(dir.filePath(u"state"_s), dir.filePath(u"secrets.json"_s), clock);
    fake::seedWorld(run.service);
    const QString demo = run.service.state<fake::DemoAccount>().userId;
    // Reads a single chat from a reply; the GET and PUT answers below both go through it, which
    // holds them to the same shape.
    const auto chatOf = [](const AuthHttpReply& reply) {
        EXPECT_EQ(reply.status, 200);
        return ChatModel::fromJson(QJsonDocument::fromJson(reply.body).object());
    };

    const ChatModel lantern = chatOf(run.send("GET", u"/chat/chats/chat_lantern"_s, {}, demo));
    EXPECT_TRUE(lantern.allowAiCharacters);
    EXPECT_TRUE(lantern.discoverable);
    EXPECT_EQ(lantern.tagline.value_or(QString()), u"Pull up a chair by the fire."_s);
    EXPECT_EQ(lantern.maxParticipants, 10);
    EXPECT_GT(lantern.messageCount, 10) << "the chat profile and the list rows count its messages";

    const ChatModel meridian = chatOf(run.send("GET", u"/chat/chats/chat_meridian"_s, {}, demo));
    EXPECT_FALSE(meridian.isPublic);
    EXPECT_EQ(meridian.backgroundImages.size(), 2);
    // The index counts from 0, so 1 picks the second of the two images.
    EXPECT_EQ(meridian.selectedBackgroundIndex, 1);
    EXPECT_DOUBLE_EQ(meridian.backgroundOpacity, 0.8);

    // A saved setting wins over the seeded one; the others and the seats stay.
    const ChatModel changed = chatOf(run.send(
        "PUT", u"/chat/chats/chat_meridian"_s,
        QJsonDocument(QJsonObject{{"settings"_L1, QJsonObject{{"background_opacity"_L1, 0.5}}}}).toJson(),
        demo));
    // The request named the opacity alone. That the chat is still private, with 10 seats and its
    // genre, shows that a change is merged into the seeded settings and does not replace them.
    EXPECT_DOUBLE_EQ(changed.backgroundOpacity, 0.5);
    EXPECT_FALSE(changed.isPublic);
    EXPECT_EQ(changed.maxParticipants, 10);
    EXPECT_EQ(changed.genre.value_or(QString()), u"steampunk"_s);

    // The list must give the saved opacity too, and not the seeded 0.8.
    const AuthHttpReply listed = run.send("GET", u"/chat/chats"_s, {}, demo);
    ASSERT_EQ(listed.status, 200);
    for (const QJsonValue& row : QJsonDocument::fromJson(listed.body).object().value("chats"_L1).toArray()) {
        if (row.toObject().value("chat_id"_L1) == u"chat_meridian"_s) {
            EXPECT_DOUBLE_EQ(ChatModel::fromJson(row.toObject()).backgroundOpacity, 0.5);
        }
    }
}

TEST(LocalWorldTest, TheLongChatPagesBackThroughItsHundredsOfMessages) {
    QTemporaryDir dir;
    async::FakeClock clock;
    ServiceRun run(dir.filePath(u"state"_s), dir.filePath(u"secrets.json"_s), clock);
    fake::seedWorld(run.service);
    const QString demo = run.service.state<fake::DemoAccount>().userId;
    // The extra query begins with `&` because the limit is already the first parameter; an empty
    // one asks for the newest page.
    const auto page = [&](const QString& query) {
        const AuthHttpReply reply =
            run.send("GET", u"/chat/chats/chat_longroad/messages?limit=100"_s + query, {}, demo);
        EXPECT_EQ(reply.status, 200);
        return QJsonDocument::fromJson(reply.body).object().value("messages"_L1).toArray();
    };
    // Newest page first, then older pages by `before` (epoch seconds of the oldest seen) to the start.
    QJsonArray newest = page({});
    ASSERT_EQ(newest.size(), 100);
    int seen = int(newest.size());
    int pictures = 0, lines = 0, longTexts = 0;
    QJsonArray current = newest;
    // A page with fewer than 100 messages is the last. With 520 messages the pages would be five
    // of 100 and one of 20; with exactly 500 a sixth, empty page ends the loop.
    while (current.size() == 100) {
        // Within a page the oldest message comes first. Its time must be read before `current` is
        // replaced on the next line.
        const qint64 oldest = current.first().toObject().value("created_at"_L1).toInteger();
        current = page(u"&before=%1"_s.arg(oldest));
        for (const QJsonValue& value : current) {
            const QJsonObject m = value.toObject();
            // Strictly earlier: `before` leaves out the given second itself, so no message is
            // counted twice in `seen`.
            EXPECT_LT(m.value("created_at"_L1).toInteger(), oldest);
            pictures += m.value("attachments"_L1).toArray().isEmpty() ? 0 : 1;
            lines += m.value("message_type"_L1) == "system"_L1 ? 1 : 0;
            longTexts += m.value("content"_L1).toString().size() > 300 ? 1 : 0;
        }
        seen += int(current.size());
    }
    EXPECT_GE(seen, 500);
    EXPECT_GT(pictures, 10);
    EXPECT_GT(lines, 10);
    EXPECT_GT(longTexts, 10);
}

TEST(LocalWorldTest, TheSeededFoldersAndPinsNameSeededChats) {
    QTemporaryDir dir;
    async::FakeClock clock;
    ServiceRun run(dir.filePath(u"state"_s), dir.filePath(u"secrets.json"_s), clock);
    fake::seedWorld(run.service);
    const fake::DemoAccount& demo = run.service.state<fake::DemoAccount>();
    const fake::SeedFixtures seed = fake::readSeed(fake::seedDirectory(), demo.userId,
                                                   run.service.state<fake::ServiceClock>().nowSeconds());
    std::set<QString> chatIds;
    for (const QJsonValue& row : seed.chats) {
        chatIds.insert(row.toObject().value("chat_id"_L1).toString());
    }
    const AuthHttpReply folders = run.send("GET", u"/profile/profile/chat-folders"_s, {}, demo.userId);
    ASSERT_EQ(folders.status, 200);
    const ChatFolderSet set = ChatFolderSet::fromJson(QJsonDocument::fromJson(folders.body).object());
    ASSERT_FALSE(set.isEmpty());
    // A version of at least 1 marks the seeded set as one already saved; the restart test below
    // shows a first save going from 0 to 1.
    EXPECT_GE(set.updatedAt, 1);
    for (const QString& id : set.filed()) {
        EXPECT_TRUE(chatIds.count(id)) << id.toStdString();
    }
    // Without this check an empty set of pins would let the loop below pass without comparing
    // anything.
    ASSERT_FALSE(seed.pins.isEmpty());
    for (auto it = seed.pins.constBegin(); it != seed.pins.constEnd(); ++it) {
        EXPECT_TRUE(chatIds.count(it.key())) << it.key().toStdString();
        // The pin must also have reached the running service's state, not just name a chat that
        // exists in the fixtures.
        EXPECT_TRUE(run.service.state<fake::ChatPlacesState>().pinnedAtMs.count(it.key()));
    }
}

// Folder sets are each account's own: the demo's seeded chat folders are not the newcomer's, a save
// by one account leaves the other's set and version alone, and both last through a restart apart.
TEST(LocalWorldTest, EachAccountKeepsItsOwnFoldersThroughARestart) {
    QTemporaryDir dir;
    async::FakeClock clock;
    const QString stateDir = dir.filePath(u"state"_s);
    const QString secrets = dir.filePath(u"secrets.json"_s);
    // The run is a parameter and not a capture, because the same lambda reads from the run before
    // the restart and from the one after it.
    const auto get = [](ServiceRun& run, const QString& path, const QString& user) {
        const AuthHttpReply reply = run.send("GET", path, {}, user);
        EXPECT_EQ(reply.status, 200) << path.toStdString();
        return ChatFolderSet::fromJson(QJsonDocument::fromJson(reply.body).object());
    };
    const QString chatFolders = u"/profile/profile/chat-folders"_s;
    const QString characterFolders = u"/profile/profile/character-folders"_s;
    QString demo;
    QString newcomer;
    ChatFolderSet seeded;
    {
        ServiceRun run(stateDir, secrets, clock);
        fake::seedWorld(run.service);
        demo = run.service.state<fake::DemoAccount>().userId;
        newcomer = run.service.state<fake::NewcomerAccount>().userId;
        ASSERT_FALSE(demo.isEmpty());
        ASSERT_FALSE(newcomer.isEmpty());
        ASSERT_NE(demo, newcomer);
        // Kept as the reference for the demo's set: it is compared once after the newcomer's saves
        // and once after the restart.
        seeded = get(run, chatFolders, demo);
        ASSERT_FALSE(seeded.isEmpty());
        EXPECT_TRUE(get(run, chatFolders, newcomer).isEmpty()) << "the demo's folders reached the newcomer";

        // `based_on` is the version the change was made from: 0 for an account that has saved
        // nothing yet. The save makes it version 1, which is what the second run reads back.
        const QJsonObject mine{{"folders"_L1, QJsonArray{QJsonObject{{"id"_L1, u"f-new"_s},
                                                                     {"name"_L1, u"Mine"_s},
                                                                     {"chat_ids"_L1, QJsonArray()}}}},
                               {"based_on"_L1, 0}};
        EXPECT_EQ(run.send("PUT", chatFolders, QJsonDocument(mine).toJson(), newcomer).status, 200);
        QJsonObject heroes = mine;
        // `insert` overwrites the copied folders and leaves `based_on` at 0. That is still right
        // although the chat folders are now at version 1, because the character folders are a
        // separate set with a version of their own.
        heroes.insert("folders"_L1, QJsonArray{QJsonObject{{"id"_L1, u"h"_s},
                                                           {"name"_L1, u"Heroes"_s},
                                                           {"character_ids"_L1, QJsonArray{u"k1"_s}}}});
        EXPECT_EQ(run.send("PUT", characterFolders, QJsonDocument(heroes).toJson(), newcomer).status, 200);
        EXPECT_EQ(get(run, chatFolders, demo), seeded) << "another account's save changed the demo's set";
        EXPECT_TRUE(get(run, characterFolders, demo).isEmpty());
        // With no token there is no account whose set could be given, so the route refuses instead
        // of answering with an empty set.
        EXPECT_EQ(run.send("GET", chatFolders).status, 401);
    }
    ServiceRun run(stateDir, secrets, clock);
    ASSERT_EQ(run.opened, fake::StateStore::Opened::loaded);
    EXPECT_EQ(get(run, chatFolders, demo), seeded);
    const ChatFolderSet theirs = get(run, chatFolders, newcomer);
    ASSERT_EQ(theirs.folders.size(), 1);
    EXPECT_EQ(theirs.folders.at(0).name, u"Mine"_s);
    // Still 1 after the restart: loading the state does not count as a save, and the newcomer's
    // save of character folders did not raise the version of the chat folders.
    EXPECT_EQ(theirs.updatedAt, 1);
    EXPECT_TRUE(get(run, characterFolders, demo).isEmpty());
    EXPECT_EQ(get(run, characterFolders, newcomer).folders.size(), 1);
}

}  // namespace
}  // namespace zt
