#pragma once
// Who pays for the user's AI requests: credits at the standard price, or the user's own provider key,
// which only adults may use. The value is what the reply-model settings service holds; here only the
// own key, the restriction and the picked character model's reply price are known, so requests priced
// by tokens cost the standard price.
//
//     ModelSettingsNotifier& settings = ...;       // the model settings service's value
//     settings.value().replyCredits();              // 0 with an unrestricted own key

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace zt {

// In this order.
enum class ModelRestriction { none, noBirthdate, under18 };

// The service's summary of the user's stored key; the key itself never reaches the client.
struct SavedModelKey {
    QString provider;
    QString model;
    QString hint;

    bool operator==(const SavedModelKey&) const = default;
};

struct ModelSettings {
    static constexpr int kStandardReplyCredits = 1;

    std::optional<SavedModelKey> key;
    ModelRestriction restriction = ModelRestriction::none;
    // The reply price of the picked character model, when one is picked.
    std::optional<int> characterModelReplyCredits = std::nullopt;

    // The own key pays, so AI requests cost no credits.
    bool usesOwnKey() const { return key.has_value() && restriction == ModelRestriction::none; }
    // The credits of a request priced by tokens, given its standard price and token estimate: nothing
    // while the own key pays, else the standard price.
    qint64 tokenCredits(qint64 base, qint64 inputTokens, qint64 outputTokens) const {
        Q_UNUSED(inputTokens);
        Q_UNUSED(outputTokens);
        return usesOwnKey() ? 0 : base;
    }
    // One AI reply: nothing while the own key pays, else the picked model's price, else the standard.
    int replyCredits() const {
        if (usesOwnKey()) {
            return 0;
        }
        return characterModelReplyCredits.value_or(kStandardReplyCredits);
    }

    bool operator==(const ModelSettings&) const = default;
};

// A listenable value of the settings: `changed` after every change of the value. UI thread only.
class ModelSettingsNotifier : public QObject {
    Q_OBJECT
public:
    explicit ModelSettingsNotifier(ModelSettings value = {}, QObject* parent = nullptr)
        : QObject(parent), value_(std::move(value)) {}

    const ModelSettings& value() const { return value_; }
    void setValue(const ModelSettings& value) {
        if (!(value == value_)) {
            value_ = value;
            Q_EMIT changed();
        }
    }

Q_SIGNALS:
    void changed();

private:
    ModelSettings value_;
};

}  // namespace zt
