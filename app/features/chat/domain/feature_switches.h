#pragma once
// The service's feature switches as process-wide observable truth values, read synchronously by the
// chat model and the screens. All start off; the chat service sets them from the features answer, and
// the remembered values seed them at start. UI thread only.

#include <QObject>

namespace zt {

class FeatureSwitch : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool value READ value WRITE setValue NOTIFY valueChanged)

public:
    explicit FeatureSwitch(QObject* parent = nullptr) : QObject(parent) {}

    bool value() const { return value_; }
    // Notifies only when the value changes.
    void setValue(bool value);

Q_SIGNALS:
    void valueChanged(bool value);

private:
    bool value_ = false;
};

struct ThreadsSwitch {
    static FeatureSwitch& on();
};
struct ChannelsSwitch {
    static FeatureSwitch& on();
};
struct SessionsSwitch {
    static FeatureSwitch& on();
};
struct RolesSwitch {
    static FeatureSwitch& on();
};

}  // namespace zt
