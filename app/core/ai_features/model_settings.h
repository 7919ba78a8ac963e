#pragma once
// Who pays for the user's AI requests: credits at the standard price, or the user's own provider key,
// which only adults may use. The value is what the reply-model settings service holds; here only the
// own key and the restriction are known, so requests priced by tokens cost the standard price.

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
    std::optional<SavedModelKey> key;
    ModelRestriction restriction = ModelRestriction::none;

    // The own key pays, so AI requests cost no credits.
    bool usesOwnKey() const { return key.has_value() && restriction == ModelRestriction::none; }
    // The credits of a request priced by tokens, given its standard price and token estimate: nothing
    // while the own key pays, else the standard price.
    qint64 tokenCredits(qint64 base, qint64 inputTokens, qint64 outputTokens) const {
        Q_UNUSED(inputTokens);
        Q_UNUSED(outputTokens);
        return usesOwnKey() ? 0 : base;
    }

    bool operator==(const ModelSettings&) const = default;
};

}  // namespace zt
