#pragma once
// Which provider a social sign-in goes through, and why one failed. Both travel from the sign-in
// screens through AuthBloc to the social sign-in service and back into the sign-in state.

#include <QString>

namespace zt {

enum class SocialProvider { apple, google, huawei };

// "apple", "google", "huawei": what the service, the web sign-in page and analytics are told.
QString wireName(SocialProvider provider);
// "Apple", "Google", "HUAWEI ID": the name the user reads.
QString displayName(SocialProvider provider);

enum class SocialSignInFailure {
    deviceClock,  // the provider refused the sign-in because the device's clock is wrong
    other,
};

// "deviceClock", "other".
QString toString(SocialSignInFailure failure);
// The analytics form of a kind name: every capital letter becomes "_" and its lower-case letter
// ("deviceClock" → "device_clock").
QString snakeCase(const QString& name);

}  // namespace zt
