#pragma once
// The stand-in's user profiles: the public face of each account (user name, display name, avatar
// picture) as the profile interface's answers carry it, and what the own-profile routes keep (the
// terms agreed to, the interface language, profile pictures on their way, bug reports, attribution
// tokens). One instance per service (`service.state<ProfilesState>()`); the seed fills it and it
// lasts in the state folder ("profiles").
//
// A profile object: {"user_id", "username", "display_name", "avatar_url"}. Picture addresses are kept as
// paths of this service ("/files/seed/…"): the port changes between runs, and answers make them absolute
// (FakeService::resolveFilePaths).
//
// Own-profile routes (base::profile + "/profile…", routes_profile.cpp), the caller named by its token:
//   PUT  /username  {"username"}   → 200; 409 taken by another user; 400 empty or holding "@"
//   POST /picture/upload-url {"file_type"} → {"upload_url" (the storage route), "cdn_url", "image_id"}
//   PUT  /picture   {"image_id"}   → 200; 400 while the upload has not arrived (and `pictureNotReady`
//                                    more times); 402 an animated picture; 422 {"error":
//                                    "picture_not_allowed"} while `refusePictures`; then
//                                    "profilePictureUpdated" to every socket
//   PUT  /password  {"password"}   → 200; 400 {"error"} under 8 characters; 500 HTML while `failPasswords`
//   PUT  /locale    {"locale"}     → 200
//   POST /apple-ads {"token"}      → 200; 400 an empty token
//   GET  /terms                    → {"required", "version", "accepted"?}
//   POST /terms     {"version"}    → the status after it; 409 a version that is not the current one
//   POST /bug-report {…}           → 201
// A username change sends "usernameUpdated" to every socket. Passwords are never kept, only that one
// was set.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <set>

namespace zt::fake {

struct ProfilesState {
    std::map<QString, QJsonObject> byUserId;

    QString termsVersion;                       // the version on offer; "" offers none
    std::map<QString, QString> acceptedTerms;   // user id → version agreed to
    std::map<QString, QString> locales;         // user id → language code
    std::map<QString, QString> pictureUploads;  // image id → content type asked for
    int nextPicture = 1;
    std::set<QString> passwordSet;  // user ids
    QList<QJsonObject> bugReports;  // bodies, with "user_id"
    QStringList appleAdsTokens;

    // Knobs for tests.
    int pictureNotReady = 0;  // answers 400 this many more times
    bool refusePictures = false;
    bool failPasswords = false;

    const QJsonObject* find(const QString& userId) const {
        const auto it = byUserId.find(userId);
        return it == byUserId.end() ? nullptr : &it->second;
    }

    // Whether the user still has the offered version to agree to.
    bool termsRequired(const QString& userId) const {
        const auto it = acceptedTerms.find(userId);
        return !termsVersion.isEmpty() && (it == acceptedTerms.end() || it->second != termsVersion);
    }
};

}  // namespace zt::fake
