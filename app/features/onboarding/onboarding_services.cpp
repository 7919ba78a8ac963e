#include "features/onboarding/onboarding_services.h"

#include <QJsonArray>
#include <QJsonObject>

#include "libs/cognito/jwt.h"

namespace zt {

AgeSignalsSource::~AgeSignalsSource() = default;

AgeSignalsService::AgeSignalsService(prefs::Preferences&, ContentFilterService&,
                                     std::unique_ptr<AgeSignalsSource> source, async::Clock&, Test promptGate)
    : source_(std::move(source)), promptGate_(std::move(promptGate)) {}

AgeSignalsService::~AgeSignalsService() = default;

TourService::TourService(std::unique_ptr<HttpTourApi> api, prefs::Preferences&) : api_(std::move(api)) {}

TourService::~TourService() = default;

QStringList idTokenGroups(const QString& idToken) {
    QStringList groups;
    const std::optional<QJsonObject> claims = cognito::jwtClaims(idToken);
    if (!claims) {
        return groups;
    }
    for (const QJsonValue& group : claims->value(QStringLiteral("cognito:groups")).toArray()) {
        if (group.isString()) {
            groups.append(group.toString());
        }
    }
    return groups;
}

CodePushUpdater::~CodePushUpdater() = default;

std::unique_ptr<CodePushUpdater> codePushUpdaterForThisBuild() {
    return nullptr;
}

CodePushController::CodePushController(AccountGroups groups, prefs::Preferences&, QString versionText,
                                       std::unique_ptr<CodePushUpdater> updater)
    : groups_(std::move(groups)), versionText_(std::move(versionText)), updater_(std::move(updater)) {}

CodePushController::~CodePushController() = default;

CodePushPrompt::CodePushPrompt(CodePushController&, CalmTest calm, qint64 retryMs)
    : calm_(std::move(calm)), retryMs_(retryMs) {}

}  // namespace zt
