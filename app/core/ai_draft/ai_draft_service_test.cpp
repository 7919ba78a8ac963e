// The AI draft service: the request body (the idea cut to 300 code points, blank fixed entries left out,
// null chat and field), the readers of prices and drafts, and the service against the stand-in: prices
// shared by concurrent refreshes and kept 300 s, a failed fetch tried again, the balance applied or
// reloaded with the analytics events, the free draft cleared for both kinds, the failures (402 with the
// price taken before sending, 429, other statuses, an unreadable answer, a lost connection, 30 s) and
// reset.

#include "core/ai_draft/ai_draft_service.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "core/analytics/analytics.h"
#include "core/services/credits_service.h"
#include "core/services/testing/stand_in_http_test.h"
#include "libs/async/shared_result.h"
#include "testing/fake_service/ai_drafts_state.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

// Text that is not valid JSON, or whose root is not an object, comes back as an empty object with
// no error. An expected literal with a typo would therefore be compared as {}, so keep the
// literals below well formed.
QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// ---- Body -------------------------------------------------------------------------------------------

TEST(AiDraftBody, TableOfRequests) {
    const QString emoji = u"😀"_s;  // one code point, two UTF-16 units
    // The two leading spaces show that trimming comes before the cut. Cutting first would keep the
    // spaces and 298 emoji, and trimming after that would leave 596 units, not the 600 expected
    // below.
    QString longIdea = u"  "_s;
    for (int i = 0; i < 301; ++i) {
        longIdea += emoji;
    }
    // `expected` is parsed before it is compared, so key order and white space in the literals do
    // not matter.
    struct Case {
        const char* name;
        AiDraftKind kind;
        QString idea;
        std::optional<QString> field;
        DraftTexts fixed;
        std::optional<DraftChatContext> chat;
        const char* expected;
    };
    // Character bodies carry "chat" even when it is null, while the chat body has no such key.
    // QJsonObject tells a null value from a missing key, so the rows check that difference too.
    const Case cases[] = {
        {"a full character draft without a chat sends null field and chat",
         AiDraftKind::character,
         u"a pirate"_s,
         std::nullopt,
         {},
         std::nullopt,
         R"({"idea":"a pirate","field":null,"fixed":{},"chat":null,"avoid_names":["Ann"],"language":"en"})"},
        {"an idea of spaces is sent empty",
         AiDraftKind::chat,
         u"   "_s,
         std::nullopt,
         {},
         std::nullopt,
         R"({"idea":"","field":null,"fixed":{},"avoid_names":["Ann"],"language":"en"})"},
        {"blank fixed entries are left out, the others trimmed",
         AiDraftKind::character,
         QString(),
         u"description"_s,
         {{u"name"_s, u"  Mara  "_s}, {u"description"_s, u"   "_s}},
         std::nullopt,
         R"({"idea":"","field":"description","fixed":{"name":"Mara"},"chat":null,"avoid_names":["Ann"],
             "language":"en"})"},
        {"the chat context with its genre absent",
         AiDraftKind::character,
         QString(),
         std::nullopt,
         {},
         DraftChatContext{u"Harbour"_s, u"Fog"_s, std::nullopt},
         R"({"idea":"","field":null,"fixed":{},"chat":{"title":"Harbour","description":"Fog","genre":""},
             "avoid_names":["Ann"],"language":"en"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name to avoid and the language are the same for each row, which is why every
        // expected body ends with ["Ann"] and "en".
        EXPECT_EQ(AiDraftService::requestBody(c.kind, c.idea, c.field, c.fixed, c.chat, {u"Ann"_s}, u"en"_s),
                  parse(c.expected));
    }
    const QString sent =
        AiDraftService::requestBody(AiDraftKind::chat, longIdea, std::nullopt, {}, std::nullopt, {}, u"en"_s)
            .value("idea"_L1)
            .toString();
    EXPECT_EQ(sent.size(), 600);  // 300 code points
    // 600 units are 300 whole surrogate pairs, so the reference cut does not split an emoji. A
    // limit counted in UTF-16 units would have sent only 150 of them.
    EXPECT_EQ(sent, longIdea.trimmed().left(600));
}

// ---- Reading ----------------------------------------------------------------------------------------

TEST(AiDraftRead, Prices) {
    EXPECT_EQ(AiDraftPrices::fromJson({}), (AiDraftPrices{8, 2, false}));
    // An explicit null takes the default just as a missing key does, here 2 for the field price,
    // while the keys around it are still read.
    EXPECT_EQ(AiDraftPrices::fromJson(parse(R"({"full":5,"field":null,"free_draft":true})")),
              (AiDraftPrices{5, 2, true}));
    // A number written as text is refused, not converted to 5.
    EXPECT_THROW(AiDraftPrices::fromJson(parse(R"({"full":"5"})")), std::exception);
    // A price is whole credits from 0 up within 32 bits, read exactly or refused.
    EXPECT_EQ(AiDraftPrices::fromJson(parse(R"({"field":2147483647})")).field, 2147483647);
    // Each value breaks the range in its own way: a fraction that a cast would cut to 5, a
    // negative, one past the largest 32-bit int, one past 64 bits, and one far beyond both.
    // Converting a double that does not fit an int is undefined in C++, so the range has to be
    // checked before the conversion.
    for (const char* prices : {R"({"full":5.9})", R"({"full":-1})", R"({"field":2147483648})",
                               R"({"full":1e19})", R"({"field":1e300})"}) {
        EXPECT_THROW(AiDraftPrices::fromJson(parse(prices)), std::exception) << prices;
    }
    EXPECT_THROW(AiDraftPrices::fromJson(parse(R"({"free_draft":"yes"})")), std::exception);
}

TEST(AiDraftRead, CharacterAndChatDrafts) {
    const CharacterDraft empty = CharacterDraft::fromJson({});
    EXPECT_EQ(empty, CharacterDraft{});
    EXPECT_TRUE(empty.names().isEmpty());

    // Wrong types do not fail the read: the number and the array leave their texts empty, and the
    // string leaves `people` empty. Of the three basics, Age has no value and "loose" is not an
    // object, so only Home remains, with its value trimmed.
    const CharacterDraft c = CharacterDraft::fromJson(parse(R"({
        "name":"  Mara ", "description": 7, "personality": ["x"], "people": "nobody",
        "basics":[{"label":"Age","value":""},{"label":"Home","value":" Tidewell "}, "loose"],
        "people2": [], "extra": true})"));
    EXPECT_EQ(c.name, u"Mara"_s);
    EXPECT_TRUE(c.description.isEmpty());
    EXPECT_TRUE(c.personality.isEmpty());
    ASSERT_EQ(c.basics.size(), 1);
    EXPECT_EQ(c.textOf(CharacterDraftField::basics), u"Home: Tidewell"_s);

    // The draft's own name trims to nothing, so names() starts with the first person. The
    // blank-named ghost is dropped, and Ilse's note does not appear in textOf, which writes only
    // the name and the relationship.
    const CharacterDraft withPeople = CharacterDraft::fromJson(parse(R"({"name":" ",
        "people":[{"name":"Tobin","relationship":"brother"},{"name":"  ","relationship":"ghost"},
                  {"name":"Ilse","relationship":"rival","note":"owes money"}]})"));
    EXPECT_EQ(withPeople.names(), (QStringList{u"Tobin"_s, u"Ilse"_s}));
    EXPECT_EQ(withPeople.textOf(CharacterDraftField::people), u"Tobin (brother)\nIlse (rival)"_s);

    // A genre of spaces becomes no genre at all, not an empty string, and the suggested character
    // without a name adds nothing to names().
    const ChatDraft chat = ChatDraft::fromJson(parse(R"({"title":" Tides ","genre":"  ",
        "background_story":"Dark","suggested_characters":[{"name":"Oren","hook":"keeper"},{"hook":"nameless"}]})"));
    EXPECT_EQ(chat.title, u"Tides"_s);
    EXPECT_EQ(chat.backgroundStory, u"Dark"_s);
    EXPECT_FALSE(chat.genre);
    EXPECT_EQ(chat.names(), QStringList{u"Oren"_s});
}

TEST(AiDraftRead, FailureTexts) {
    EXPECT_EQ(AiDraftFailed(500, false).toString(), u"AiDraftFailed(status: 500, offline: false)"_s);
    EXPECT_EQ(AiDraftFailed(std::nullopt, true).toString(), u"AiDraftFailed(status: null, offline: true)"_s);
    EXPECT_EQ(AiDraftInsufficientCredits(8).toString(), u"AiDraftInsufficientCredits(8)"_s);
    EXPECT_EQ(AiDraftRateLimited().toString(), u"AiDraftRateLimited"_s);
}

// ---- Against the stand-in ---------------------------------------------------------------------------

class AiDraftServiceTest : public testing::StandInHttpTest {
protected:
    void SetUp() override {
        StandInHttpTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so it has to be checked
        // here before the members it prepares are used.
        if (HasFatalFailure()) {
            return;
        }
        // The sink is global and captures this fixture, so TearDown has to clear it, or a later
        // event would reach a destroyed object.
        Analytics::setSink([this](const QString& event, const QJsonObject& parameters) {
            events_.append({event, parameters});
        });
        credits_ = std::make_unique<CreditsService>(*http_, *preferences_,
                                                    stub_.url(fake::base::credits).toString());
        // The service shares the fixture's clock, so the tests reach the 300 s freshness and the
        // 30 s limit by advancing it, without waiting.
        service_ = std::make_unique<AiDraftService>(stub_.url(fake::base::character).toString(),
                                                    stub_.url(fake::base::chat).toString(), *credits_, *http_,
                                                    &clock_);
    }
    // The service goes first because it holds references to the HTTP service and the clock, and
    // the base class tears its part down last.
    void TearDown() override {
        service_.reset();
        Analytics::setSink({});
        StandInHttpTest::TearDown();
    }
    // Paths are matched by their ending, so callers need not know the base. The log is not cleared
    // within a test, so the counts are totals since its start, not since the last check.
    int requests(const QString& method, const QString& tail) {
        int n = 0;
        for (const fake::Request& r : stub_.log().requests()) {
            n += (r.method == method && r.path.endsWith(tail)) ? 1 : 0;
        }
        return n;
    }
    fake::AiDraftsState& drafts() { return stub_.state<fake::AiDraftsState>(); }
    QList<QPair<QString, QJsonObject>> eventsNamed(const QString& name) {
        QList<QPair<QString, QJsonObject>> out;
        for (const auto& e : events_) {
            if (e.first == name) {
                out.append(e);
            }
        }
        return out;
    }
    // The failure a draft request ends with.
    std::exception_ptr failureOf(QCoro::Task<AiDraftResult<ChatDraft>>&& task) {
        // Any exception type is caught, so the caller can rethrow it and sort it by type. A draft
        // that succeeds gives a null pointer, which the caller has to treat as a test failure.
        try {
            testing::await(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

    QList<QPair<QString, QJsonObject>> events_;
    // Declared before service_, which keeps a reference to it. Members are destroyed in reverse
    // order, so the credits service outlives its user.
    std::unique_ptr<CreditsService> credits_;
    std::unique_ptr<AiDraftService> service_;
};

TEST_F(AiDraftServiceTest, PricesAreSharedKeptFor300sAndFetchedAgainAfterAFailure) {
    drafts().chatFull = 6;
    // Both refreshes are started before either is awaited. One after the other, the second would
    // be answered by the 300 s freshness, and the single GET would say nothing about sharing a
    // fetch.
    auto first = async::shared(service_->refreshPrices(AiDraftKind::chat));
    auto second = async::shared(service_->refreshPrices(AiDraftKind::chat));
    EXPECT_EQ(testing::await(first.task()), (AiDraftPrices{6, 2, true}));
    EXPECT_EQ(testing::await(second.task()), (AiDraftPrices{6, 2, true}));
    EXPECT_EQ(requests(u"GET"_s, u"/chats/draft"_s), 1);
    EXPECT_EQ(service_->prices(AiDraftKind::chat).value().full, 6);
    // Prices are held per kind, so fetching the chat prices leaves the character ones at their
    // defaults.
    EXPECT_EQ(service_->prices(AiDraftKind::character).value(), AiDraftPrices{});

    drafts().chatFull = 9;
    clock_.advance(299'000);
    EXPECT_EQ(testing::await(service_->refreshPrices(AiDraftKind::chat)).full, 6);
    EXPECT_EQ(requests(u"GET"_s, u"/chats/draft"_s), 1);

    clock_.advance(1'000);
    stub_.script(u"GET"_s, fake::base::chat + "/chats/draft"_L1, {Step::status(500)});
    EXPECT_EQ(testing::await(service_->refreshPrices(AiDraftKind::chat)).full, 6);  // kept
    EXPECT_EQ(testing::await(service_->refreshPrices(AiDraftKind::chat)).full, 9);  // tried again
    // One shared fetch, one failed and one repeated make three. The clock has not moved between
    // the last two, so the failure cannot have been noted as a fetch time.
    EXPECT_EQ(requests(u"GET"_s, u"/chats/draft"_s), 3);

    // The last fetch is still fresh here, so the fourth GET happens only because reset forgot its
    // time.
    service_->reset();
    EXPECT_EQ(service_->prices(AiDraftKind::chat).value(), AiDraftPrices{});
    testing::await(service_->refreshPrices(AiDraftKind::chat));
    EXPECT_EQ(requests(u"GET"_s, u"/chats/draft"_s), 4);
}

TEST_F(AiDraftServiceTest, AFullDraftAppliesTheBalanceAndEndsTheFreeOfferOfBothKinds) {
    // Both kinds are fetched first so that both really hold the free offer. Without a fetch
    // freeDraft is false by default, and the checks after the draft would pass without proving
    // anything.
    testing::await(service_->refreshPrices(AiDraftKind::chat));
    testing::await(service_->refreshPrices(AiDraftKind::character));
    ASSERT_TRUE(service_->prices(AiDraftKind::chat).value().freeDraft);

    const AiDraftResult<CharacterDraft> first = testing::await(service_->draftCharacter(
        std::nullopt, {}, u"en"_s, u"a lighthouse keeper"_s, std::nullopt, {u"Mara Quill"_s}));
    EXPECT_FALSE(first.draft.name.isEmpty());
    EXPECT_NE(first.draft.name, u"Mara Quill"_s);
    EXPECT_FALSE(service_->prices(AiDraftKind::chat).value().freeDraft);
    EXPECT_FALSE(service_->prices(AiDraftKind::character).value().freeDraft);
    EXPECT_EQ(credits_->balance(), 500);  // the free draft charged nothing; the answer's balance applied
    // A free draft is still reported as a draft, but not as spending.
    EXPECT_EQ(eventsNamed(u"ai_draft"_s).size(), 1);
    EXPECT_TRUE(eventsNamed(u"spend_virtual_currency"_s).isEmpty());

    // The next one is paid: its answer's balance becomes the balance, with no fetch.
    const AiDraftResult<ChatDraft> second = testing::await(service_->draftChat({}, u"en"_s));
    EXPECT_EQ(second.draft.suggestedCharacters.size(), 2);
    // 500 less the 6 charged for this full draft. No GET for the balance follows, so the figure
    // can only come from the answer itself.
    EXPECT_EQ(credits_->balance(), 494);
    EXPECT_EQ(requests(u"GET"_s, u"/balance"_s), 0);
    ASSERT_EQ(eventsNamed(u"spend_virtual_currency"_s).size(), 1);
}

TEST_F(AiDraftServiceTest, AChargeWithoutABalanceReloadsIt) {
    drafts().freeDraftOffered = false;
    drafts().withoutBalance = true;
    // Set to 3 so that it differs from the default field price of 2, which keeps the two apart in
    // the spending event below.
    drafts().chatField = 3;
    const AiDraftResult<ChatDraft> r =
        testing::await(service_->draftChat({{u"title"_s, u"Tides"_s}}, u"en"_s, {}, ChatDraftField::tagline));
    EXPECT_FALSE(r.draft.tagline.isEmpty());
    // The draft can return before the reload has been sent, so the test waits for the request
    // instead of counting at once.
    ASSERT_TRUE(testing::spinUntil([&] { return requests(u"GET"_s, u"/balance"_s) == 1; }));
    const auto spent = eventsNamed(u"spend_virtual_currency"_s);
    ASSERT_EQ(spent.size(), 1);
    EXPECT_TRUE(QJsonDocument(spent[0].second).toJson().contains("3"));
    const auto drafted = eventsNamed(u"ai_draft"_s);
    ASSERT_EQ(drafted.size(), 1);
    // The compact form is searched with the quotes included, so that "no" matches a whole value
    // and not part of a longer word.
    const QByteArray params = QJsonDocument(drafted[0].second).toJson(QJsonDocument::Compact);
    EXPECT_TRUE(params.contains("\"chat\"")) << params.constData();
    EXPECT_TRUE(params.contains("\"field\"")) << params.constData();
    EXPECT_TRUE(params.contains("\"no\"")) << params.constData();
}

TEST_F(AiDraftServiceTest, AnAnswerWithoutADraftReadsAsAnEmptyDraft) {
    drafts().withoutDraft = true;
    // A missing "draft" is read as an empty one, while a "draft" of the wrong type fails the call,
    // as a row of FailuresOfTheCall shows.
    const AiDraftResult<ChatDraft> r = testing::await(service_->draftChat({}, u"en"_s));
    EXPECT_EQ(r.draft, ChatDraft{});
}

TEST_F(AiDraftServiceTest, ARefusalForCreditsReportsThePriceTakenBeforeSending) {
    const QString post = fake::base::chat + "/chats/draft"_L1;
    stub_.script(u"POST"_s, post, {Step::status(402).heldBy(u"draft"_s)});
    auto asking = async::shared(service_->draftChat({}, u"en"_s, {}, ChatDraftField::tagline));
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount(u"draft"_s) == 1; }));
    // The price changes while the request is out.
    drafts().chatField = 5;
    testing::await(service_->refreshPrices(AiDraftKind::chat));
    ASSERT_EQ(service_->prices(AiDraftKind::chat).value().field, 5);
    stub_.release(u"draft"_s);
    try {
        testing::await(asking.task());
        ADD_FAILURE() << "no refusal";
    } catch (const AiDraftInsufficientCredits& refused) {
        // The default of 2 held when the request was sent, not the 5 that the service holds by the
        // time the refusal arrives.
        EXPECT_EQ(refused.needed(), 2);
    }
    // A field draft's refusal leaves the free offer; a full draft's ends it.
    EXPECT_TRUE(service_->prices(AiDraftKind::chat).value().freeDraft);
    stub_.script(u"POST"_s, post, {Step::status(402)});
    EXPECT_TRUE(testing::failsWith<AiDraftInsufficientCredits>(service_->draftChat({}, u"en"_s)));
    EXPECT_FALSE(service_->prices(AiDraftKind::chat).value().freeDraft);
}

TEST_F(AiDraftServiceTest, FailuresOfTheCall) {
    const QString post = fake::base::chat + "/chats/draft"_L1;
    struct Case {
        const char* name;
        Step step;
        std::optional<int> status;  // for AiDraftFailed; -1: rate limited
        bool offline;
        // How many balance requests this row adds, not the total.
        int balanceReloads;
    };
    // Only 200 counts as an answer, so even a 201 fails with its status. A 200 that cannot be read
    // may still have cost credits, so the balance is reloaded. The last row's body is readable
    // JSON and causes no reload.
    const Case cases[] = {
        {"429 is rate limited", Step::status(429), -1, false, 0},
        {"500 fails with its status", Step::status(500), 500, false, 0},
        {"201 fails with its status", Step::respond(fake::Reply::json(QJsonObject{}, 201)), 201, false, 0},
        {"an unreadable 200 reloads the balance", Step::respond(fake::Reply::text("not json")), 200, false,
         1},
        {"a draft that is no object", Step::respond(fake::Reply::json(QJsonObject{{"draft"_L1, 3}})), 200,
         false, 0},
    };
    // A running total, because the request log keeps the requests of earlier rows.
    int reloads = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stub_.script(u"POST"_s, post, {c.step});
        const std::exception_ptr failure = failureOf(service_->draftChat({}, u"en"_s));
        ASSERT_TRUE(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const AiDraftRateLimited&) {
            // The -1 ties this handler to its row: a rate limit on another row fails here, and an
            // AiDraftFailed on the 429 row fails on its status below.
            EXPECT_EQ(c.status, -1);
        } catch (const AiDraftFailed& failed) {
            EXPECT_EQ(failed.status(), c.status);
            EXPECT_EQ(failed.offline(), c.offline);
        } catch (...) {
            ADD_FAILURE() << "another failure";
        }
        reloads += c.balanceReloads;
        EXPECT_TRUE(testing::spinUntil([&] { return requests(u"GET"_s, u"/balance"_s) == reloads; }));
    }

    // Nobody listening: a lost connection, without a status.
    AiDraftService unreachable(u"http://127.0.0.1:1"_s, u"http://127.0.0.1:1"_s, *credits_, *http_, &clock_);
    try {
        testing::await(unreachable.draftChat({}, u"en"_s));
        ADD_FAILURE() << "no failure";
    } catch (const AiDraftFailed& failed) {
        // Nothing answered, so there is no status to report, and the refused connection counts as
        // offline.
        EXPECT_FALSE(failed.status());
        EXPECT_TRUE(failed.offline());
    }
    // Its price fetch fails quietly and keeps the defaults.
    EXPECT_EQ(testing::await(unreachable.refreshPrices(AiDraftKind::chat)), AiDraftPrices{});
}

TEST_F(AiDraftServiceTest, ACallThatTakesLongerThan30sFailsWithoutAStatus) {
    const QString post = fake::base::chat + "/chats/draft"_L1;
    stub_.script(u"POST"_s, post, {Step::hang(u"slow"_s)});
    // The shared result lets the test look at whether the call has ended without awaiting it.
    auto asking = async::shared(service_->draftChat({}, u"en"_s));
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount(u"slow"_s) == 1; }));
    // One millisecond short of the limit. The events are processed so that a timer firing too
    // early would show before the check.
    clock_.advance(29'999);
    QCoreApplication::processEvents();
    EXPECT_FALSE(asking.isReady());
    clock_.advance(1);
    try {
        testing::await(asking.task());
        ADD_FAILURE() << "no failure";
    } catch (const AiDraftFailed& failed) {
        // Running out of time has no status, as no answer came.
        EXPECT_FALSE(failed.status());
    }
    stub_.release(u"slow"_s);
}

}  // namespace
}  // namespace zt
