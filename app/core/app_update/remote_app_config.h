#pragma once
// The remote app configuration: a small JSON document the service publishes to tell builds whether
// they must or should update, with the texts of the update screen, the release notes of code-push
// patches and the alternative app icons on offer.
//
// Reading never fails: every key is optional, and a key of the wrong shape reads as empty. Numbers
// are checked before they become builds: a value that is not finite or does not fit a 64-bit
// integer is skipped like a value that is not a number.

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>

#include "core/app_update/app_version.h"
#include "core/code_push/code_push_notes.h"

namespace zt {

enum class UpdateRequirement { none, recommended, required };

struct RemoteAppConfig {
    QHash<QString, qint64> minimumBuilds;      // "min_build": platform → build
    QHash<QString, qint64> recommendedBuilds;  // "recommended_build"
    QHash<QString, QString> messages;          // "message": language code → text (never empty)
    CodePushNotes codePushNotes;               // "code_push_notes"
    QSet<QString> appIcons;                    // "app_icons": ids whose value is exactly true

    static RemoteAppConfig fromJson(const QJsonObject& json);

    // none for a build of 0 or less; required below the platform's minimum, else recommended
    // below its recommended build, else none. Comparisons are strict; a platform missing from a
    // map imposes nothing.
    UpdateRequirement requirementFor(const AppVersion& version) const;
    // The message for the language code, else the "en" one, else none.
    std::optional<QString> messageFor(const QString& language) const;

    bool operator==(const RemoteAppConfig&) const = default;
};

}  // namespace zt
