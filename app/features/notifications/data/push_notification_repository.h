#pragma once
// This device's push registration for the signed-in user. The sign-in state registers the device
// after a sign-in (without waiting) and withdraws it on sign-out and before an account deletion.
//
// The desktop build has push switched off: both calls complete at once and nothing is sent.

#include <qcoro/qcorotask.h>

#include <QString>

namespace zt {

class PushNotificationRepository {
public:
    virtual ~PushNotificationRepository() = default;
    // Registers the device for the user's push messages unless that is up to date.
    virtual QCoro::Task<void> registerDevice(QString userId) = 0;
    // Withdraws this device's registration.
    virtual QCoro::Task<void> unregisterDevice() = 0;
};

class PushNotificationRepositoryImpl : public PushNotificationRepository {
public:
    // Whether this build sends push registrations at all; never on the desktop.
    static constexpr bool kPushEnabled = false;

    QCoro::Task<void> registerDevice(QString userId) override;
    QCoro::Task<void> unregisterDevice() override;
};

}  // namespace zt
