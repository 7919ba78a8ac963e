#pragma once
// The stand-in's reply-model settings (CREDITS_API_URL "/model-key", base::credits): the providers an own
// key can come from, the paid character models, and per account the stored key's summary and the picked
// model. The key itself is tested and dropped: only its hint ("…" and its last four characters) is kept.
//
//   GET    /model-key                    the settings {"providers", "key", "character_models",
//                                        "character_model", "standard_reply_credits",
//                                        "credit_covers_usd", "minor_model"}
//   PUT    /model-key                    {"provider", "model", "api_key"?} → the settings; no "api_key"
//                                        changes the stored key's model (400 "bad_key" without one).
//                                        Keys: fewer than 8 characters or with spaces "bad_key";
//                                        starting "bad-" "key_invalid"; "broke-" "key_no_credit";
//                                        an unknown provider "unknown_provider"; an empty model
//                                        "bad_model"; a model the provider lacks "model_not_found"
//   DELETE /model-key                    the key removed → the settings
//   PUT    /model-key/character-model    {"model": id|null} → the settings (400 "model_not_found")
//   POST   /model-key/models             {"provider", "api_key"?} → {"models": [...]}
//
// Knobs: `errorCode` answers every route with 400 {"error": errorCode} (any of the service's codes);
// a slow provider test is a scripted delay on PUT "/model-key".

#include <QJsonObject>
#include <QString>
#include <map>

namespace zt::fake {

struct ModelKeyState {
    // Account → {"provider", "model", "hint"}.
    std::map<QString, QJsonObject> keys;
    // Account → picked character model id.
    std::map<QString, QString> characterModels;
    // Test knob: every route answers 400 with this error code.
    QString errorCode;
};

}  // namespace zt::fake
