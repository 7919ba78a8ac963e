// The reply-model settings: reading the service's answer (wrong kinds fail, numbers truncate, defaults,
// skipped entries), the credit arithmetic under each restriction (own key, minor model, picked models,
// the token price and its floors), `_decode`'s table, the own-key texts, and the service against the
// stand-in: no base means no request, a key saved, its model changed and removed without the key in a
// body, log line or the stored copy, a refused call leaving everything as it was, the model list, the
// stored copy seeding the next start (a damaged one removed), and the restriction following the
// content filter without a request.

#include "core/ai_features/model_settings.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>

#include "core/ai_features/ai_services.h"
#include "core/services/ai_exceptions.h"
#include "core/services/http_service.h"
#include "core/services/preferences_read.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/testing/stand_in_filter_test.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/async/log_capture_for_tests.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/model_key_state.h"
#include "testing/fake_service/profile_preferences_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Text that does not parse, or whose top level is no object, yields an empty object without
// complaint, so a typo in a row would read as all defaults.
QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// ---- Reading ----------------------------------------------------------------------------------------

struct ReadCase {
    const char* name;
    const char* json;
    std::function<void(const ModelSettings&)> check;  // none: the read fails
};

// Rows with a check must read, pass it, and survive a trip through `toJson`; rows without one must
// throw. A new row needs no other code.
TEST(ModelSettingsRead, TableOfAnswers) {
    const ReadCase cases[] = {
        {"empty object gives the defaults", "{}",
         [](const ModelSettings& s) { EXPECT_EQ(s, ModelSettings{}); }},
        {"nulls give the defaults",
         R"({"providers":null,"key":null,"character_models":null,"character_model":null,
             "standard_reply_credits":null,"credit_covers_usd":null,"minor_model":null})",
         [](const ModelSettings& s) { EXPECT_EQ(s, ModelSettings{}); }},
        {"an empty or foreign minor model reads as the default", R"({"minor_model":""})",
         [](const ModelSettings& s) { EXPECT_EQ(s.minorModel, u"mistral-small-3-2-24b-instruct"_s); }},
        {"a minor model that is no text reads as the default", R"({"minor_model":7})",
         [](const ModelSettings& s) { EXPECT_EQ(s.minorModel, u"mistral-small-3-2-24b-instruct"_s); }},
        {"2.9 credits truncate to 2, -2.9 to -2",
         R"({"standard_reply_credits":2.9,"character_models":[{"id":"m","reply_credits":-2.9}]})",
         [](const ModelSettings& s) {
             // Both numbers pass through `integerOf`, which cuts toward zero: rounding down would
             // give -3 for the second one.
             EXPECT_EQ(s.standardReplyCredits, 2);
             EXPECT_EQ(s.characterModels.at(0).replyCredits, -2);
         }},
        {"a text between two providers is skipped",
         R"({"providers":[{"id":"a","name":"A","default_model":"a1","keys_page":"https://a"},"x",{"id":"b"}]})",
         [](const ModelSettings& s) {
             // Stops this check on a wrong count, because the lines below index both entries.
             ASSERT_EQ(s.providers.size(), 2);
             EXPECT_EQ(s.providers[0], (ModelProvider{u"a"_s, u"A"_s, u"a1"_s, u"https://a"_s}));
             // The second provider has just an id; its three absent fields read as empty texts
             // rather than failing.
             EXPECT_EQ(s.providers[1], (ModelProvider{u"b"_s, {}, {}, {}}));
         }},
        {"a key that is no object is absent", R"({"key":"sk-123"})",
         [](const ModelSettings& s) { EXPECT_FALSE(s.key); }},
        {"a model option's defaults", R"({"character_models":[{"id":"m"}],"character_model":"m"})",
         [](const ModelSettings& s) {
             // A bare id is enough for an option: one credit per reply and token prices of 0.
             EXPECT_EQ(s.characterModels.at(0), (CharacterModelOption{u"m"_s, {}, 1, 0, 0}));
             EXPECT_EQ(s.characterModel, u"m"_s);
         }},
        {"providers as a text fail", R"({"providers":"openai"})", nullptr},
        {"a picked model as a number fails", R"({"character_model":3})", nullptr},
        {"a price as a text fails", R"({"standard_reply_credits":"2"})", nullptr},
        {"a cost per credit as a text fails", R"({"credit_covers_usd":"0.002"})", nullptr},
        {"a provider's name as a number fails", R"({"providers":[{"id":"a","name":1}]})", nullptr},
        {"a model's price as a text fails", R"({"character_models":[{"id":"m","input_usd_per_m":"1"}]})",
         nullptr},
        {"a key's hint as a number fails", R"({"key":{"provider":"p","hint":4}})", nullptr},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A row built with `nullptr` holds an empty function, which tests false and so selects the
        // failing branch.
        if (c.check) {
            const ModelSettings s = ModelSettings::fromJson(parse(c.json));
            c.check(s);
            // Full equality can hold because `fromJson` leaves the restriction at `none`, the one
            // field the stored form drops.
            EXPECT_EQ(ModelSettings::fromJson(s.toJson()), s) << "the stored form reads back the same";
        } else {
            EXPECT_THROW(ModelSettings::fromJson(parse(c.json)), Exception);
        }
    }
}

TEST(ModelSettingsRead, StoredFormHasTheSevenKeysAndANullKey) {
    // The restriction is set on purpose: were it written, an eighth key would appear in the list
    // below.
    const QJsonObject stored = ModelSettings{}.withRestriction(ModelRestriction::under18).toJson();
    // `keys()` returns the names sorted, so the expected list is alphabetical and not in the order
    // `toJson` writes them.
    EXPECT_EQ(stored.keys(),
              (QStringList{u"character_model"_s, u"character_models"_s, u"credit_covers_usd"_s, u"key"_s,
                           u"minor_model"_s, u"providers"_s, u"standard_reply_credits"_s}));
    // A missing key would give an undefined value, for which `isNull()` is false, so this proves
    // that the null is written out.
    EXPECT_TRUE(stored.value("key"_L1).isNull());
}

TEST(ModelSettingsRead, AnUnchangedRestrictionKeepsTheValue) {
    ModelSettingsNotifier notifier;
    QSignalSpy changed(&notifier, &ModelSettingsNotifier::changed);
    // The spy is already attached, and the value handed in equals the held one, so `setValue` must
    // stay silent.
    notifier.setValue(notifier.value().withRestriction(ModelRestriction::none));
    EXPECT_EQ(changed.count(), 0);
    // Only the restriction differs here, which shows that it takes part in the comparison that
    // decides whether to signal.
    notifier.setValue(notifier.value().withRestriction(ModelRestriction::noBirthdate));
    EXPECT_EQ(changed.count(), 1);
}

// ---- Credits ----------------------------------------------------------------------------------------

// Two paid models (one the minor model at 4 credits), a stored key, the user's pick "deep".
ModelSettings pricedSettings(ModelRestriction restriction, bool withKey = true) {
    // The three prices per reply differ (3 picked, 4 minor, 2 standard), so a result tells which
    // source it came from. The minor entry leaves out its name and output price, which read as
    // empty and 0.
    ModelSettings s = ModelSettings::fromJson(parse(R"({
        "key": {"provider": "openai", "model": "gpt-4o", "hint": "…abcd"},
        "character_models": [
            {"id": "deep", "name": "Deep", "reply_credits": 3, "input_usd_per_m": 0.5, "output_usd_per_m": 1.5},
            {"id": "mistral-small-3-2-24b-instruct", "reply_credits": 4, "input_usd_per_m": 0.1}],
        "character_model": "deep", "standard_reply_credits": 2})"));
    // With a key and no restriction each price is 0, so tests of the unrestricted arithmetic have
    // to drop the key first.
    if (!withKey) {
        s.key.reset();
    }
    return s.withRestriction(restriction);
}

TEST(ModelSettingsCredits, OwnKeyPaysOnlyForAdults) {
    const ModelSettings adult = pricedSettings(ModelRestriction::none);
    EXPECT_TRUE(adult.usesOwnKey());
    EXPECT_EQ(adult.replyCredits(), 0);
    // Without the key the base of 5 would be the least charged; 0 shows that the own key comes
    // before the floor.
    EXPECT_EQ(adult.tokenCredits(5, 6000, 500), 0);

    // Both restrictions must act alike: the key is still stored, yet it no longer pays.
    for (const ModelRestriction r : {ModelRestriction::under18, ModelRestriction::noBirthdate}) {
        const ModelSettings minor = pricedSettings(r);
        EXPECT_FALSE(minor.usesOwnKey());
        // Guards the dereference in the next check.
        ASSERT_TRUE(minor.picked());
        EXPECT_EQ(minor.picked()->id, u"mistral-small-3-2-24b-instruct"_s) << "held to the minor model";
        // 4 is the listed minor model's price, neither the 3 of the pick "deep" nor the standard
        // 2.
        EXPECT_EQ(minor.replyCredits(), 4);
    }
}

TEST(ModelSettingsCredits, PickedAndMinorOptions) {
    // The default settings list no models, so both lookups have to fall through to the built-in
    // option.
    ModelSettings noBirthdate = ModelSettings{}.withRestriction(ModelRestriction::noBirthdate);
    EXPECT_EQ(noBirthdate.picked(), ModelSettings::builtInMinorOption());
    EXPECT_EQ(noBirthdate.minorOption(), ModelSettings::builtInMinorOption());
    EXPECT_EQ(noBirthdate.replyCredits(), 1);
    EXPECT_EQ(ModelSettings::builtInMinorOption(),
              (CharacterModelOption{u"mistral-small-3-2-24b-instruct"_s, u"Mistral Small 3.2"_s, 1, 0.09375,
                                    0.25}));

    // A minor model of the service's own that its list lacks: no option, the standard price.
    ModelSettings foreignMinor = noBirthdate;
    // This id is neither listed nor the built-in one, so both fallbacks miss and `replyCredits`
    // ends at `standardReplyCredits`.
    foreignMinor.minorModel = u"tiny"_s;
    EXPECT_FALSE(foreignMinor.picked());
    EXPECT_FALSE(foreignMinor.minorOption());
    EXPECT_EQ(foreignMinor.replyCredits(), 1);

    // A pick the list no longer carries is the standard model.
    ModelSettings gone = pricedSettings(ModelRestriction::none, false);
    // The id stays stored but matches no entry. Being unrestricted, the user gets the standard
    // model and not the minor one.
    gone.characterModel = u"retired"_s;
    EXPECT_FALSE(gone.picked());
    EXPECT_EQ(gone.replyCredits(), 2);
    // The base comes back unchanged. At the price of "deep" the same tokens would cost 0.5 + 1.5 =
    // 2 $, or 1000 credits.
    EXPECT_EQ(gone.tokenCredits(7, 1'000'000, 1'000'000), 7);

    EXPECT_EQ(pricedSettings(ModelRestriction::none, false).replyCredits(), 3);
    // The lookup searches the list of providers and does not consult the stored key, although that
    // key names "openai".
    EXPECT_EQ(pricedSettings(ModelRestriction::none).provider(u"openai"_s), std::nullopt)
        << "no providers listed";
}

// The rows vary the credit's worth, the input price, the base and the tokens; the output price
// stays at the 1.5 of "deep".
TEST(ModelSettingsCredits, TokenPriceTable) {
    struct Case {
        const char* name;
        double coversUsd;
        double inputPerM;
        qint64 base;
        qint64 input;
        qint64 output;
        qint64 expected;
    };
    // The first row gives 0.00375 / 0.002 = 1.875, rounded up to 2, and a base of 5 outweighs that
    // in the second. The 8000 tokens cost 0.004 $, exactly 2 credits, where the small subtraction
    // before rounding up keeps noise from making it 3.
    const Case cases[] = {
        {"6,000 in and 500 out at 0.5 and 1.5 per million: 0.00375 $, 2 credits", 0.002, 0.5, 1, 6000, 500,
         2},
        {"never below the base", 0.002, 0.5, 5, 6000, 500, 5},
        {"never below 1 with a picked model", 0.002, 0.5, 0, 0, 0, 1},
        {"a whole number of credits is not rounded up by noise", 0.002, 0.5, 0, 8000, 0, 2},
        {"covers 0: the largest of base and 1", 0.0, 0.5, 0, 6000, 500, 1},
        {"covers below 0: the base", -1.0, 0.5, 3, 6000, 500, 3},
        {"a cost that is no number: the base", 0.002, std::nan(""), 4, 6000, 500, 4},
        {"an endless cost: the base", 0.002, std::numeric_limits<double>::infinity(), 4, 6000, 500, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The key is left out, since with it each row would answer 0 before reaching the
        // arithmetic.
        ModelSettings s = pricedSettings(ModelRestriction::none, false);
        s.creditCoversUsd = c.coversUsd;
        // Index 0 is "deep", the picked model. NaN and infinity are assigned to the field because
        // JSON text has no way to write them.
        s.characterModels[0].inputUsdPerM = c.inputPerM;
        EXPECT_EQ(s.tokenCredits(c.base, c.input, c.output), c.expected);
    }
}

// ---- Decoding and texts -----------------------------------------------------------------------------

TEST(ModelSettingsDecode, TableOfAnswers) {
    struct Case {
        int status;
        const char* body;
        const char* code;  // none: the object is the answer
    };
    // Of these rows just the 200 with an object is an answer; the same body with 201 fails. Three
    // error codes come through unchanged, while an unfamiliar code, a code that is no text, or a
    // body that is no object turns into "unavailable".
    const Case cases[] = {
        {200, R"({"providers":[]})", nullptr},
        {200, "[]", "unavailable"},
        {200, "not json", "unavailable"},
        {402, R"({"error":"key_no_credit"})", "key_no_credit"},
        {400, R"({"error":"own_key_under_18"})", "own_key_under_18"},
        {400, R"({"error":"unknown_provider"})", "unknown_provider"},
        {400, R"({"error":"something_else"})", "unavailable"},
        {400, R"({"error":5})", "unavailable"},
        {204, "", "unavailable"},
        {201, R"({"providers":[]})", "unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(u"%1 %2"_s.arg(c.status).arg(QLatin1String(c.body)).toStdString());
        if (!c.code) {
            EXPECT_NO_THROW(ModelSettingsService::decode(c.status, QString::fromUtf8(c.body)));
            continue;
        }
        try {
            ModelSettingsService::decode(c.status, QString::fromUtf8(c.body));
            // Reached when `decode` returns normally; without it a row that wrongly succeeds would
            // pass unnoticed.
            ADD_FAILURE() << "no failure";
        } catch (const ModelKeyException& e) {
            // An exception of another type is not caught here and fails the test, so the type is
            // checked along with the code.
            EXPECT_EQ(e.ownKey(), QLatin1String(c.code));
        }
    }
}

TEST(ModelSettingsTexts, OwnKeyProblems) {
    const auto texts = lookupAppLocalizations(u"en");
    EXPECT_EQ(ownKeyProblemText(*texts, u"key_no_credit"_s),
              u"Your provider account has run out of credit."_s);
    EXPECT_EQ(ownKeyProblemText(*texts, u"own_key_under_18"_s), u"Your own API key can be used from 18."_s);
    EXPECT_EQ(ownKeyProblemText(*texts, u"bad_key"_s), u"That doesn't look like an API key."_s);
    // "unknown_provider" is a code that `decode` passes on, yet it shares the general sentence
    // with codes the texts do not know.
    for (const QString& other : {u"unknown_provider"_s, u"unavailable"_s, u"whatever"_s}) {
        EXPECT_EQ(ownKeyProblemText(*texts, other), u"Something went wrong. Please try again."_s);
    }
}

// ---- The service on the stand-in --------------------------------------------------------------------

const QString kKey = u"sk-live-secret-9876"_s;

class ModelSettingsServiceTest : public testing::StandInFilterTest {
protected:
    void SetUp() override {
        StandInFilterTest::SetUp();
        // A fatal failure in the base `SetUp` returns just from that function, so this has to stop
        // before `build` dereferences what it may have left unset.
        if (HasFatalFailure()) {
            return;
        }
        build();
    }
    void build(std::optional<QString> base = std::nullopt) {
        // The old service goes first; otherwise the new one would be constructed while the old one
        // still existed beside it on the same filter and preferences.
        service_.reset();
        service_ = std::make_unique<ModelSettingsService>(
            *filter_, *http_, *preferences_, base.value_or(stub_.url(fake::base::credits).toString()));
    }
    template <typename T>
    T run(QCoro::Task<T>&& task) {
        return testing::await(std::move(task));
    }
    // Turns the outcome into a text to compare: the code of a `ModelKeyException`, or "no
    // failure". Other exceptions pass through and fail the test.
    QString failureCode(QCoro::Task<ModelSettings>&& task) {
        try {
            run(std::move(task));
        } catch (const ModelKeyException& e) {
            return e.ownKey();
        }
        return u"no failure"_s;
    }
    // Reads the preferences and not the service, so it shows what a later start would find.
    QString stored() { return preferences_->getString(u"model_settings_v1"_s).value_or(u"(none)"_s); }
    // Needs at least one logged request, because `back()` on an empty list is undefined.
    QByteArray lastBody() { return stub_.log().requests().back().body; }
    // Matches by part of the path, so requests for the list under `/model-key/models` count as
    // well.
    int modelKeyRequests() {
        int n = 0;
        for (const fake::Request& r : stub_.log().requests()) {
            n += r.path.contains("/model-key"_L1) ? 1 : 0;
        }
        return n;
    }
    // Refers to the live value. A test that wants to compare before and after has to copy it.
    const ModelSettings& current() { return service_->settings().value(); }

    std::unique_ptr<ModelSettingsService> service_;
};

TEST_F(ModelSettingsServiceTest, WithoutABaseNothingIsAsked) {
    build(QString());
    EXPECT_EQ(run(service_->load()), ModelSettings{});
    EXPECT_TRUE(stub_.log().requests().empty());
}

TEST_F(ModelSettingsServiceTest, KeySavedChangedAndRemovedWithoutTheKeyWrittenDown) {
    // Debug messages have to be switched on before the calls, or a key written at that level would
    // escape the capture.
    QLoggingCategory::setFilterRules(u"*.debug=true"_s);
    async::testing::LogCapture logs;

    const ModelSettings loaded = run(service_->load());
    EXPECT_EQ(loaded.providers.size(), 3);
    EXPECT_FALSE(loaded.key);
    EXPECT_EQ(loaded.standardReplyCredits, 1);

    const ModelSettings saved = run(service_->saveKey(kKey, u"gpt-4o"_s, u"openai"_s));
    // The hint shows the last four characters of the key, 9876, and is all of it that comes back.
    EXPECT_EQ(saved.key, (SavedModelKey{u"openai"_s, u"gpt-4o"_s, u"…9876"_s}));
    EXPECT_TRUE(saved.usesOwnKey());
    EXPECT_EQ(current(), saved);
    // The key does travel in the body when it is saved, which gives the later checks for its
    // absence something to differ from.
    EXPECT_EQ(QJsonDocument::fromJson(lastBody()).object().value("api_key"_L1).toString(), kKey);

    // Changing the model sends no key.
    const ModelSettings changed = run(service_->saveKey(std::nullopt, u"o3-mini"_s, u"openai"_s));
    EXPECT_EQ(changed.key->model, u"o3-mini"_s);
    EXPECT_FALSE(QJsonDocument::fromJson(lastBody()).object().contains("api_key"_L1));
    // An empty key text is handled like no key: the model changes and no `api_key` is sent.
    run(service_->saveKey(u""_s, u"gpt-4o"_s, u"openai"_s));
    EXPECT_FALSE(QJsonDocument::fromJson(lastBody()).object().contains("api_key"_L1));

    // The refused key contains the whole of `kKey`, so the log search below covers the failing
    // path too.
    EXPECT_EQ(failureCode(service_->saveKey(u"bad-" + kKey, u"gpt-4o"_s, u"openai"_s)), u"key_invalid"_s);
    // The model is the one set by the last successful call, so the refusal changed nothing.
    EXPECT_EQ(current().key->model, u"gpt-4o"_s) << "a refused key leaves the settings";

    const ModelSettings removed = run(service_->removeKey());
    EXPECT_FALSE(removed.key);
    EXPECT_FALSE(current().key);

    // Searches for a piece from the middle of the key, so a shortened or partly masked copy is
    // found as well.
    for (const async::testing::LoggedMessage& m : logs.messages()) {
        EXPECT_FALSE(m.text.contains(u"secret"_s)) << m.text.toStdString();
    }
    // The filter rules are global to the process, so they are cleared before other tests run.
    QLoggingCategory::setFilterRules(QString());
    // Writes pending values out first; the check reads the file itself, and an old file would
    // prove nothing.
    preferences_->flush();
    QFile file(preferences_->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("secret")) << "the stored copy holds no key";
}

TEST_F(ModelSettingsServiceTest, PickingAModelAndGoingBack) {
    const ModelSettings picked = run(service_->pickCharacterModel(u"deepseek-v3"_s));
    EXPECT_EQ(picked.picked()->id, u"deepseek-v3"_s);
    EXPECT_EQ(picked.replyCredits(), 3);
    // Compares the whole body, so a pick sends the model id and nothing else.
    EXPECT_EQ(QJsonDocument::fromJson(lastBody()).object(), QJsonObject({{"model"_L1, u"deepseek-v3"_s}}));
    EXPECT_EQ(failureCode(service_->pickCharacterModel(u"nope"_s)), u"model_not_found"_s);
    const ModelSettings standard = run(service_->pickCharacterModel(std::nullopt));
    EXPECT_FALSE(standard.picked());
    // Going back sends an explicit null. A missing `model` would be undefined and fail this check.
    EXPECT_TRUE(QJsonDocument::fromJson(lastBody()).object().value("model"_L1).isNull());
}

TEST_F(ModelSettingsServiceTest, ARefusedCallLeavesSettingsAndStoredCopy) {
    // Moves the settings away from the defaults first, so that a failed call which reset them
    // would be noticed.
    run(service_->pickCharacterModel(u"llama-3-3-70b"_s));
    const QString before = stored();
    // A copy, since a reference would follow the very changes this test looks for.
    const ModelSettings settings = current();
    stub_.state<fake::ModelKeyState>().errorCode = u"too_many_tries"_s;
    EXPECT_EQ(failureCode(service_->load()), u"too_many_tries"_s);
    // Cleared so that the next failure comes from the scripted body, an array where an object is
    // expected, and not from this code.
    stub_.state<fake::ModelKeyState>().errorCode.clear();
    stub_.script(u"GET"_s, fake::base::credits + "/model-key"_L1,
                 {fake::Step::respond(fake::Reply::text("[]"))});
    EXPECT_EQ(failureCode(service_->load()), u"unavailable"_s);
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(current(), settings);
}

TEST_F(ModelSettingsServiceTest, ModelList) {
    EXPECT_EQ(run(service_->listModels(kKey, u"anthropic"_s)),
              (QStringList{u"claude-3-5-haiku"_s, u"claude-3-7-sonnet"_s, u"claude-opus-4"_s}));
    EXPECT_EQ(QJsonDocument::fromJson(lastBody()).object().value("api_key"_L1).toString(), kKey);
    // No key is given and none has been saved in this test, so there is nothing to list models
    // with.
    try {
        run(service_->listModels(std::nullopt, u"anthropic"_s));
        ADD_FAILURE() << "no stored key, yet models";
    } catch (const ModelKeyException& e) {
        EXPECT_EQ(e.ownKey(), u"bad_key"_s);
    }
    stub_.script(u"POST"_s, fake::base::credits + "/model-key/models"_L1,
                 {fake::Step::respond(fake::Reply::json(QJsonObject{{"models"_L1, "x"_L1}}))});
    // A `models` entry that is no list fails the call, while the next script shows that a wrong
    // entry inside a list is skipped: 1 is dropped and "a" stays.
    EXPECT_THROW(run(service_->listModels(kKey, u"anthropic"_s)), Exception);
    stub_.script(u"POST"_s, fake::base::credits + "/model-key/models"_L1,
                 {fake::Step::respond(fake::Reply::json(QJsonObject{{"models"_L1, QJsonArray{1, u"a"_s}}}))});
    EXPECT_EQ(run(service_->listModels(kKey, u"anthropic"_s)), QStringList{u"a"_s});
    EXPECT_FALSE(current().key) << "listing touches no settings";
}

TEST_F(ModelSettingsServiceTest, StoredCopySeedsTheNextStartAndADamagedOneIsRemoved) {
    run(service_->pickCharacterModel(u"claude-sonnet"_s));
    // No `load` follows, so what the checks see can come only from the stored copy.
    build();
    EXPECT_EQ(current().characterModel, u"claude-sonnet"_s);
    // The price of 8 comes from the model's entry, so the list was stored along with the picked
    // id.
    EXPECT_EQ(current().replyCredits(), 8);

    // Three depths of damage: text that is not JSON, JSON that is no object, and an object on
    // which `fromJson` throws.
    for (const QString& damaged : {u"{not json"_s, u"[1]"_s, uR"({"providers":"x"})"_s}) {
        // Has to be in place before `build`, as the stored copy is read when the service starts.
        preferences_->setString(u"model_settings_v1"_s, damaged);
        build();
        EXPECT_EQ(current(), ModelSettings{});
        // Removing the copy keeps a later start from meeting the same damage again.
        EXPECT_FALSE(preferences_->contains(u"model_settings_v1"_s));
    }
}

TEST_F(ModelSettingsServiceTest, RestrictionFollowsTheContentFilterWithoutARequest) {
    run(service_->saveKey(kKey, u"gpt-4o"_s, u"openai"_s));
    // Taken after the key is saved, so the comparison at the end counts just what the filter's
    // changes cause.
    const int asked = modelKeyRequests();
    QSignalSpy changes(&service_->settings(), &ModelSettingsNotifier::changed);

    // Signed in, the service's document read, no date of birth: restricted.
    testing::await(filter_->useAccount(u"token-1"_s));
    EXPECT_EQ(current().restriction, ModelRestriction::noBirthdate);
    EXPECT_FALSE(current().usesOwnKey());
    // With the key in use this would be 0, so the restriction changes the price even though the
    // key is still stored.
    EXPECT_EQ(current().replyCredits(), 1) << "the minor model's price";

    testing::await(filter_->setBirthdate(QDate(1990, 1, 1)));
    EXPECT_EQ(current().restriction, ModelRestriction::none);
    // The key pays again without being saved anew: the restriction had suspended it, not removed
    // it.
    EXPECT_TRUE(current().usesOwnKey());

    testing::await(filter_->changeBirthdate(QDate(2012, 1, 1)));
    EXPECT_EQ(current().restriction, ModelRestriction::under18);
    EXPECT_EQ(modelKeyRequests(), asked);
    // The restriction went to `noBirthdate`, `none` and `under18`, one change each. The bound is a
    // minimum, so further signals on the way are allowed.
    EXPECT_GE(changes.count(), 3);

    // Reset takes the restriction in force now, and, signed out, none.
    service_->reset();
    // The expected restriction is asked of the filter, because a reset clears the settings but not
    // the user's age state.
    EXPECT_EQ(current(), ModelSettings{}.withRestriction(ModelSettingsService::restrictionOf(*filter_)));
    EXPECT_EQ(stored(), u"(none)"_s);
    testing::await(filter_->reset());
    EXPECT_EQ(current().restriction, ModelRestriction::none);
}

}  // namespace
}  // namespace zt
