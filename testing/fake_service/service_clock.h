#pragma once
// The stand-in's "now" for the routes that judge time (token lifetimes, sign-in timestamps, codes): the
// system clock unless a test sets or moves it. One per service: `service.state<ServiceClock>()`.

#include <QDateTime>
#include <optional>

namespace zt::fake {

class ServiceClock {
public:
    qint64 nowMs() const {
        return fixedMs_ ? *fixedMs_ + offsetMs_ : QDateTime::currentMSecsSinceEpoch() + offsetMs_;
    }
    qint64 nowSeconds() const { return nowMs() / 1000; }
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC); }

    // Stops the clock at `when`; later `advance` calls move it.
    void set(const QDateTime& when) {
        fixedMs_ = when.toMSecsSinceEpoch();
        offsetMs_ = 0;
    }
    void advance(qint64 ms) { offsetMs_ += ms; }
    // Back to the system clock.
    void useSystemTime() {
        fixedMs_.reset();
        offsetMs_ = 0;
    }

private:
    std::optional<qint64> fixedMs_;
    qint64 offsetMs_ = 0;
};

}  // namespace zt::fake
