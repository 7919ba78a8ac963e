#pragma once
// Which microphone records voice messages: the choice kept for the installation under
// "voice_input_device" ({"id", "label"}; none = the system default), read by the recorder at every
// start, and the views of it: the chooser dialog (`showVoiceInputPicker`) and the settings row
// (`VoiceInputTile`).
//
//     const auto device = VoiceInputDevices::pick(co_await listVoiceInputDevices()());
//
// A damaged preference reads as no choice. A saved microphone that is unplugged stays saved: the
// recorder then uses the default and the dialog shows it "Not connected". UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "libs/media/audio_recorder.h"

class QLabel;

namespace zt::prefs {
class Preferences;
}

namespace zt {

class VoiceInputChanges : public QObject {
    Q_OBJECT
public:
    int value() const { return value_; }
    void bump() {
        ++value_;
        Q_EMIT changed(value_);
    }
Q_SIGNALS:
    void changed(int value);

private:
    int value_ = 0;
};

class VoiceInputDevices {
public:
    VoiceInputDevices() = delete;

    static inline const QString kPrefsKey = QStringLiteral("voice_input_device");

    // The stored choice (label "" when missing); none when nothing (valid) is stored or no
    // preferences store is registered.
    static std::optional<media::InputDevice> saved();
    // The listed device whose id is the saved one (the first match); none when nothing is saved or
    // nothing matches.
    static std::optional<media::InputDevice> pick(const QList<media::InputDevice>& devices);
    // None removes the choice (system default). Raises `changes`.
    static QCoro::Task<void> save(std::optional<media::InputDevice> device);
    // The microphones now, from a fresh platform recorder (disposed also when listing fails).
    static QCoro::Task<QList<media::InputDevice>> list();
    static VoiceInputChanges& changes();

    // Where the choice is kept (tests; default: the locator's store).
    static void setPreferences(prefs::Preferences* preferences);
};

// The lister the dialog and the recorder use (tests swap it); default `VoiceInputDevices::list`.
std::function<QCoro::Task<QList<media::InputDevice>>()>& listVoiceInputDevices();

// The chooser dialog (key "voice-input-picker"): "System Default", the listed microphones, a
// disabled "Not connected" row for a saved one that is missing; a choice is saved at once.
class VoiceInputPickerDialog : public QWidget {
    Q_OBJECT
public:
    explicit VoiceInputPickerDialog(QWidget* parent = nullptr);
    ~VoiceInputPickerDialog() override;

    bool loading() const { return loading_; }

Q_SIGNALS:
    void done();

private:
    QCoro::Task<void> load();
    void rebuild();
    void choose(std::optional<media::InputDevice> device);

    std::optional<media::InputDevice> selected_;
    QList<media::InputDevice> devices_;
    bool loading_ = true;
    QWidget* content_ = nullptr;
};

// Shows the chooser over `context`'s window; completes when it closes.
QCoro::Task<void> showVoiceInputPicker(QWidget* context);

// The settings row (key "voice-input-tile"): microphone icon, "Microphone", the choice's label (or
// "System Default"), a chevron; opens the chooser.
class VoiceInputTile : public QWidget {
    Q_OBJECT
public:
    explicit VoiceInputTile(QWidget* parent = nullptr);
    QString subtitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
};

}  // namespace zt
