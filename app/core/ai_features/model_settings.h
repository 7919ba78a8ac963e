#pragma once
// Who pays for the user's AI replies and with which model: the standard model at the standard price,
// one of the paid character models at its own price per reply and per token, or the user's own
// provider key, which bills the user directly and which only adults may use. Restricted users (under
// 18, or no date of birth known once the service has answered) are held to the minor model.
//
//     const ModelSettings s = ModelSettings::fromJson(answer);   // throws on a value of the wrong kind
//     s.withRestriction(ModelRestriction::under18).replyCredits();
//     s.tokenCredits(estimate.credits, estimate.inputTokens, estimate.outputTokens);
//
// Values are immutable; every operation is pure. The key itself never reaches the client: only the
// service's summary of it (`SavedModelKey`).

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace zt {

// In this order. Decided on the client from the content filter's age state; never on the wire.
enum class ModelRestriction { none, noBirthdate, under18 };

// An outside provider an own key can come from.
struct ModelProvider {
    QString id;
    QString name;
    QString defaultModel;  // proposed when the provider is chosen
    QString keysPage;      // where a key can be had; shown as text to copy

    bool operator==(const ModelProvider&) const = default;
};

// The service's summary of the user's stored key.
struct SavedModelKey {
    QString provider;
    QString model;
    QString hint;  // made by the service, so the user recognises the key

    bool operator==(const SavedModelKey&) const = default;
};

// A paid character model.
struct CharacterModelOption {
    QString id;
    QString name;
    int replyCredits = 1;
    double inputUsdPerM = 0;   // US dollars per million input tokens
    double outputUsdPerM = 0;  // and per million output tokens

    bool operator==(const CharacterModelOption&) const = default;
};

struct ModelSettings {
    static constexpr int kStandardReplyCredits = 1;
    static constexpr double kCreditCoversUsd = 0.002;
    static constexpr QLatin1String kDefaultMinorModel{"mistral-small-3-2-24b-instruct"};
    // The preferences key of the stored copy (one per installation).
    static constexpr QLatin1String kStoreKey{"model_settings_v1"};

    std::optional<SavedModelKey> key;
    ModelRestriction restriction = ModelRestriction::none;
    QList<ModelProvider> providers;
    QList<CharacterModelOption> characterModels;
    std::optional<QString> characterModel;  // none: the standard model
    int standardReplyCredits = kStandardReplyCredits;
    double creditCoversUsd = kCreditCoversUsd;
    QString minorModel = QString(kDefaultMinorModel);

    // Reads the service's answer (or the stored copy). Throws zt::Exception when a value has the wrong
    // kind; numbers are truncated toward zero; the restriction reads as `none`.
    static ModelSettings fromJson(const QJsonObject& json);
    // The stored form: the seven wire keys, `key` null when absent, no restriction.
    QJsonObject toJson() const;

    // The option that stands in for the default minor model when the service's list lacks it.
    static CharacterModelOption builtInMinorOption();

    // This value when its restriction already is `r`, else a copy with only the restriction replaced.
    ModelSettings withRestriction(ModelRestriction r) const;
    // The character model in use (none: the standard model). Restricted users get the minor model.
    std::optional<CharacterModelOption> picked() const;
    std::optional<CharacterModelOption> minorOption() const;
    std::optional<ModelProvider> provider(const QString& id) const;

    // The own key pays: a key is stored and the user is not restricted.
    bool usesOwnKey() const { return key.has_value() && restriction == ModelRestriction::none; }
    // Credits of one AI reply: nothing while the own key pays, else the picked model's, else the
    // standard price. A restricted user with a stored key pays like one without.
    int replyCredits() const;
    // Credits of a request priced by tokens (a summary, a question), given its standard-model price and
    // token estimate: nothing while the own key pays, the base with the standard model, else the
    // model's token cost in credits rounded up, never below the base nor below 1. A non-positive
    // `creditCoversUsd` or a cost that is no finite number answers the largest of the base and 1.
    qint64 tokenCredits(qint64 base, qint64 inputTokens, qint64 outputTokens) const;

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
