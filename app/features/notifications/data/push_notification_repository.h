#pragma once
// This device's push registration for the signed-in user. The sign-in state registers the device
// after a sign-in (without waiting) and withdraws it on sign-out and before an account deletion.
//
// The repository forwards to the push service, which has push switched off on the desktop: both
// calls complete at once there and nothing is sent.

#include <qcoro/qcorotask.h>

#include <QString>

namespace zt {

class PushNotificationService;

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
    // The service outlives the repository (both live in the locator for the process). Without one
    // both calls complete at once.
    explicit PushNotificationRepositoryImpl(PushNotificationService* service = nullptr) : service_(service) {}

    QCoro::Task<void> registerDevice(QString userId) override;
    QCoro::Task<void> unregisterDevice() override;

private:
    PushNotificationService* service_;
};

}  // namespace zt
