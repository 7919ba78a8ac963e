#pragma once
// Whether the system shows a light or a dark look, kept up to date while the application runs, for
// the "auto" theme.
//
//     auto* brightness = new SystemBrightness(rootWidget);
//     connect(brightness, &SystemBrightness::changed, this, &Root::applyTheme);
//     themes.resolve(brightness->dark());
//
// The setting is read once when made and again after every theme change event of the application
// (the platform sends one to every window when the user switches between light and dark). Several
// events in one turn make one reading, taken on the next turn; `changed` is emitted only when the
// reading differs. UI thread only.

#include <QObject>
#include <functional>

class QWidget;

namespace zt {

class SystemBrightness : public QObject {
    Q_OBJECT

public:
    using Reader = std::function<bool()>;

    // Whether the platform's own palette is dark, also while the application sets a palette of its
    // own over it (which is set aside for the reading and put back unchanged).
    static bool platformShowsDark();

    // Owned by `owner`.
    explicit SystemBrightness(QWidget* owner, Reader read = &SystemBrightness::platformShowsDark);

    bool dark() const { return dark_; }

Q_SIGNALS:
    void changed(bool dark);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readAgain();

    Reader read_;
    bool dark_ = false;
    bool pending_ = false;
};

}  // namespace zt
