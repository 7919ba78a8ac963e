// The stand-in's profile preferences document (profile_preferences_state.h).

#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/profile_preferences_state.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/service_clock.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// The first access stores a default document, so a user who never saved anything still reads all
// four keys: null for three of them and 0 for rating_asked_at. The reference points into the
// stored map, which is how putPreferences changes it.
QJsonObject& documentOf(ProfilePreferencesState& state, const QString& user) {
    auto it = state.documents.find(user);
    if (it == state.documents.end()) {
        it = state.documents
                 .emplace(user, QJsonObject{{"ai_features"_L1, QJsonValue::Null},
                                            {"content_filter"_L1, QJsonValue::Null},
                                            {"tour_completed_at"_L1, QJsonValue::Null},
                                            {"rating_asked_at"_L1, 0}})
                 .first;
    }
    return it->second;
}

// Takes the document by value, so leaving out content_filter affects only the reply and the stored
// choice survives.
Reply answer(const ProfilePreferencesState& state, QJsonObject document) {
    if (state.omitContentFilter) {
        document.remove("content_filter"_L1);
    }
    return Reply::json(document);
}

Reply getPreferences(FakeService& service, const Request& request) {
    const QString user = bearerUser(request);
    if (user.isEmpty()) {
        return Reply::error(401, u"Missing token"_s);
    }
    ProfilePreferencesState& state = service.state<ProfilePreferencesState>();
    ++state.gets;
    return answer(state, documentOf(state, user));
}

Reply putPreferences(FakeService& service, const Request& request) {
    const QString user = bearerUser(request);
    if (user.isEmpty()) {
        return Reply::error(401, u"Missing token"_s);
    }
    const std::optional<QJsonObject> body = request.jsonObject();
    if (!body) {
        return Reply::error(400, u"Expected a JSON object"_s);
    }
    ProfilePreferencesState& state = service.state<ProfilePreferencesState>();
    ++state.puts;
    state.lastPut = *body;
    QJsonObject& document = documentOf(state, user);
    const qint64 now = service.state<ServiceClock>().nowMs();
    // Read before the loop because QJsonObject iterates in key order: "birthdate" comes before
    // "change_birthdate", so the loop would meet the flag too late.
    const bool change = body->value("change_birthdate"_L1).toBool(false);
    for (auto it = body->begin(); it != body->end(); ++it) {
        const QString key = it.key();
        if (key == u"change_birthdate"_s) {
            continue;
        }
        if (key == u"birthdate"_s) {
            // The first birthdate sticks. With "1990-01-01" stored, a PUT of "1991-01-01" is
            // passed over without an error unless change_birthdate is true.
            if (!document.value(key).isString() || change) {
                document.insert(key, it.value());
            }
            continue;
        }
        if (key == u"tour_completed"_s) {
            // The client sends a boolean but the document holds a time from the service clock.
            // False is ignored and does not clear an earlier time; rating_asked works the same
            // way.
            if (it.value().toBool(false)) {
                document.insert(u"tour_completed_at"_s, now);
            }
            continue;
        }
        if (key == u"rating_asked"_s) {
            if (it.value().toBool(false)) {
                document.insert(u"rating_asked_at"_s, now);
            }
            continue;
        }
        if (key == u"store_under_18"_s) {
            // Can only be switched on: false leaves a stored true in place.
            if (it.value().toBool(false)) {
                document.insert(key, true);
            }
            continue;
        }
        // Any other key is stored as sent, null included. The two named below also get a time, for
        // example ai_features_updated_at, even if the value did not change.
        document.insert(key, it.value());
        if (key == u"ai_features"_s || key == u"content_filter"_s) {
            document.insert(key + u"_updated_at"_s, now);
        }
    }
    // The reply is the whole merged document, not just the keys that were sent, so a passed-over
    // birthdate shows its stored value.
    return answer(state, document);
}

}  // namespace

void addProfilePreferencesRoutes(FakeService& service) {
    const QString path = base::profile + "/profile/preferences"_L1;
    service.route(u"GET"_s, path,
                  [&service](const Request& request) { return getPreferences(service, request); });
    service.route(u"PUT"_s, path,
                  [&service](const Request& request) { return putPreferences(service, request); });
}

}  // namespace zt::fake
