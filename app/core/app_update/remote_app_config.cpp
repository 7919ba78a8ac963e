/*
 * Turns the service's JSON document into lookup tables and answers from them which update a build
 * needs and which text goes with it. fromJson() filters while reading: a bad entry is left out and
 * its neighbours stay, so the lookups need no checks of their own. requirementFor() and
 * messageFor() only read the finished tables.
 */
#include "core/app_update/remote_app_config.h"

#include <cmath>

namespace zt {

namespace {

// A number of the document as a build: truncated towards zero; none when it is not a finite
// number that fits the 64-bit range (converting such a double would be undefined).
std::optional<qint64> buildOf(const QJsonValue& value) {
    // A number written as a string, such as "40", is refused here.
    if (!value.isDouble()) {
        return std::nullopt;
    }
    // 30.9 becomes 30, so build 30 meets that minimum and build 29 does not.
    const double number = std::trunc(value.toDouble());
    // 2^63 is exactly representable; every double below it in magnitude converts safely.
    constexpr double limit = 9223372036854775808.0;
    // The bounds differ on purpose: -2^63 fits a qint64, 2^63 does not.
    if (!std::isfinite(number) || number >= limit || number < -limit) {
        return std::nullopt;
    }
    return static_cast<qint64>(number);
}

QHash<QString, qint64> buildsOf(const QJsonValue& value) {
    QHash<QString, qint64> builds;
    if (!value.isObject()) {
        return builds;
    }
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (const std::optional<qint64> build = buildOf(it.value())) {
            builds.insert(it.key(), *build);
        }
    }
    return builds;
}

}  // namespace

RemoteAppConfig RemoteAppConfig::fromJson(const QJsonObject& json) {
    RemoteAppConfig config;
    // A missing key yields an undefined value, which is no object and so gives an empty table.
    config.minimumBuilds = buildsOf(json.value(QStringLiteral("min_build")));
    config.recommendedBuilds = buildsOf(json.value(QStringLiteral("recommended_build")));
    const QJsonValue messages = json.value(QStringLiteral("message"));
    if (messages.isObject()) {
        const QJsonObject object = messages.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            // An empty text is left out so that messageFor() falls through to "en" instead of
            // returning a blank message.
            if (it.value().isString() && !it.value().toString().isEmpty()) {
                config.messages.insert(it.key(), it.value().toString());
            }
        }
    }
    const QJsonValue notes = json.value(QStringLiteral("code_push_notes"));
    if (notes.isObject()) {
        config.codePushNotes = CodePushNotes::fromJson(notes);
    }
    const QJsonValue icons = json.value(QStringLiteral("app_icons"));
    if (icons.isObject()) {
        const QJsonObject object = icons.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            // Only a real true counts; 1 and "true" do not.
            if (it.value().isBool() && it.value().toBool()) {
                config.appIcons.insert(it.key());
            }
        }
    }
    return config;
}

UpdateRequirement RemoteAppConfig::requirementFor(const AppVersion& version) const {
    // An unknown build number reads as 0 and would otherwise fall below every positive minimum.
    if (version.build <= 0) {
        return UpdateRequirement::none;
    }
    // The minimum is tested first because it outranks the recommendation: with a minimum of 31 and
    // a recommended build of 40, build 30 is required to update, not just advised.
    if (const auto minimum = minimumBuilds.constFind(version.platform);
        minimum != minimumBuilds.constEnd() && version.build < *minimum) {
        return UpdateRequirement::required;
    }
    if (const auto recommended = recommendedBuilds.constFind(version.platform);
        recommended != recommendedBuilds.constEnd() && version.build < *recommended) {
        return UpdateRequirement::recommended;
    }
    return UpdateRequirement::none;
}

std::optional<QString> RemoteAppConfig::messageFor(const QString& language) const {
    if (const auto text = messages.constFind(language); text != messages.constEnd()) {
        return *text;
    }
    if (const auto english = messages.constFind(QStringLiteral("en")); english != messages.constEnd()) {
        return *english;
    }
    return std::nullopt;
}

}  // namespace zt
