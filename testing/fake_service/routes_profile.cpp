// The own-profile routes of the profile interface on the stand-in (profiles_state.h): username,
// picture, password, language, attribution token, terms and bug reports; and GET of stored uploads so
// that a new picture shows.

#include <QJsonArray>

#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/profiles_state.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/upload_store.h"
#include "testing/fake_service/user_pool_state.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// A body that is missing or not a JSON object becomes an empty one. The handlers then read empty
// strings from it and answer with their own error for the missing field.
QJsonObject bodyOf(const Request& request) {
    return request.jsonObject().value_or(QJsonObject());
}

// Creates the profile on first use and returns a reference into byUserId, so that what the callers
// insert is kept.
QJsonObject& profileOf(ProfilesState& state, const QString& user) {
    QJsonObject& profile = state.byUserId[user];
    if (profile.isEmpty()) {
        profile.insert("user_id"_L1, user);
    }
    return profile;
}

// The user pool's copy of the attribute, so that a fresh sign-in reads the new value too.
void setPoolAttribute(FakeService& service, const QString& user, const QString& name, const QString& value) {
    UserPoolState& pool = service.state<UserPoolState>();
    const auto it = pool.users.find(user);
    // A user who is not in the pool has no copy to update; the caller goes on as usual.
    if (it == pool.users.end()) {
        return;
    }
    // An attribute that exists is overwritten in place and the append is reached only when none
    // matched, so repeated calls add no second pair with the same name.
    for (auto& attribute : it->attributes) {
        if (attribute.first == name) {
            attribute.second = value;
            return;
        }
    }
    it->attributes.append(qMakePair(name, value));
}

Reply updateUsername(FakeService& service, const Request& request) {
    const QString user = bearerUser(request);
    if (user.isEmpty()) {
        return Reply::error(401, u"Missing token"_s);
    }
    ProfilesState& state = service.state<ProfilesState>();
    const QString name = bodyOf(request).value("username"_L1).toString().trimmed();
    // The name is already trimmed, so one made of spaces counts as empty.
    if (name.isEmpty() || name.contains(u'@')) {
        return Reply::error(400, u"Invalid username"_s, u"invalid_username"_s);
    }
    // Names are compared without regard to case. The user's own entry is skipped, so "Anna" may
    // become "anna", while another user asking for "ANNA" gets 409.
    for (const auto& [id, profile] : state.byUserId) {
        if (id != user && profile.value("username"_L1).toString().compare(name, Qt::CaseInsensitive) == 0) {
            return Reply::error(409, u"Username is taken"_s, u"username_taken"_s);
        }
    }
    QJsonObject& profile = profileOf(state, user);
    // Must be read before the insert below overwrites it; the broadcast carries both names.
    const QString old = profile.value("username"_L1).toString();
    profile.insert("username"_L1, name);
    profile.insert("display_name"_L1, name);
    setPoolAttribute(service, user, u"preferred_username"_s, name);
    setPoolAttribute(service, user, u"name"_s, name);
    service.stateChanged();
    service.sockets().broadcastJson({{"action"_L1, u"usernameUpdated"_s},
                                     {"user_id"_L1, user},
                                     {"old_username"_L1, old},
                                     {"new_username"_L1, name}});
    return Reply::json(QJsonObject{{"success"_L1, true}, {"username"_L1, name}});
}

// The first step of a picture change: it reserves an image id and hands out its address.
// setPicture accepts only ids reserved here, and only once the upload store holds an object under
// that id.
Reply pictureUploadUrl(FakeService& service, const Request& request) {
    ProfilesState& state = service.state<ProfilesState>();
    // The declared type is kept with the id, since setPicture decides by it; a missing one or one
    // that is not a string counts as JPEG.
    const QString type = bodyOf(request).value("file_type"_L1).toString(u"image/jpeg"_s);
    // The counter moves on with each call, so ids do not repeat: at 7 this gives avatar-7 and
    // leaves 8 for the next.
    const QString imageId = u"avatar-%1"_s.arg(state.nextPicture++);
    state.pictureUploads[imageId] = type;
    service.stateChanged();
    const QString address = service.url(QString::fromLatin1(kUploadPath) + u"/"_s + imageId).toString();
    // Both addresses are the same because storedUpload serves the object under the path it was
    // uploaded to.
    return Reply::json(
        QJsonObject{{"upload_url"_L1, address}, {"cdn_url"_L1, address}, {"image_id"_L1, imageId}});
}

Reply setPicture(FakeService& service, const Request& request) {
    const QString user = bearerUser(request);
    if (user.isEmpty()) {
        return Reply::error(401, u"Missing token"_s);
    }
    ProfilesState& state = service.state<ProfilesState>();
    const QString imageId = bodyOf(request).value("image_id"_L1).toString();
    if (!state.pictureUploads.count(imageId)) {
        return Reply::error(404, u"No such picture"_s);
    }
    // pictureNotReady counts down the refusals still to give: at 2, two calls answer not_ready and
    // the third passes if the object is stored. When only the object is missing the counter is
    // already 0, and max keeps it from going negative.
    if (state.pictureNotReady > 0 || !service.state<UploadStore>().objects.contains(imageId)) {
        state.pictureNotReady = std::max(0, state.pictureNotReady - 1);
        return Reply::error(400, u"The picture is still being processed"_s, u"not_ready"_s);
    }
    if (state.refusePictures) {
        return Reply::json(QJsonObject{{"error"_L1, u"picture_not_allowed"_s}}, 422);
    }
    // This looks at the type declared to pictureUploadUrl, not at the stored bytes. The check of
    // pictureUploads above guarantees that at() finds the id.
    if (state.pictureUploads.at(imageId) == u"image/gif"_s) {
        return Reply::error(402, u"Animated pictures cost credits"_s, u"insufficient_credits"_s);
    }
    const QString path = QString::fromLatin1(kUploadPath) + u"/"_s + imageId;
    QJsonObject& profile = profileOf(state, user);
    // The profile keeps only the path, whereas the pool attribute and the broadcast get the full
    // address from service.url.
    profile.insert("avatar_url"_L1, path);
    setPoolAttribute(service, user, u"picture"_s, service.url(path).toString());
    service.stateChanged();
    service.sockets().broadcastJson({{"action"_L1, u"profilePictureUpdated"_s},
                                     {"user_id"_L1, user},
                                     {"username"_L1, profile.value("username"_L1).toString()},
                                     {"picture_url"_L1, service.url(path).toString()}});
    return Reply::json(QJsonObject{{"success"_L1, true}});
}

Reply setPassword(FakeService& service, const Request& request) {
    const QString user = bearerUser(request);
    if (user.isEmpty()) {
        return Reply::error(401, u"Missing token"_s);
    }
    ProfilesState& state = service.state<ProfilesState>();
    // Tested before the length, so with the switch on even a short password gets this answer. The
    // body is HTML, unlike the JSON errors of the other branches.
    if (state.failPasswords) {
        return Reply::text("<html><body>Internal Server Error</body></html>", 500, "text/html");
    }
    // The length is in UTF-16 units: 7 are refused, 8 pass.
    if (bodyOf(request).value("password"_L1).toString().size() < 8) {
        return Reply::json(QJsonObject{{"error"_L1, u"Password must be at least 8 characters"_s}}, 400);
    }
    // Only the fact that a password was set is kept, here and in the pool attribute; the password
    // itself is not stored.
    state.passwordSet.insert(user);
    setPoolAttribute(service, user, u"custom:password_set"_s, u"true"_s);
    service.stateChanged();
    return Reply::json(QJsonObject{{"success"_L1, true}});
}

Reply setLocale(FakeService& service, const Request& request) {
    const QString user = bearerUser(request);
    const QString locale = bodyOf(request).value("locale"_L1).toString();
    if (user.isEmpty() || locale.isEmpty()) {
        // A missing user outranks a missing locale: if both are absent the status is 401, and 400
        // means that the bearer was accepted.
        return Reply::error(user.isEmpty() ? 401 : 400, u"Invalid request"_s);
    }
    service.state<ProfilesState>().locales[user] = locale;
    service.stateChanged();
    return Reply::json(QJsonObject{{"success"_L1, true}});
}

// Works without a bearer token, so the attribution tokens are kept in one list that is not tied to
// users.
Reply appleAds(FakeService& service, const Request& request) {
    const QString token = bodyOf(request).value("token"_L1).toString();
    if (token.isEmpty()) {
        return Reply::error(400, u"Missing token"_s);
    }
    service.state<ProfilesState>().appleAdsTokens.append(token);
    return Reply::json(QJsonObject{{"success"_L1, true}});
}

// Shared by getTerms and acceptTerms so that both answer in the same form. The "accepted" key is
// left out until the user has accepted some version; it may name an older one than "version".
QJsonObject termsOf(const ProfilesState& state, const QString& user) {
    QJsonObject answer{{"required"_L1, state.termsRequired(user)}, {"version"_L1, state.termsVersion}};
    const auto accepted = state.acceptedTerms.find(user);
    if (accepted != state.acceptedTerms.end()) {
        answer.insert("accepted"_L1, accepted->second);
    }
    return answer;
}

Reply getTerms(FakeService& service, const Request& request) {
    const QString user = bearerUser(request);
    if (user.isEmpty()) {
        return Reply::error(401, u"Missing token"_s);
    }
    return Reply::json(termsOf(service.state<ProfilesState>(), user));
}

Reply acceptTerms(FakeService& service, const Request& request) {
    const QString user = bearerUser(request);
    if (user.isEmpty()) {
        return Reply::error(401, u"Missing token"_s);
    }
    ProfilesState& state = service.state<ProfilesState>();
    const QString version = bodyOf(request).value("version"_L1).toString();
    // Only the version on offer can be accepted: with "2" on offer, "1" gets 409 and leaves the
    // earlier acceptance alone.
    if (version.isEmpty() || version != state.termsVersion) {
        return Reply::error(409, u"That version is not offered"_s, u"version_mismatch"_s);
    }
    state.acceptedTerms[user] = version;
    service.stateChanged();
    // Built after the acceptance is stored, so the reply already reflects it.
    return Reply::json(termsOf(state, user));
}

Reply bugReport(FakeService& service, const Request& request) {
    QJsonObject report = bodyOf(request);
    if (report.value("description"_L1).toString().trimmed().isEmpty()) {
        return Reply::error(400, u"A description is required"_s);
    }
    // Overwrites any user_id in the body with the bearer's. A report without a valid bearer is
    // still taken, with an empty user_id.
    report.insert("user_id"_L1, bearerUser(request));
    service.state<ProfilesState>().bugReports.append(report);
    service.stateChanged();
    return Reply::json(QJsonObject{{"success"_L1, true}}, 201);
}

Reply storedUpload(FakeService& service, const Request& request) {
    const UploadStore& store = service.state<UploadStore>();
    const auto it = store.objects.constFind(request.param(u"key"_s));
    if (it == store.objects.cend()) {
        return Reply::error(404, u"No such object"_s);
    }
    // Objects stored without a content type are served as plain bytes, so the reply always names a
    // type.
    const QByteArray type =
        it->contentType.isEmpty() ? QByteArray("application/octet-stream") : it->contentType.toUtf8();
    return Reply::text(it->body, 200, type);
}

}  // namespace

void addProfileRoutes(FakeService& service) {
    const QString base = QString(base::profile) + "/profile"_L1;
    // The inner lambda takes handler by value because it outlives this call of add; a reference to
    // the parameter would dangle once add returns.
    auto add = [&service](const QString& method, const QString& path,
                          Reply (*handler)(FakeService&, const Request&)) {
        service.route(method, path,
                      [&service, handler](const Request& request) { return handler(service, request); });
    };
    add(u"PUT"_s, base + "/username"_L1, updateUsername);
    add(u"POST"_s, base + "/picture/upload-url"_L1, pictureUploadUrl);
    add(u"PUT"_s, base + "/picture"_L1, setPicture);
    add(u"PUT"_s, base + "/password"_L1, setPassword);
    add(u"PUT"_s, base + "/locale"_L1, setLocale);
    add(u"POST"_s, base + "/apple-ads"_L1, appleAds);
    add(u"GET"_s, base + "/terms"_L1, getTerms);
    add(u"POST"_s, base + "/terms"_L1, acceptTerms);
    add(u"POST"_s, base + "/bug-report"_L1, bugReport);
    // This route lies outside the profile base: its path must match the addresses that
    // pictureUploadUrl and setPicture build from kUploadPath. The <key> part is the image id.
    add(u"GET"_s, QString::fromLatin1(kUploadPath) + u"/<key>"_s, storedUpload);
}

}  // namespace zt::fake
