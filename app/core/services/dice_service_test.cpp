// The dice service against the stand-in: the endpoints' bodies and readings, the status matrix of
// every operation (statuses with and without the server's "error"), rate limits, lost connections
// and the offline catalogue, the missing base address, id encoding and the spends reported.

#include "core/services/dice_service.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <functional>

#include "core/analytics/analytics.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "features/chat/domain/json_values.h"
#include "libs/async/fake_clock.h"
#include "testing/fake_service/dice_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/world.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Reply;
using fake::Step;
using K = DiceErrorKind;

// Every test gets its own server, clock and client, so balances, themes and logged requests do not
// carry over. The leading :: matters: inside zt, `testing` names the project's own helper
// namespace, which is where await() and spinUntil() come from.
class DiceServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs against
        // a server that did not start.
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
        dice_ = std::make_unique<DiceService>(*http_, base());
        // Flattens each event to "event item value", for example "spend_virtual_currency
        // dice_theme 25", so that tests can compare the whole list including its order.
        Analytics::setSink([this](const QString& event, const QJsonObject& p) {
            events_.append(event + u' ' + p.value("item_name"_L1).toString() + u' ' +
                           QString::number(p.value("value"_L1).toInteger()));
        });
    }
    // The sink is set through a static call and captures `this`. Left in place, it would point at
    // a destroyed fixture once this test is over.
    void TearDown() override { Analytics::setSink({}); }

    QString base() { return stub_.url(fake::base::chat).toString(); }
    // The request log and the scripts use paths that include the chat base, while the service's
    // own paths start below it.
    QString path(const QString& p) { return fake::base::chat + p; }
    fake::DiceState& state() { return stub_.state<fake::DiceState>(); }

    // For calls that should succeed: an exception is not caught here and fails the test.
    template <typename T>
    T run(QCoro::Task<T>&& task) {
        return testing::await(std::move(task));
    }
    // The DiceException a call fails with.
    template <typename T>
    DiceException failure(QCoro::Task<T>&& task) {
        try {
            // DiceException derives from std::exception, so its handler must stay first or the
            // general one would take it.
            testing::await(std::move(task));
        } catch (const DiceException& e) {
            return e;
        } catch (const std::exception& e) {
            // ADD_FAILURE() records the problem and carries on, so a placeholder with an empty
            // message has to be returned for the caller's comparison.
            ADD_FAILURE() << "not a DiceException: " << e.what();
            return DiceException(QString(), K::generic);
        }
        ADD_FAILURE() << "no failure";
        return DiceException(QString(), K::generic);
    }
    // Needs at least one logged request, since back() on an empty list is undefined. Call it right
    // after the operation in question, as any later request replaces the answer.
    const fake::Request& last() { return stub_.log().requests().back(); }
    // The bytes at an address of the stand-in (empty when it answers no 200).
    QByteArray fetch(const QString& url) {
        // Goes around HttpService on purpose of reading raw bytes. The manager is declared before
        // the reply, so the reply is destroyed first.
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
        EXPECT_TRUE(testing::spinUntil([&] { return reply->isFinished(); }));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return status == 200 ? reply->readAll() : QByteArray();
    }

    // Declaration order matters from here to `dice_`: members are destroyed in reverse, so the
    // service goes before the HTTP client it refers to, and the client before the clock and token
    // source it was given.
    fake::FakeService stub_;
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<DiceService> dice_;
    QStringList events_;
};

// Follows one painted theme through its whole life, with two uploads in between. The steps build
// on each other: later ones use the id and state left by earlier ones.
TEST_F(DiceServiceTest, PaintsUploadsEditsAndDeletesThemes) {
    const DiceThemeCatalog first = run(dice_->getThemes());
    EXPECT_EQ(first.builtIn.size(), 10);
    EXPECT_TRUE(first.custom.isEmpty());
    ASSERT_EQ(first.sets.size(), 3);
    EXPECT_EQ(first.sets[0].costCredits, 30);

    // The surrounding blanks must be gone from the request body. The balance of 475 is 500 less
    // the 25 credits spent.
    const DiceThemePurchase painted = run(dice_->createTheme(u"  molten gold  "_s));
    EXPECT_EQ(last().jsonObject(), (QJsonObject{{"prompt"_L1, u"molten gold"_s}}));
    EXPECT_EQ(painted.theme.artStatus, DiceArtStatus::pending);
    EXPECT_EQ(painted.creditsSpent, 25);
    EXPECT_EQ(painted.newBalance, 475);
    // Painting themes are not listed until their artwork is ready.
    EXPECT_TRUE(run(dice_->getThemes()).custom.isEmpty());
    // The first two reads of the single theme still find it pending and the third finds it ready.
    // An extra getTheme() call in this stretch would shift that count.
    EXPECT_EQ(run(dice_->getTheme(painted.theme.id)).artStatus, DiceArtStatus::pending);
    EXPECT_EQ(run(dice_->getTheme(painted.theme.id)).artStatus, DiceArtStatus::pending);
    const DiceThemeSpec ready = run(dice_->getTheme(painted.theme.id));
    EXPECT_EQ(ready.artStatus, DiceArtStatus::ready);
    // Compares whole specs, so the catalogue must list the theme exactly as the single read
    // returned it.
    EXPECT_EQ(run(dice_->getThemes()).custom, QList<DiceThemeSpec>{ready});
    // The artwork is a file of the stand-in itself, which the theme reader takes.
    const QString art = stub_.url(u"/files/dice-art/"_s).toString();
    // Must be fatal, because the following lines dereference the optional.
    ASSERT_TRUE(ready.textureUrl);
    EXPECT_TRUE(ready.textureUrl->startsWith(art)) << ready.textureUrl->toStdString();
    EXPECT_TRUE(QImage::fromData(fetch(*ready.textureUrl)).width() > 0);

    // The escape ends after 89, as P is no hex digit, so the picture is four bytes: 89 50 4E 47.
    // Base64 gives "iVBORw==", padded because one byte is left over after the first three. The
    // blank name must not show up in the body.
    const DiceThemePurchase uploaded = run(dice_->uploadTheme("\x89PNG", u"   "_s));
    EXPECT_EQ(last().jsonObject(), (QJsonObject{{"image_base64"_L1, u"iVBORw=="_s}}));  // no blank name
    EXPECT_EQ(uploaded.theme.origin, DiceArtOrigin::uploaded);
    EXPECT_TRUE(uploaded.theme.isDecal());
    EXPECT_TRUE(uploaded.theme.textureUrl->startsWith(art));
    EXPECT_EQ(fetch(*uploaded.theme.textureUrl), QByteArray("\x89PNG")) << "the picture as uploaded";
    // A name with content is sent trimmed, in contrast to the blank one above.
    run(dice_->uploadTheme("x", u" Mine "_s));
    EXPECT_EQ(last().jsonObject()->value("name"_L1), u"Mine"_s);

    // Sets both a colour and `autoInk` to show which one is sent: "pip" is "auto" and the colour
    // is dropped. The unset glyph stays out of the body.
    DiceThemeUpdate edit;
    edit.name = u"  Gold "_s;
    edit.finish = DiceFinish::metallic;
    edit.pip = 0xFFABCDEF;
    edit.autoInk = true;
    const DiceThemeSpec renamed = run(dice_->updateTheme(ready.id, edit));
    EXPECT_EQ(last().method, u"PATCH"_s);
    EXPECT_EQ(last().jsonObject(),
              (QJsonObject{{"name"_L1, u"Gold"_s}, {"finish"_L1, u"metallic"_s}, {"pip"_L1, u"auto"_s}}));
    EXPECT_EQ(renamed.name, u"Gold"_s);
    // Clears the earlier options, above all `autoInk`, so that the colour itself gets sent this
    // time. The alpha byte FF does not appear in "#abcdef".
    edit = {};
    edit.pip = 0xFFABCDEF;
    run(dice_->updateTheme(ready.id, edit));
    EXPECT_EQ(last().jsonObject(), (QJsonObject{{"pip"_L1, u"#abcdef"_s}}));
    // An edit without options still sends a request, with an empty object as its body.
    run(dice_->updateTheme(ready.id, {}));
    EXPECT_EQ(last().jsonObject(), QJsonObject());

    // Repainting makes the ready theme pending again, which is why the second request straight
    // after it is refused.
    const DiceThemeSpec repainting = run(dice_->regenerateTheme(ready.id));
    EXPECT_EQ(repainting.artStatus, DiceArtStatus::pending);
    const DiceException busy = failure(dice_->regenerateTheme(ready.id));
    EXPECT_EQ(busy.message(), u"These dice are already being painted."_s);

    run(dice_->deleteTheme(ready.id));  // 204
    // Deleting twice is not silent: the second attempt fails as `notFound` with the delete
    // operation's own wording.
    EXPECT_EQ(failure(dice_->deleteTheme(ready.id)),
              DiceException(u"That theme is already gone."_s, K::notFound));
    // Ids travel as one path segment.
    failure(dice_->getTheme(u"custom:a/b"_s));
    // The colon and the slash are both encoded, so the id stays one segment. The call's failure is
    // ignored, as just the logged path matters.
    EXPECT_EQ(last().path, path(u"/dice/themes/custom%3Aa%2Fb"_s));

    // One painting at 25 and two uploads at 10 each. The edits, the repaint and the deletion add
    // no event.
    EXPECT_EQ(events_, (QStringList{u"spend_virtual_currency dice_theme 25"_s,
                                    u"spend_virtual_currency dice_theme 10"_s,
                                    u"spend_virtual_currency dice_theme 10"_s}));
}

TEST_F(DiceServiceTest, BuysSetsAndRestoresStarters) {
    const DiceSetPurchase bought = run(dice_->buySet(u"storm"_s));
    // Fatal, since the next line reads through the optional theme.
    ASSERT_TRUE(bought.theme);
    EXPECT_TRUE(bought.theme->isReadyMadeSet());
    EXPECT_EQ(bought.creditsSpent, 30);
    EXPECT_EQ(bought.newBalance, 470);
    EXPECT_EQ(run(dice_->buySet(u"storm"_s)), DiceSetPurchase{});  // owned already: no error, no theme
    const DiceThemeCatalog catalog = run(dice_->getThemes());
    EXPECT_TRUE(catalog.sets[0].owned);
    EXPECT_EQ(catalog.paintedCount(), 0);  // bought sets do not count
    // The repeated purchase above adds no second event, because an owned set returns before
    // anything is reported.
    EXPECT_EQ(events_, QStringList{u"spend_virtual_currency dice_set 30"_s});

    // Starters can be deleted like painted themes, which takes the list from ten to nine.
    run(dice_->deleteTheme(u"ruby"_s));
    EXPECT_EQ(run(dice_->getThemes()).builtIn.size(), 9);
    const DiceThemeCatalog restored = run(dice_->restoreStarters());
    EXPECT_EQ(restored.builtIn.size(), 10);
    // The restored starter is back at index 2 and not appended at the end.
    EXPECT_EQ(restored.builtIn[2].id, u"ruby"_s);

    // Lowered below the prices so that the next purchases fail for lack of credits.
    state().balance = 3;
    EXPECT_EQ(failure(dice_->buySet(u"reef"_s)),
              DiceException(u"Not enough credits."_s, K::insufficientCredits));
    // With just 3 credits left, an unknown set is still reported as not for sale and not as too
    // expensive.
    EXPECT_EQ(failure(dice_->buySet(u"nope"_s)), DiceException(u"That set is not for sale."_s, K::notFound));
    EXPECT_EQ(failure(dice_->createTheme(u"x"_s)),
              DiceException(u"Not enough credits."_s, K::insufficientCredits));  // the server's text
}

// One row of the status table: the request to script, the call that triggers it, the answer to
// give and the exception expected. `method` and `path` must match what `call` really sends, or the
// scripted answer is not the one it receives.
struct StatusCase {
    // Shown by SCOPED_TRACE when a check fails, so it should be unique among the rows.
    const char* name;
    QString method;
    QString path;
    // Returns Task<void> so that operations with different results fit into one table; op() drops
    // the result.
    std::function<QCoro::Task<void>(DiceService&)> call;
    // A default Reply has a special meaning: the connection is dropped without an answer.
    Reply reply;
    QString message;
    DiceErrorKind kind;
};

// T has to be written out at the call, because a lambda argument gives the compiler nothing to
// deduce it from through std::function.
template <typename T>
std::function<QCoro::Task<void>(DiceService&)> op(std::function<QCoro::Task<T>(DiceService&)> call) {
    // `call` is a capture, kept in the lambda object and not in the coroutine's frame. The table
    // row holds that object while failure() waits, so the capture stays valid for the whole call.
    return [call](DiceService& dice) -> QCoro::Task<void> {
        // A coroutine lambda may outlive nothing here: the test awaits it at once.
        co_await call(dice);
    };
}

// The text is passed on untouched, blanks included, so rows can check the trimming done by the
// service.
Reply errorBody(int status, const QString& text) {
    return Reply::json(QJsonObject{{"error"_L1, text}}, status);
}

// Runs each operation against scripted statuses and checks both message and kind. A changed text
// or table entry in the service needs the matching row changed here.
TEST_F(DiceServiceTest, EachOperationTurnsStatusesIntoItsMessagesAndKinds) {
    using S = DiceService;
    const auto getTheme = op<DiceThemeSpec>([](S& d) { return d.getTheme(u"t1"_s); });
    const auto create = op<DiceThemePurchase>([](S& d) { return d.createTheme(u"red"_s); });
    const auto upload = op<DiceThemePurchase>([](S& d) { return d.uploadTheme("x", u"n"_s); });
    const auto update = op<DiceThemeSpec>([](S& d) { return d.updateTheme(u"t1"_s, {}); });
    const auto repaint = op<DiceThemeSpec>([](S& d) { return d.regenerateTheme(u"t1"_s); });
    // Needs no wrapper, as deleteTheme() already returns Task<void>.
    const auto remove = [](S& d) { return d.deleteTheme(u"t1"_s); };
    const auto restore = op<DiceThemeCatalog>([](S& d) { return d.restoreStarters(); });
    const auto buy = op<DiceSetPurchase>([](S& d) { return d.buySet(u"s1"_s); });
    const auto themes = op<DiceThemeCatalog>([](S& d) { return d.getThemes(); });
    const QString theme = u"/dice/themes/t1"_s;
    // Serves two operations: GET reads the catalogue and POST creates a theme, so the method in
    // the row tells them apart.
    const QString created = u"/dice/themes"_s;
    const QString uploadPath = u"/dice/themes/upload"_s;
    // Written out again because the service's constant sits in an unnamed namespace of its own
    // source file.
    const QString tooFast = u"You are going too fast — please slow down."_s;
    // Carries status 400 with a body that is not JSON, to show that the fallback text is used when
    // no "error" can be read.
    const Reply notJson = Reply::text("<html>busy</html>", 400);

    // "create400blank" shows the path of a row: 400 is neither accepted nor 429, it matches the
    // table entry that prefers the server's text, "   " trims to nothing, and the fallback "That
    // description could not be used." remains. Rows with status 200 and a malformed body test the
    // reading instead and expect the failure text without a number. Statuses an operation has no
    // entry for, such as 404 on upload, expect the number in brackets.
    const StatusCase cases[] = {
        {"themes500", u"GET"_s, created, themes, errorBody(500, u"boom"_s),
         u"Failed to load dice themes (500)"_s, K::generic},
        {"themes429", u"GET"_s, created, themes, errorBody(429, u"x"_s), tooFast, K::rateLimited},
        {"themesNotJson", u"GET"_s, created, themes, Reply::text("[]", 200), u"Failed to load dice themes"_s,
         K::generic},
        {"themesBadPrice", u"GET"_s, created, themes, Reply::json(QJsonObject{{"cost_credits"_L1, u"25"_s}}),
         u"Failed to load dice themes"_s, K::generic},
        {"themesBadSet", u"GET"_s, created, themes,
         Reply::json(
             QJsonObject{{"sets"_L1, QJsonArray{QJsonObject{{"id"_L1, 1}, {"theme"_L1, QJsonObject()}}}}}),
         u"Failed to load dice themes"_s, K::generic},
        {"theme404", u"GET"_s, theme, getTheme, errorBody(404, u"nope"_s), u"That theme is gone."_s,
         K::notFound},
        {"theme429", u"GET"_s, theme, getTheme, Reply::empty(429), tooFast, K::rateLimited},
        {"theme402", u"GET"_s, theme, getTheme, errorBody(402, u"pay"_s),
         u"Failed to load dice theme (402)"_s, K::generic},
        {"themeBadType", u"GET"_s, theme, getTheme, Reply::json(QJsonObject{{"name"_L1, 5}}),
         u"Failed to load dice theme"_s, K::generic},
        {"create400server", u"POST"_s, created, create, errorBody(400, u"  Too dull  "_s), u"Too dull"_s,
         K::generic},
        {"create400blank", u"POST"_s, created, create, errorBody(400, u"   "_s),
         u"That description could not be used."_s, K::generic},
        {"create400notJson", u"POST"_s, created, create, notJson, u"That description could not be used."_s,
         K::generic},
        {"create402", u"POST"_s, created, create, Reply::empty(402),
         u"Not enough credits for a dice theme."_s, K::insufficientCredits},
        {"create404", u"POST"_s, created, create, errorBody(404, u"x"_s),
         u"Dice themes are not available yet."_s, K::notFound},
        {"create409", u"POST"_s, created, create, Reply::empty(409),
         u"You have the maximum number of dice themes — delete one to make room."_s, K::limitReached},
        {"create429", u"POST"_s, created, create, Reply::empty(429), tooFast, K::rateLimited},
        {"create500", u"POST"_s, created, create, errorBody(500, u"x"_s),
         u"Failed to create dice theme (500)"_s, K::generic},
        {"createNoTheme", u"POST"_s, created, create, Reply::json(QJsonObject{{"credits_spent"_L1, 25}}, 201),
         u"Failed to create dice theme"_s, K::generic},
        {"upload400", u"POST"_s, uploadPath, upload, notJson, u"That picture can't be used."_s, K::generic},
        {"upload402", u"POST"_s, uploadPath, upload, errorBody(402, u"server text"_s),
         u"Not enough credits."_s, K::insufficientCredits},
        {"upload404", u"POST"_s, uploadPath, upload, Reply::empty(404),
         u"Failed to upload dice theme (404)"_s, K::generic},
        {"upload409", u"POST"_s, uploadPath, upload, errorBody(409, u"Full up"_s), u"Full up"_s,
         K::limitReached},
        {"upload409plain", u"POST"_s, uploadPath, upload, Reply::empty(409),
         u"You have the maximum number of dice."_s, K::limitReached},
        {"update400", u"PATCH"_s, theme, update, errorBody(400, u"Name taken"_s), u"Name taken"_s,
         K::generic},
        {"update400plain", u"PATCH"_s, theme, update, Reply::empty(400), u"Couldn't save"_s, K::generic},
        {"update404", u"PATCH"_s, theme, update, Reply::empty(404), u"That theme is gone."_s, K::notFound},
        {"update409", u"PATCH"_s, theme, update, Reply::empty(409), u"Failed to update dice theme (409)"_s,
         K::generic},
        {"repaint402", u"POST"_s, theme + u"/regenerate"_s, repaint, Reply::empty(402),
         u"Not enough credits."_s, K::insufficientCredits},
        {"repaint404", u"POST"_s, theme + u"/regenerate"_s, repaint, Reply::empty(404),
         u"That theme is gone."_s, K::notFound},
        {"repaint409", u"POST"_s, theme + u"/regenerate"_s, repaint, Reply::empty(409),
         u"These dice are already being painted."_s, K::generic},
        {"repaint400", u"POST"_s, theme + u"/regenerate"_s, repaint, errorBody(400, u"x"_s),
         u"Failed to repaint dice theme (400)"_s, K::generic},
        {"delete201", u"DELETE"_s, theme, remove, Reply::empty(201), u"Failed to delete dice theme (201)"_s,
         K::generic},
        {"delete404", u"DELETE"_s, theme, remove, errorBody(404, u"x"_s), u"That theme is already gone."_s,
         K::notFound},
        {"delete429", u"DELETE"_s, theme, remove, Reply::empty(429), tooFast, K::rateLimited},
        {"restore429", u"POST"_s, u"/dice/themes/restore-starters"_s, restore, Reply::empty(429),
         u"Failed to restore starter dice (429)"_s, K::generic},
        {"restore201", u"POST"_s, u"/dice/themes/restore-starters"_s, restore,
         Reply::json(QJsonObject(), 201), u"Failed to restore starter dice (201)"_s, K::generic},
        {"buy402", u"POST"_s, u"/dice/sets/s1/buy"_s, buy, errorBody(402, u"x"_s), u"Not enough credits."_s,
         K::insufficientCredits},
        {"buy429", u"POST"_s, u"/dice/sets/s1/buy"_s, buy, Reply::empty(429), tooFast, K::rateLimited},
        {"buyNoTheme", u"POST"_s, u"/dice/sets/s1/buy"_s, buy,
         Reply::json(QJsonObject{{"credits_spent"_L1, 5}}), u"Failed to buy dice set"_s, K::generic},
        {"buy500", u"POST"_s, u"/dice/sets/s1/buy"_s, buy, Reply::empty(500),
         u"Failed to buy dice set (500)"_s, K::generic},
        {"buyOffline", u"POST"_s, u"/dice/sets/s1/buy"_s, buy, Reply(), u"Failed to buy dice set"_s,
         K::offline},
        {"themeOffline", u"GET"_s, theme, getTheme, Reply(), u"Failed to load dice theme"_s, K::offline},
        {"createOffline", u"POST"_s, created, create, Reply(), u"Failed to create dice theme"_s, K::offline},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes steps the previous row left over, such as a second drop that was not needed;
        // otherwise one could answer this row's request.
        stub_.clearScripts();
        // A default Reply stands for a connection dropped without an answer (twice: the network
        // layer sends once more on its own when a kept-alive connection closes).
        stub_.script(c.method, path(c.path),
                     c.reply == Reply() ? std::vector<Step>{Step::drop(), Step::drop()}
                                        : std::vector<Step>{Step::respond(c.reply)});
        // Waits for the call to end before the next row rescripts the server.
        const DiceException e = failure(c.call(*dice_));
        EXPECT_EQ(e.message(), c.message);
        EXPECT_EQ(e.kind(), c.kind);
    }
    // Two rows make this meaningful: "createNoTheme" and "buyNoTheme" have an accepted status and
    // a positive "credits_spent" but no theme. Reading them throws before the spend is reported.
    EXPECT_TRUE(events_.isEmpty());  // nothing was bought
}

TEST_F(DiceServiceTest, TheCatalogueFallsBackToTheOfflineOneWhereItCannotBeHad) {
    // The first call takes the 404. The second takes both drops, because the network layer may
    // send once more by itself after a closed connection.
    stub_.script(u"GET"_s, path(u"/dice/themes"_s),
                 {Step::respond(errorBody(404, u"x"_s)), Step::drop(), Step::drop()});
    EXPECT_EQ(run(dice_->getThemes()), DiceThemeCatalog::offline());
    EXPECT_EQ(run(dice_->getThemes()), DiceThemeCatalog::offline());

    // Two answers for two reads: an empty list of starters, then a value that is no list at all.
    stub_.script(u"GET"_s, path(u"/dice/themes"_s),
                 {Step::respond(Reply::json(QJsonObject{{"builtin"_L1, QJsonArray()}})),
                  Step::respond(Reply::json(QJsonObject{{"builtin"_L1, u"x"_s}, {"max_custom"_L1, 30}}))});
    // An empty list is taken at its word, so the catalogue shows no starters.
    EXPECT_TRUE(run(dice_->getThemes()).builtIn.isEmpty());
    const DiceThemeCatalog starters = run(dice_->getThemes());
    // The string in place of the list falls back to the built-in starters, while the limit of 30
    // from the same answer is still used. One bad field does not discard the others.
    EXPECT_EQ(starters.builtIn, kStarterDiceThemes);
    EXPECT_EQ(starters.maxCustom, 30);

    // Without a base address nothing is asked.
    DiceService unset(*http_, QString());
    // Taken before the first call on the service without a base, so that the comparison at the end
    // proves that nothing was sent.
    const size_t requests = stub_.log().requests().size();
    const DiceThemeCatalog offline = run(unset.getThemes());
    // The offline catalogue has three starters, against the ten the server lists.
    EXPECT_EQ(offline.builtIn.size(), 3);
    EXPECT_EQ(offline.costCredits, 25);
    EXPECT_EQ(offline.maxCustom, 24);
    EXPECT_EQ(offline.regenerateCostCredits, 25);
    EXPECT_EQ(offline.uploadCostCredits, 10);
    // Changes fail with an exception where the catalogue falls back, and sets have a wording of
    // their own.
    EXPECT_EQ(failure(unset.deleteTheme(u"t"_s)),
              DiceException(u"Dice themes are not available."_s, K::notFound));
    EXPECT_EQ(failure(unset.createTheme(u"t"_s)),
              DiceException(u"Dice themes are not available."_s, K::notFound));
    EXPECT_EQ(failure(unset.buySet(u"s"_s)), DiceException(u"Dice sets are not available."_s, K::notFound));
    EXPECT_EQ(stub_.log().requests().size(), requests);
}

// Works on catalogue values alone, without server or service. The with... and without... calls
// return new catalogues, and the later checks rely on the earlier ones being unchanged.
TEST(DiceThemeCatalog, ReadsListsAndChangesAsValues) {
    const QJsonObject pending{{"id"_L1, u"custom:2"_s}, {"art_status"_L1, u"pending"_s}};
    const QJsonObject ready{{"id"_L1, u"custom:1"_s}, {"art_status"_L1, u"ready"_s}};
    const QJsonObject set{{"id"_L1, u"s"_s}, {"theme"_L1, QJsonObject{{"id"_L1, u"custom:set-s"_s}}}};
    // The lists mix readable entries with a number, a string, a theme whose name is a number and a
    // set without a theme. The unusable entries are skipped one by one and do not make the whole
    // catalogue fail.
    const DiceThemeCatalog c = DiceThemeCatalog::fromJson(
        {{"custom"_L1, QJsonArray{ready, pending, 4, QJsonObject{{"name"_L1, 3}}}},
         {"sets"_L1, QJsonArray{set, QJsonObject{{"id"_L1, u"no-theme"_s}}, u"x"_s}},
         {"max_custom"_L1, 1}});
    // Without a "builtin" key the starters are used.
    EXPECT_EQ(c.builtIn, kStarterDiceThemes);
    ASSERT_EQ(c.custom.size(), 1);  // the painting theme and the unreadable one are left out
    EXPECT_EQ(c.custom[0].id, u"custom:1"_s);
    ASSERT_EQ(c.sets.size(), 1);
    // One painted theme meets the limit of 1 set by "max_custom".
    EXPECT_TRUE(c.isAtLimit());
    // Three starters plus one painted theme. The set on sale is not owned and does not count.
    EXPECT_EQ(c.all().size(), 4);

    // Keeps its id, so withTheme() replaces the entry instead of adding a second one.
    DiceThemeSpec changed = c.custom[0];
    changed.name = u"Renamed"_s;
    const DiceThemeCatalog replaced = c.withTheme(changed);
    EXPECT_EQ(replaced.custom, QList<DiceThemeSpec>{changed});
    // "Custom" is the name given when the JSON has none, as with `ready`.
    EXPECT_EQ(c.custom[0].name, u"Custom"_s);  // the old value stays
    // This id is new to the list, so the theme is added, and the set it belongs to becomes owned.
    const DiceThemeCatalog bought = replaced.withTheme(c.sets[0].theme);
    EXPECT_EQ(bought.custom.size(), 2);
    EXPECT_TRUE(bought.sets[0].owned);
    // Two custom themes but a painted count of one, because the bought set is left out of it.
    EXPECT_EQ(bought.paintedCount(), 1);
    // Removal works on both lists by id: three starters become two here, and two custom themes
    // become one in the next check. Both start from the same `bought`.
    EXPECT_EQ(bought.withoutTheme(u"ruby"_s).builtIn.size(), 2);
    EXPECT_EQ(bought.withoutTheme(u"custom:1"_s).custom.size(), 1);
    // Without arguments copyWith() keeps the current lists; an empty list given explicitly, as in
    // the next check, does replace the starters.
    EXPECT_EQ(bought.copyWith({}).sets, bought.sets);
    EXPECT_TRUE(bought.copyWith({}, QList<DiceThemeSpec>{}).builtIn.isEmpty());

    // The offline limit is 24, and the loop adds exactly that many themes with distinct ids,
    // "custom:0" to "custom:23".
    DiceThemeCatalog many = DiceThemeCatalog::offline();
    for (int i = 0; i < 24; ++i) {
        DiceThemeSpec t;
        t.id = u"custom:%1"_s.arg(i);
        many = many.withTheme(t);
    }
    // The bought set is a 25th custom theme, but the limit is met by the 24 painted ones.
    EXPECT_TRUE(many.withTheme(c.sets[0].theme).isAtLimit());
    EXPECT_EQ(many.paintedCount(), 24);
}

// Saves one server's state to a folder and loads it into a second server, checking what survives
// and what goes back to its default.
TEST(DiceStandIn, TheAccountsDiceLastInTheStateFolderAndANewWorldHasOwnThemes) {
    // Declared outside the inner block, so the folder is still there when the second server opens
    // it.
    QTemporaryDir dir;
    {
        // The block ends this server's life before another one opens the same folder.
        fake::FakeService first;
        // A fresh folder must report `empty`; the second server later expects `loaded` for the
        // same path.
        ASSERT_EQ(first.openStateFolder(dir.path()), fake::StateStore::Opened::empty);
        fake::seedWorld(first);
        fake::DiceState& s = first.state<fake::DiceState>();
        QStringList seeded;
        for (const QJsonValue& t : s.custom) {
            seeded.append(t.toObject().value("id"_L1).toString());
        }
        // Compared as an ordered list: two painted themes, then the theme of an owned set.
        EXPECT_EQ(seeded,
                  (QStringList{u"custom:seed-lantern"_s, u"custom:seed-moss"_s, u"custom:set-storm"_s}));
        // Two sets are owned but just the one for "storm" has its theme in the list above;
        // "meadow" is owned without being shown.
        EXPECT_EQ(s.ownedSets, (QJsonArray{u"storm"_s, u"meadow"_s})) << "one present, one hidden";
        // Each value from here on is moved away from what seeding left, so that finding it again
        // proves it was loaded and not seeded anew.
        s.ownedSets.append(u"reef"_s);
        s.balance = 12;
        s.fetchesLeft[u"custom:seed-moss"_s] = 1;
        s.nextId = 5;
        s.builtin.removeAt(0);
        s.pendingFetches = 9;  // a knob: not kept
        // Saved explicitly after the last change. Fatal, because the checks on the second server
        // mean nothing without a written state.
        ASSERT_TRUE(first.stateStore().save());
    }
    // Not seeded, so whatever it holds beyond the defaults comes from the folder.
    fake::FakeService second;
    ASSERT_EQ(second.openStateFolder(dir.path()), fake::StateStore::Opened::loaded);
    const fake::DiceState& s = second.state<fake::DiceState>();
    EXPECT_EQ(s.custom.size(), 3);
    EXPECT_EQ(s.ownedSets, (QJsonArray{u"storm"_s, u"meadow"_s, u"reef"_s}));
    EXPECT_EQ(s.balance, 12);
    EXPECT_EQ(s.fetchesLeft.at(u"custom:seed-moss"_s), 1);
    EXPECT_EQ(s.nextId, 5);
    // Ten starters less the one removed before saving; loading does not bring it back.
    EXPECT_EQ(s.builtin.size(), 9);
    // Back at its default of 2, although it was 9 when the state was saved.
    EXPECT_EQ(s.pendingFetches, 2);
}

}  // namespace
}  // namespace zt
