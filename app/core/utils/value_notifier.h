#pragma once
// A value that tells its listeners when it changes (and only then), for values a signal cannot carry in
// its own type (Qt signals are not templates): listeners hear `changed()` and read `value()`.
//
//     ValueNotifier<std::optional<MessageTranslation>>& holder = translations.watch(messageId);
//     QObject::connect(&holder, &ChangeNotifier::changed, row, [&] { show(holder.value()); });
//
// UI thread only.

#include <QObject>
#include <utility>

namespace zt {

class ChangeNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};

template <typename T>
class ValueNotifier final : public ChangeNotifier {
public:
    explicit ValueNotifier(T value = T{}, QObject* parent = nullptr)
        : ChangeNotifier(parent), value_(std::move(value)) {}

    const T& value() const { return value_; }
    void setValue(T value) {
        if (value == value_) {
            return;
        }
        value_ = std::move(value);
        Q_EMIT changed();
    }

private:
    T value_;
};

}  // namespace zt
