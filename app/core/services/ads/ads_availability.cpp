/*
 * Derives the serving ad back end from two boolean inputs and works it out afresh on each change
 * signal. Both constructors reduce the Google input to a callable and finish with a first
 * evaluation, since connecting emits nothing. A process-wide pointer lets static callers read one
 * chosen instance.
 */
#include "core/services/ads/ads_availability.h"

#include "core/platform/google_services.h"

namespace zt {

namespace {
AdsAvailability* publishedAvailability = nullptr;
}  // namespace

AdsAvailability::AdsAvailability(GoogleServices& google, BoolNotifier& huaweiAvailable, QObject* parent)
    : QObject(parent),
      googleUsable_([&google] { return google.usable(); }),
      huaweiAvailable_(huaweiAvailable) {
    connect(&google, &GoogleServices::usableChanged, this, &AdsAvailability::evaluate);
    connect(&huaweiAvailable_, &BoolNotifier::valueChanged, this, &AdsAvailability::evaluate);
    evaluate();
}

AdsAvailability::AdsAvailability(BoolNotifier& googleUsable, BoolNotifier& huaweiAvailable, QObject* parent)
    : QObject(parent),
      googleUsable_([&googleUsable] { return googleUsable.value(); }),
      huaweiAvailable_(huaweiAvailable) {
    connect(&googleUsable, &BoolNotifier::valueChanged, this, &AdsAvailability::evaluate);
    connect(&huaweiAvailable_, &BoolNotifier::valueChanged, this, &AdsAvailability::evaluate);
    evaluate();
}

AdsAvailability::~AdsAvailability() {
    // Destroying an unpublished instance must leave the published one in place.
    if (publishedAvailability == this) {
        publishedAvailability = nullptr;
    }
}

void AdsAvailability::setPublished(AdsAvailability* instance) {
    publishedAvailability = instance;
}

bool AdsAvailability::offeredNow() {
    if (publishedAvailability) {
        return publishedAvailability->offered_.value();
    }
    return GoogleServices::current().usable();
}

void AdsAvailability::evaluate() {
    std::optional<AdBackend> next;
    if (googleUsable_()) {
        next = AdBackend::admob;
    } else if (huaweiAvailable_.value()) {
        next = AdBackend::petal;
    }
    // A listener of offered_ runs while backend_ still holds the previous choice; backendChanged
    // comes after both are updated.
    offered_.setValue(next.has_value());
    // A move from admob to petal leaves offered_ true, so the back end is compared on its own.
    if (next != backend_) {
        backend_ = next;
        Q_EMIT backendChanged(backend_);
    }
}

}  // namespace zt
