/*
 * Sorts ad SDK errors into the app's failure kinds, answers for the Google back end with fixed
 * values, and hands ad events to the crash reporter. Classification depends on its arguments alone
 * and tries the domain, then the message, then a code table. The Google back end keeps no state,
 * and the telemetry methods each build one record and pass it on at once.
 */
#include "core/services/ads/ads_platform.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTimer>

#include "libs/crash_reporting/crash_reporter.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

QString adBackendName(std::optional<AdBackend> backend) {
    if (!backend) {
        return u"null"_s;
    }
    return *backend == AdBackend::admob ? u"admob"_s : u"petal"_s;
}

// Code 3 means this for show errors; in a load error fromSdk reads the same number as noFill. The
// Huawei domain tested here is the reward one, not the domain that fromSdk compares.
bool AdPlatformError::appNotInForeground() const {
    return errorCode == 3 &&
           (errorDomain == "com.google.android.gms.ads"_L1 || errorDomain == "com.huawei.hms.ads.reward"_L1);
}

// The text is matched as a part because more may follow it, as in "Ad too large for window 5".
// This match is case-sensitive, unlike those in fromSdk.
bool AdPlatformError::wrongOrientation() const {
    return errorDomain == "com.google.admob"_L1 && errorMessage.contains("Ad too large for window"_L1);
}

QString AdPlatformError::toString() const {
    // Domain and text go in through one arg call, so a "%" sequence inside the domain is not taken
    // for a placeholder.
    return u"AdPlatformError(%1, %2, %3)"_s.arg(errorCode).arg(errorDomain, errorMessage);
}

QString adLoadFailureKindName(AdLoadFailureKind kind) {
    switch (kind) {
        case AdLoadFailureKind::consentRequired:
            return u"consentRequired"_s;
        case AdLoadFailureKind::frequencyCap:
            return u"frequencyCap"_s;
        case AdLoadFailureKind::internal:
            return u"internal"_s;
        case AdLoadFailureKind::invalidRequest:
            return u"invalidRequest"_s;
        case AdLoadFailureKind::network:
            return u"network"_s;
        case AdLoadFailureKind::noFill:
            return u"noFill"_s;
        case AdLoadFailureKind::throttled:
            return u"throttled"_s;
        case AdLoadFailureKind::timeout:
            return u"timeout"_s;
        case AdLoadFailureKind::webViewUnavailable:
            return u"webViewUnavailable"_s;
    }
    // Reached only for a value outside the enumerators; without a default label the compiler can
    // warn when a new kind is not handled.
    return u"internal"_s;
}

AdLoadFailure AdLoadFailure::fromSdk(int code, const QString& domain, bool isIOS, const QString& message) {
    auto made = [&](AdLoadFailureKind kind) { return AdLoadFailure{kind, code, domain, message}; };
    // This domain is settled by code alone, before any text is read: code 4 with the message
    // "network error" is throttled, not network.
    if (domain == "com.huawei.hms.ads"_L1) {
        switch (code) {
            case 1:
            case 5:
            case 8:
                return made(AdLoadFailureKind::invalidRequest);
            case 2:
                return made(AdLoadFailureKind::network);
            case 3:
                return made(AdLoadFailureKind::noFill);
            case 4:
                return made(AdLoadFailureKind::throttled);
            default:
                return made(AdLoadFailureKind::internal);
        }
    }
    const QString text = message.toLower();
    // The words must be given in lower case, because they are compared with the lowered message.
    auto has = [&text](std::initializer_list<QLatin1StringView> words) {
        for (QLatin1StringView w : words) {
            if (text.contains(w)) {
                return true;
            }
        }
        return false;
    };
    // Texts come before codes because they say more: code 1 with "Reached the Frequency Cap for
    // this ad" is frequencyCap, while the code alone would give invalidRequest off iOS.
    if (has({"frequency cap"_L1})) {
        return made(AdLoadFailureKind::frequencyCap);
    }
    if (has({"javascriptengine"_L1, "webview"_L1})) {
        return made(AdLoadFailureKind::webViewUnavailable);
    }
    if (has({"too many recently failed requests"_L1})) {
        return made(AdLoadFailureKind::throttled);
    }
    // Tested before the timeout words, so "Network error: timed out" counts as network.
    if (has({"unable to resolve host"_L1, "error while connecting to ad server"_L1,
             "no address associated"_L1, "network is unreachable"_L1, "network error"_L1,
             "internet connection appears to be offline"_L1})) {
        return made(AdLoadFailureKind::network);
    }
    if (has({"timeout"_L1, "timed out"_L1})) {
        return made(AdLoadFailureKind::timeout);
    }
    if (has({"no fill"_L1, "no ad to show"_L1})) {
        return made(AdLoadFailureKind::noFill);
    }
    // The two tables must stay apart, as the same number differs between them: 1 is invalidRequest
    // here and noFill on iOS, 0 is internal here and invalidRequest there.
    if (!isIOS) {
        switch (code) {
            case 1:
            case 8:
            case 10:
            case 11:
                return made(AdLoadFailureKind::invalidRequest);
            case 2:
                return made(AdLoadFailureKind::network);
            case 3:
            case 9:
                return made(AdLoadFailureKind::noFill);
            default:
                return made(AdLoadFailureKind::internal);
        }
    }
    switch (code) {
        case 0:
        case 12:
        case 20:
            return made(AdLoadFailureKind::invalidRequest);
        case 1:
        case 9:
            return made(AdLoadFailureKind::noFill);
        case 2:
            return made(AdLoadFailureKind::network);
        case 5:
            return made(AdLoadFailureKind::timeout);
        default:
            return made(AdLoadFailureKind::internal);
    }
}

QString AdLoadFailure::toString() const {
    return u"AdLoadFailure(%1, code: %2, %3)"_s.arg(adLoadFailureKindName(kind))
        .arg(errorCode)
        .arg(errorMessage);
}

LoadedRewardedAd::~LoadedRewardedAd() = default;
AdsPlatform::~AdsPlatform() = default;
AdTelemetry::~AdTelemetry() = default;

// ---- GoogleAdsPlatform ----

QCoro::Task<void> GoogleAdsPlatform::refreshConsentInfo() {
    co_return;
}

QCoro::Task<void> GoogleAdsPlatform::gatherConsent() {
    co_return;
}

QCoro::Task<bool> GoogleAdsPlatform::canRequestAds() {
    co_return false;
}

QCoro::Task<bool> GoogleAdsPlatform::hasTrackingDecision() {
    co_return true;
}

QCoro::Task<bool> GoogleAdsPlatform::resolveTracking() {
    co_return true;
}

QCoro::Task<void> GoogleAdsPlatform::initializeSdk() {
    co_return;
}

void GoogleAdsPlatform::loadRewarded(const QString&, LoadError onError, Loaded) {
    // No ad SDK here: the load fails on the next turn, as an SDK's answer would.
    QTimer::singleShot(0, [onError = std::move(onError)] {
        // The closure owns onError, since the parameter is gone when the timer fires. fromSdk
        // finds none of its phrases in this text, and code 0 off iOS then gives internal.
        onError(AdPlatformError{0, u"com.google.android.gms.ads"_s, u"No ad SDK in this build"_s});
    });
}

QCoro::Task<bool> GoogleAdsPlatform::isPrivacyOptionsRequired() {
    co_return false;
}

QCoro::Task<void> GoogleAdsPlatform::showPrivacyOptionsForm() {
    co_return;
}

// ---- SentryAdTelemetry ----

namespace {

QJsonObject jsonOf(const QVariantMap& data) {
    return QJsonObject::fromVariantMap(data);
}

}  // namespace

void SentryAdTelemetry::breadcrumb(const QString& message, const QVariantMap& data, bool warning) {
    crash_reporting::Breadcrumb crumb;
    crumb.timestamp = QDateTime::currentDateTimeUtc();
    crumb.category = u"ads"_s;
    crumb.message = message;
    crumb.level = warning ? crash_reporting::Level::warning : crash_reporting::Level::info;
    crumb.data = jsonOf(data);
    crash_reporting::CrashReporter::instance().addBreadcrumb(crumb);
}

void SentryAdTelemetry::exception(const std::exception_ptr& error, const QString& phase) {
    crash_reporting::Event event;
    event.level = crash_reporting::Level::error;
    event.throwable = error;
    crash_reporting::ExceptionEntry entry;
    try {
        // Rethrowing is how the object behind the pointer is reached. The pointer must not be
        // null, for which rethrow_exception is undefined. Derived exceptions are all typed
        // "std::exception", so what() is what tells them apart; anything else leaves the value
        // unset.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        entry.type = u"std::exception"_s;
        entry.value = QString::fromUtf8(e.what());
    } catch (...) {
        entry.type = u"unknown"_s;
    }
    event.exceptions.append(entry);
    event.contexts.insert(u"ads"_s, QJsonObject{{u"phase"_s, phase}});
    crash_reporting::CrashReporter::instance().captureEvent(event);
}

void SentryAdTelemetry::report(const QString& message, const QVariantMap& data) {
    crash_reporting::Event event;
    event.level = crash_reporting::Level::error;
    event.message = message;
    // Only these keys become tags, and absent ones are skipped: errorCode 3 gives the tag
    // ad_errorCode with "3". The whole map still goes into the context below.
    for (const char* key : {"adUnitId", "platform", "errorCode"}) {
        const QString name = QString::fromLatin1(key);
        if (data.contains(name)) {
            event.tags.insert(u"ad_"_s + name, data.value(name).toString());
        }
    }
    event.contexts.insert(u"ads"_s, jsonOf(data));
    crash_reporting::CrashReporter::instance().captureEvent(event);
}

}  // namespace zt
