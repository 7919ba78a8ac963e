#pragma once
// The AI services the shell builds, starts and resets: the content filter, the AI region, the AI
// choice, reply-model settings, AI drafts and questions. Until the AI layer fills them in the
// filter knows no age, the region never blocks and nothing is synced.

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "core/utils/bool_notifier.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class CreditsService;
class HttpService;
class WebSocketService;

class HttpContentFilterApi {
public:
    HttpContentFilterApi(HttpService&, QString) {}
};

class ContentFilterService {
public:
    explicit ContentFilterService(std::unique_ptr<HttpContentFilterApi> api);
    ~ContentFilterService();

    // Restores the cached filter state of the signed-in account; once per run.
    QCoro::Task<void> init();
    // The user's age in whole years, when known.
    std::optional<int> age() const { return std::nullopt; }
    void useAccount(const QString&) {}
    void sync() {}
    void reset() {}

private:
    std::unique_ptr<HttpContentFilterApi> api_;
};

class AiRegion {
public:
    explicit AiRegion(prefs::Preferences&) {}
    // A published region that goes away is no longer `current`.
    ~AiRegion();

    // The registered region check, else one that never blocks.
    static AiRegion& current();
    static void setCurrent(AiRegion* region);

    // Read when a message is sent ("ai_blocked").
    BoolNotifier& regionBlocked() { return regionBlocked_; }
    // Reads the region once per run.
    QCoro::Task<void> check();

private:
    AiRegion() = default;  // the fallback, which never blocks

    BoolNotifier regionBlocked_;
};

class HttpAiPreferencesApi {
public:
    HttpAiPreferencesApi(HttpService&, QString) {}
};

class AiFeaturesService {
public:
    AiFeaturesService(std::unique_ptr<HttpAiPreferencesApi> api, prefs::Preferences&,
                      BoolNotifier& regionBlocked);
    ~AiFeaturesService();

    void load(const QString&) {}
    void sync() {}
    void reset() {}

private:
    std::unique_ptr<HttpAiPreferencesApi> api_;
};

class ModelSettingsService {
public:
    ModelSettingsService(ContentFilterService&, HttpService&, prefs::Preferences&) {}
    // The account's reply-model settings.
    QCoro::Task<void> load();
    void reset() {}
};

class AiDraftService {
public:
    AiDraftService(QString characterBase, QString chatBase, CreditsService&, HttpService&);
    void reset() {}

private:
    QString characterBase_;
    QString chatBase_;
};

class AiService {
public:
    explicit AiService(HttpService&) {}
};

class AiQaService {
public:
    explicit AiQaService(WebSocketService&) {}
};

}  // namespace zt
