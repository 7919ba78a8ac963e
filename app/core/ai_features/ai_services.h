#pragma once
// The AI services the shell builds, starts and resets: the content filter, the AI region, the AI
// choice and the summary stream (their own headers), and the reply-model settings, AI drafts and
// questions, which answer at once with nothing until their subsystem fills them in.

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "core/ai_consent/ai_features_service.h"
#include "core/ai_consent/ai_region.h"
#include "core/ai_features/model_settings.h"
#include "core/content_filter/content_filter_service.h"
#include "core/services/ai/ai_service.h"
#include "core/utils/bool_notifier.h"
#include "core/utils/value_notifier.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class CreditsService;
class HttpService;
class WebSocketService;

class ModelSettingsService {
public:
    ModelSettingsService(ContentFilterService&, HttpService&, prefs::Preferences&) {}
    // The account's reply-model settings.
    QCoro::Task<void> load();
    void reset() {}
    // The current settings (the defaults until the service's answer is known).
    ValueNotifier<ModelSettings>& settings() { return settings_; }

private:
    ValueNotifier<ModelSettings> settings_;
};

class AiDraftService {
public:
    AiDraftService(QString characterBase, QString chatBase, CreditsService&, HttpService&);
    void reset() {}

private:
    QString characterBase_;
    QString chatBase_;
};

class AiQaService {
public:
    explicit AiQaService(WebSocketService&) {}
};

}  // namespace zt
