#pragma once
// A yes/no value that tells its listeners when it changes (and only then).

#include <QObject>

namespace zt {

class BoolNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool value READ value WRITE setValue NOTIFY valueChanged)

public:
    explicit BoolNotifier(bool value = false, QObject* parent = nullptr) : QObject(parent), value_(value) {}

    bool value() const { return value_; }
    void setValue(bool value) {
        if (value_ != value) {
            value_ = value;
            Q_EMIT valueChanged(value_);
        }
    }

Q_SIGNALS:
    void valueChanged(bool value);

private:
    bool value_;
};

}  // namespace zt
