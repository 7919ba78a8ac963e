/*
 * Keeps one account's choice about AI features in step across memory, a cache entry in the
 * preferences and the server. A choice made here is applied and cached first, marked unsaved with
 * its time, and then sent; a sync fetches the server's document and lets the newer of the two win.
 * Syncs and saves go through `queue_`, and after each request the account is compared again, so a
 * late answer cannot land on another account. Nothing is synced or chosen until the constructor or
 * `load` has set an account.
 */
#include "core/ai_consent/ai_features_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include "core/services/http_service.h"
#include "core/services/preferences_read.h"
#include "core/utils/bool_notifier.h"
#include "features/chat/domain/json_values.h"
#include "libs/async/clock.h"
#include "libs/locator/locator.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

Q_LOGGING_CATEGORY(lcAiFeatures, "zt.ai_features")

namespace zt {

namespace {

using namespace Qt::Literals::StringLiterals;

QString cacheKey(const QString& userId) {
    return prefs::key(u"ai_features.", userId);
}

// Any status but 200, broken JSON or a top level that is not an object throws. A missing or
// non-boolean choice does not: it is simply not assigned, and an unreadable time counts as 0,
// older than any choice made here.
AiPreference readDocument(const QString& method, const HttpResponse& response) {
    if (response.statusCode != 200) {
        throw AiPreferencesUnavailable(method + u" "_s + QString::number(response.statusCode));
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response.body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw AiPreferencesUnavailable(method + u": unreadable answer: "_s + error.errorString());
    }
    if (!document.isObject()) {
        throw AiPreferencesUnavailable(method + u": unreadable answer: not an object"_s);
    }
    const QJsonObject object = document.object();
    AiPreference preference;
    const QJsonValue choice = object.value("ai_features"_L1);
    if (choice.isBool()) {
        preference.aiFeatures = choice.toBool();
    }
    const QJsonValue updated = object.value("ai_features_updated_at"_L1);
    preference.aiFeaturesUpdatedAt = wire::wholeNumber(updated).value_or(0);
    return preference;
}

// Never gives `unknown`: a server answer without a choice means undecided, while `unknown` stands
// for having no usable cached choice.
AiChoice choiceOf(std::optional<bool> value) {
    if (!value) {
        return AiChoice::undecided;
    }
    return *value ? AiChoice::on : AiChoice::off;
}

}  // namespace

HttpAiPreferencesApi::HttpAiPreferencesApi(HttpService& http, QString profileBase)
    : http_(http), base_(std::move(profileBase)) {}

QCoro::Task<AiPreference> HttpAiPreferencesApi::fetch() {
    const QString url = base_ + u"/profile/preferences"_s;
    // The request closure captures this pointer and copies of its other values, so it does not
    // depend on `this`.
    HttpService* http = &http_;
    HttpResponse response;
    try {
        // Named first: GCC 12 destroys a temporary of a co_await expression twice.
        QCoro::Task<HttpResponse> reading = PreferencesRead::get(url, [http, url] { return http->get(url); });
        response = co_await std::move(reading);
    } catch (const std::exception& error) {
        // Turns every standard exception into the one type that `syncStep` and `saveStep` catch;
        // another type would escape them.
        throw AiPreferencesUnavailable(u"GET: "_s + failureText(error));
    }
    // Outside the `try`, so an error raised while reading the document keeps its own text and is
    // not wrapped a second time.
    co_return readDocument(u"GET"_s, response);
}

QCoro::Task<AiPreference> HttpAiPreferencesApi::save(bool on) {
    const QString url = base_ + u"/profile/preferences"_s;
    HttpService* http = &http_;
    const QJsonObject body{{"ai_features"_L1, on}};
    HttpResponse response;
    try {
        QCoro::Task<HttpResponse> writing =
            PreferencesRead::write(url, [http, url, body] { return http->put(url, body); });
        response = co_await std::move(writing);
    } catch (const std::exception& error) {
        throw AiPreferencesUnavailable(u"PUT: "_s + failureText(error));
    }
    co_return readDocument(u"PUT"_s, response);
}

// Restores the last account's choice from the cache without any request, so it is there before the
// first sync. A null `clock` means the default one.
AiFeaturesService::AiFeaturesService(std::unique_ptr<HttpAiPreferencesApi> api,
                                     prefs::Preferences& preferences, BoolNotifier& regionBlocked,
                                     async::Clock* clock, QObject* parent)
    : QObject(parent),
      api_(std::move(api)),
      preferences_(preferences),
      blocked_(regionBlocked),
      clock_(clock ? *clock : async::defaultClock()) {
    const QString cached = preferences.getString(u"cached_user_id"_s).value_or(QString());
    if (!cached.isEmpty()) {
        restore(cached);
    }
}

AiFeaturesService::~AiFeaturesService() = default;

bool AiFeaturesService::blockedHere() const {
    return blocked_.value();
}

// Made on first use and owned by this service. It joins two sources, the choice and the region
// block, into one signal for listeners.
AiFeaturesChanges* AiFeaturesService::changes() {
    if (!changes_) {
        changes_ = new AiFeaturesChanges(this);
        connect(this, &AiFeaturesService::choiceChanged, changes_, &AiFeaturesChanges::changed);
        connect(&blocked_, &BoolNotifier::valueChanged, changes_, &AiFeaturesChanges::changed);
    }
    return changes_;
}

void AiFeaturesService::setChoice(AiChoice choice) {
    if (choice_ != choice) {
        // Assigned before the signal goes out, so a slot that reads the choice sees the new value.
        // Setting the same choice again emits nothing.
        choice_ = choice;
        Q_EMIT choiceChanged(choice);
    }
}

// Replaces the whole state of the account. Without a usable cache entry the choice becomes
// `unknown`, so nothing of the previous account remains.
void AiFeaturesService::restore(const QString& userId) {
    userId_ = userId;
    unsaved_ = false;
    chosenAt_ = 0;
    AiChoice restored = AiChoice::unknown;
    if (const std::optional<QString> text = preferences_.getString(cacheKey(userId))) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            qCDebug(lcAiFeatures).noquote() << u"[AiFeatures] unreadable cache: "_s + error.errorString();
        } else {
            const QJsonObject entry = document.object();
            const QJsonValue enabled = entry.value("enabled"_L1);
            if (enabled.isBool()) {
                restored = enabled.toBool() ? AiChoice::on : AiChoice::off;
            }
            // An entry marked unsaved but with a null choice has nothing to send, so the mark is
            // dropped.
            unsaved_ = entry.value("unsaved"_L1) == QJsonValue(true) && restored != AiChoice::unknown;
            const QJsonValue chosenAt = entry.value("chosen_at"_L1);
            chosenAt_ = wire::wholeNumber(chosenAt).value_or(0);
        }
    }
    setChoice(restored);
}

void AiFeaturesService::writeCache(std::optional<bool> enabled) {
    if (!userId_) {
        return;
    }
    // An empty argument falls back on the current choice if that is on or off. `syncStep` sets the
    // choice first, so for an undecided document the choice is already undecided and null is
    // written.
    if (!enabled && (choice_ == AiChoice::on || choice_ == AiChoice::off)) {
        enabled = choice_ == AiChoice::on;
    }
    const QJsonObject entry{{"enabled"_L1, enabled ? QJsonValue(*enabled) : QJsonValue(QJsonValue::Null)},
                            {"unsaved"_L1, unsaved_},
                            {"chosen_at"_L1, chosenAt_}};
    preferences_.setString(cacheKey(*userId_),
                           QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)));
}

QCoro::Task<void> AiFeaturesService::load(QString userId) {
    // For the account already held, the state in memory is kept, including a choice still waiting
    // to be saved.
    if (!userId_ || *userId_ != userId) {
        restore(userId);
    }
    co_await sync();
}

QCoro::Task<void> AiFeaturesService::sync() {
    QCoro::Task<void> step = queue_.run([this] { return syncStep(); });
    co_await std::move(step);
}

QCoro::Task<void> AiFeaturesService::syncStep() {
    if (!userId_) {
        co_return;
    }
    // Copied before the request; if the account has changed or been reset by the time it returns,
    // the answer is dropped.
    const QString account = *userId_;
    try {
        const AiPreference document = co_await api_->fetch();
        if (!userId_ || *userId_ != account) {
            co_return;
        }
        // Settles a choice the server has not confirmed. Chosen at 2000 against a server time of
        // 1500, it is sent again; against 2500 it is given up and the server's value is taken.
        // Equal times favour the device.
        if (unsaved_) {
            if ((choice_ == AiChoice::on || choice_ == AiChoice::off) &&
                chosenAt_ >= document.aiFeaturesUpdatedAt) {
                // Called directly and not through `queue_`, because this already runs as a step of
                // that queue.
                co_await saveStep(choice_ == AiChoice::on);
                co_return;
            }
            unsaved_ = false;
        }
        setChoice(choiceOf(document.aiFeatures));
        writeCache(document.aiFeatures);
    } catch (const AiPreferencesUnavailable& unavailable) {
        qCDebug(lcAiFeatures).noquote() << u"[AiFeatures] sync: "_s + unavailable.text();
    }
}

// Answers whether the server took the choice, not whether it applies: on false with an account
// set, it still holds on this device.
QCoro::Task<bool> AiFeaturesService::choose(bool on) {
    if (!userId_) {
        co_return false;
    }
    setChoice(on ? AiChoice::on : AiChoice::off);
    unsaved_ = true;
    chosenAt_ = clock_.nowMs();
    // Must follow the two assignments above, since it writes both. If the app closes before the
    // save is answered, `restore` finds the unsaved mark and the next sync settles it.
    writeCache(on);
    QCoro::Task<bool> save = queue_.run([this, on] { return saveStep(on); });
    const bool saved = co_await std::move(save);
    co_return saved;
}

QCoro::Task<bool> AiFeaturesService::saveStep(bool value) {
    if (!userId_) {
        co_return false;
    }
    const QString account = *userId_;
    try {
        const AiPreference answer = co_await api_->save(value);
        if (!userId_ || *userId_ != account) {
            co_return false;
        }
        // With on and then off chosen quickly, the answer for on arrives while the choice is off.
        // Leaving `unsaved_` set keeps off pending; the result is still true because this save did
        // succeed.
        if (choice_ != (value ? AiChoice::on : AiChoice::off)) {
            co_return true;  // chosen again meanwhile: that choice has its own save queued
        }
        unsaved_ = false;
        // The server's value wins if it differs from the one sent; an answer without a choice
        // counts as agreement.
        const bool stored = answer.aiFeatures.value_or(value);
        setChoice(stored ? AiChoice::on : AiChoice::off);
        writeCache(stored);
        co_return true;
    } catch (const AiPreferencesUnavailable& unavailable) {
        qCDebug(lcAiFeatures).noquote() << u"[AiFeatures] save kept on the device: "_s + unavailable.text();
    }
    // `unsaved_` is still true here, so a later sync takes the choice up again.
    co_return false;
}

// Clearing the id makes requests still under way drop their answers. The cache entry is not
// removed, so the same account can be restored later.
void AiFeaturesService::reset() {
    userId_.reset();
    unsaved_ = false;
    chosenAt_ = 0;
    setChoice(AiChoice::unknown);
}

bool aiFeaturesOn() {
    locator::Locator& registry = locator::locator();
    if (!registry.isRegistered<AiFeaturesService>()) {
        // Without the service AI counts as on, so the other gates alone decide.
        return true;
    }
    return registry.get<AiFeaturesService>().enabled();
}

AiFeaturesChanges* aiFeaturesListenable() {
    locator::Locator& registry = locator::locator();
    if (registry.isRegistered<AiFeaturesService>()) {
        return registry.get<AiFeaturesService>().changes();
    }
    static AiFeaturesChanges never;
    return &never;
}

}  // namespace zt
