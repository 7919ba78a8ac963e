/*
 * Lets a user register a model provider key of their own and choose the model that plays the
 * characters, with both kept per user in ModelKeyState. Each handler first looks at the state's
 * errorCode, which refuses the request outright, and then checks the input against the fixed
 * tables of providers and options. Handlers that change something do so only after those checks,
 * then call stateChanged and answer with the user's full settings, so the client needs no second
 * request. The key text itself is not stored: the state holds the provider, the model and a short
 * hint. Listing a provider's models changes nothing.
 */
#include <QJsonArray>

#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/model_key_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// Every row must fill all three models: settingsOf skips them, but offers() and the models route
// walk the whole array, and a shorter row would leave null pointers in it.
struct Provider {
    const char* id;
    const char* name;
    const char* defaultModel;
    const char* keysPage;
    const char* models[3];
};

// Each default model is also in its row's list. Keep it so, because offers() looks only at the
// list and would refuse a default that is missing there.
constexpr Provider kProviders[] = {
    {"openai",
     "OpenAI",
     "gpt-4o-mini",
     "https://platform.example/api-keys",
     {"gpt-4o-mini", "gpt-4o", "o3-mini"}},
    {"anthropic",
     "Anthropic",
     "claude-3-5-haiku",
     "https://console.example/keys",
     {"claude-3-5-haiku", "claude-3-7-sonnet", "claude-opus-4"}},
    {"openrouter",
     "OpenRouter",
     "meta-llama/llama-3.3-70b",
     "https://router.example/keys",
     {"meta-llama/llama-3.3-70b", "qwen/qwen-2.5-72b", "mistral/mistral-large"}},
};

// The figures are passed on to the client unchanged; nothing here calculates with them. An id is
// checked when a user picks it and not again later, so a pick already stored outlives the removal
// of its row.
struct Option {
    const char* id;
    const char* name;
    int replyCredits;
    double inputUsdPerM;
    double outputUsdPerM;
};

// The id of the first row is also written out in settingsOf as minor_model, so the two must be
// changed together.
constexpr Option kOptions[] = {
    {"mistral-small-3-2-24b-instruct", "Mistral Small 3.2", 1, 0.09375, 0.25},
    {"llama-3-3-70b", "Llama 3.3 70B", 2, 0.6, 0.6},
    {"deepseek-v3", "DeepSeek V3", 3, 0.5, 1.5},
    {"claude-sonnet", "Claude Sonnet", 8, 3.0, 15.0},
};

// The match is exact, including case. The pointer leads into the constant table, so it stays
// valid; null means an unknown provider, which callers must check before using it.
const Provider* providerOf(const QString& id) {
    for (const Provider& p : kProviders) {
        if (id == QLatin1String(p.id)) {
            return &p;
        }
    }
    return nullptr;
}

// Compares exactly and trims nothing, so the caller has to remove surrounding spaces first.
bool offers(const Provider& p, const QString& model) {
    for (const char* m : p.models) {
        if (model == QLatin1String(m)) {
            return true;
        }
    }
    return false;
}

bool knownOption(const QString& id) {
    for (const Option& o : kOptions) {
        if (id == QLatin1String(o.id)) {
            return true;
        }
    }
    return false;
}

// Only key and character_model depend on the user; the rest is the same for everyone. A user with
// nothing stored gets both as null, so the fields are present in every answer.
QJsonObject settingsOf(const ModelKeyState& s, const QString& user) {
    QJsonArray providers;
    for (const Provider& p : kProviders) {
        providers.append(QJsonObject{{"id"_L1, QLatin1String(p.id)},
                                     {"name"_L1, QLatin1String(p.name)},
                                     {"default_model"_L1, QLatin1String(p.defaultModel)},
                                     {"keys_page"_L1, QLatin1String(p.keysPage)}});
    }
    QJsonArray options;
    for (const Option& o : kOptions) {
        options.append(QJsonObject{{"id"_L1, QLatin1String(o.id)},
                                   {"name"_L1, QLatin1String(o.name)},
                                   {"reply_credits"_L1, o.replyCredits},
                                   {"input_usd_per_m"_L1, o.inputUsdPerM},
                                   {"output_usd_per_m"_L1, o.outputUsdPerM}});
    }
    const auto key = s.keys.find(user);
    const auto picked = s.characterModels.find(user);
    return {{"providers"_L1, providers},
            {"key"_L1, key == s.keys.end() ? QJsonValue(QJsonValue::Null) : QJsonValue(key->second)},
            {"character_models"_L1, options},
            {"character_model"_L1,
             picked == s.characterModels.end() ? QJsonValue(QJsonValue::Null) : QJsonValue(picked->second)},
            {"standard_reply_credits"_L1, 1},
            {"credit_covers_usd"_L1, 0.002},
            {"minor_model"_L1, u"mistral-small-3-2-24b-instruct"_s}};
}

// The provider's verdict on a key, as the hosted service's test call would give it; empty: accepted.
QString keyProblem(const QString& key) {
    // The form is checked before the prefixes, so a prefix counts only in a key of at least 8
    // characters. "bad-1" has 5 and gives bad_key, while "bad-1234" has 8 and gives key_invalid;
    // likewise "broke-12" gives key_no_credit.
    if (key.size() < 8 || key.contains(u' ')) {
        return u"bad_key"_s;
    }
    if (key.startsWith("bad-"_L1)) {
        return u"key_invalid"_s;
    }
    if (key.startsWith("broke-"_L1)) {
        return u"key_no_credit"_s;
    }
    return {};
}

// Every refusal here has status 400, so a client can tell them apart only by the code.
Reply refused(const QString& code) {
    return Reply::json(QJsonObject{{"error"_L1, code}}, 400);
}

// Writes two objects keyed by user. keyFromJson reads the same two names, so they must change
// together.
QJsonObject keyToJson(const ModelKeyState& s) {
    QJsonObject keys;
    for (const auto& [user, key] : s.keys) {
        keys.insert(user, key);
    }
    QJsonObject picked;
    for (const auto& [user, model] : s.characterModels) {
        picked.insert(user, model);
    }
    return {{"keys"_L1, keys}, {"character_models"_L1, picked}};
}

// A missing section reads as an empty object and adds nothing. Users in the JSON overwrite their
// entries in the state; others already there are kept.
void keyFromJson(ModelKeyState& s, const QJsonObject& json) {
    const QJsonObject keys = json.value("keys"_L1).toObject();
    for (auto it = keys.constBegin(); it != keys.constEnd(); ++it) {
        s.keys[it.key()] = it.value().toObject();
    }
    const QJsonObject picked = json.value("character_models"_L1).toObject();
    for (auto it = picked.constBegin(); it != picked.constEnd(); ++it) {
        s.characterModels[it.key()] = it.value().toString();
    }
}

}  // namespace

void addModelKeyRoutes(FakeService& service) {
    // The variable has the same name as the namespace. That works because a name before :: is
    // looked up only among namespaces, types and templates, so base::credits still means the
    // namespace.
    const QString base = base::credits + "/model-key"_L1;
    service.persist<ModelKeyState>(u"model_key"_s, keyToJson, keyFromJson);

    service.route(u"GET"_s, base, [&service](const Request& request) {
        ModelKeyState& s = service.state<ModelKeyState>();
        // Unlike a failure that works once, this code is not reset here: requests go on being
        // refused for as long as it is set.
        if (!s.errorCode.isEmpty()) {
            return refused(s.errorCode);
        }
        return Reply::json(settingsOf(s, bearerUser(request)));
    });
    service.route(u"PUT"_s, base, [&service](const Request& request) {
        ModelKeyState& s = service.state<ModelKeyState>();
        if (!s.errorCode.isEmpty()) {
            return refused(s.errorCode);
        }
        const QString user = bearerUser(request);
        const QJsonObject body = request.jsonObject().value_or(QJsonObject());
        const Provider* provider = providerOf(body.value("provider"_L1).toString());
        if (!provider) {
            return refused(u"unknown_provider"_s);
        }
        // Trimmed first, so a name of only spaces counts as missing and gives bad_model. A name
        // the provider does not offer gives model_not_found.
        const QString model = body.value("model"_L1).toString().trimmed();
        if (model.isEmpty()) {
            return refused(u"bad_model"_s);
        }
        if (!offers(*provider, model)) {
            return refused(u"model_not_found"_s);
        }
        QString hint;
        // Presence decides, not content: an empty api_key is still a key being set, and keyProblem
        // refuses it as too short. Leaving the field out means keeping the stored key and changing
        // only the model.
        if (body.contains("api_key"_L1)) {
            const QString key = body.value("api_key"_L1).toString();
            if (const QString problem = keyProblem(key); !problem.isEmpty()) {
                return refused(problem);
            }
            // Only the last four characters are kept, enough for the user to recognise the key:
            // one ending in "5678" is shown as "…5678". keyProblem has already made sure there are
            // at least 8.
            hint = u"…"_s + key.right(4);
        } else {
            // A key belongs to one provider, so switching to another needs a new api_key. For the
            // same provider the old hint is carried over, because the entry below is replaced as a
            // whole.
            const auto stored = s.keys.find(user);
            if (stored == s.keys.end() ||
                stored->second.value("provider"_L1).toString() != QLatin1String(provider->id)) {
                return refused(u"bad_key"_s);
            }
            hint = stored->second.value("hint"_L1).toString();
        }
        s.keys[user] =
            QJsonObject{{"provider"_L1, QLatin1String(provider->id)}, {"model"_L1, model}, {"hint"_L1, hint}};
        service.stateChanged();
        return Reply::json(settingsOf(s, user));
    });
    service.route(u"DELETE"_s, base, [&service](const Request& request) {
        ModelKeyState& s = service.state<ModelKeyState>();
        if (!s.errorCode.isEmpty()) {
            return refused(s.errorCode);
        }
        const QString user = bearerUser(request);
        // Erasing for a user without a key does nothing, so repeating the request gives the same
        // answer. The character model they picked is kept.
        s.keys.erase(user);
        service.stateChanged();
        return Reply::json(settingsOf(s, user));
    });
    service.route(u"PUT"_s, base + "/character-model"_L1, [&service](const Request& request) {
        ModelKeyState& s = service.state<ModelKeyState>();
        if (!s.errorCode.isEmpty()) {
            return refused(s.errorCode);
        }
        const QString user = bearerUser(request);
        // A null or missing model, which includes a body that is not a JSON object, removes the
        // pick. A value of another type, such as a number, reads as an empty string and is refused
        // as unknown.
        const QJsonValue model = request.jsonObject().value_or(QJsonObject()).value("model"_L1);
        if (model.isNull() || model.isUndefined()) {
            s.characterModels.erase(user);
        } else if (!knownOption(model.toString())) {
            return refused(u"model_not_found"_s);
        } else {
            s.characterModels[user] = model.toString();
        }
        service.stateChanged();
        return Reply::json(settingsOf(s, user));
    });
    // Lets a client check a key and see the models before saving: nothing is stored and
    // stateChanged is not called.
    service.route(u"POST"_s, base + "/models"_L1, [&service](const Request& request) {
        ModelKeyState& s = service.state<ModelKeyState>();
        if (!s.errorCode.isEmpty()) {
            return refused(s.errorCode);
        }
        const QJsonObject body = request.jsonObject().value_or(QJsonObject());
        const Provider* provider = providerOf(body.value("provider"_L1).toString());
        if (!provider) {
            return refused(u"unknown_provider"_s);
        }
        // A key sent along is judged by the same rules as when saving. Without one, the user must
        // already have a key stored.
        if (body.contains("api_key"_L1)) {
            if (const QString problem = keyProblem(body.value("api_key"_L1).toString()); !problem.isEmpty()) {
                return refused(problem);
            }
        } else if (!s.keys.contains(bearerUser(request))) {
            return refused(u"bad_key"_s);
        }
        QJsonArray models;
        for (const char* m : provider->models) {
            models.append(QLatin1String(m));
        }
        return Reply::json(QJsonObject{{"models"_L1, models}});
    });
}

}  // namespace zt::fake
