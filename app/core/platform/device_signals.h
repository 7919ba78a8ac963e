#pragma once
// A few facts about the device that decide regional behaviour. The desktop build always reports
// the same: Google Play services present, and no region or country.

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

namespace zt {

struct DeviceFacts {
    bool hasPlayServices = true;
    std::optional<QString> region;  // two- or three-letter country code
    std::optional<QString> homeCountry;
    std::optional<QString> networkCountry;

    bool operator==(const DeviceFacts&) const = default;
};

class DeviceSignals {
public:
    virtual ~DeviceSignals() = default;
    // Never fails: a failure while reading gives the desktop value.
    virtual QCoro::Task<DeviceFacts> read() = 0;
};

class PlatformDeviceSignals final : public DeviceSignals {
public:
    QCoro::Task<DeviceFacts> read() override;
};

}  // namespace zt
