#pragma once
// The host platform through Qt: screens, the main window, the tray icon (QSystemTrayIcon with the
// two-item menu), notifications through the desktop's notification service (the tray's own messages
// when there is none, as always on Windows, where they are the shell's balloons), the badge on the tray
// icon (on Windows also as the overlay of the taskbar button), the placement record in the host's
// settings (on Windows the registry value "WindowPlacement" under HKEY_CURRENT_USER\Software\Zantux),
// and relaunch as a detached process.

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "host/desktop_motion.h"
#include "host/host_platform.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace zt::host {

class DesktopMotionWatch;
class DesktopNotifier;
namespace win32 {
class TaskbarBadge;
}

class QtHostPlatform : public QObject, public HostPlatform {
    Q_OBJECT
public:
    // The placement is kept in the settings file `settingsFile` (an INI file; see
    // defaultSettingsFile()); on Windows in the registry.
    explicit QtHostPlatform(QString settingsFile = defaultSettingsFile(), QObject* parent = nullptr);
    ~QtHostPlatform() override;

    // "<user config folder>/Zantux/zantux.ini": the host's own settings, as the registry key
    // Software\Zantux is on Windows.
    static QString defaultSettingsFile();
    static constexpr char kPlacementKey[] = "WindowPlacement";

    // The window the window operations act on, and who hears the tray and window events. Both may be
    // cleared (null) and must be before they go.
    void attachWindow(QWidget* window);
    // With events, the desktop's animation setting is followed and its changes told to them.
    void setEvents(HostEvents* events);
    // Starts reading the desktop's animation setting on a thread of its own (the settings portal's
    // answer or a gsettings child can take some milliseconds), so the read overlaps the rest of the
    // start. animationsDisabledIfRead() takes its result without waiting for it; one that comes after
    // that call reaches the events as a change, on the UI thread. animationsDisabled() waits for it.
    void startReadingAnimationSetting();
    // The same with another reader (tests).
    void startReadingAnimationSetting(std::function<DesktopMotionReading()> read);
    // The setting the reading begun above found, if it has ended; empty while it runs (its answer then
    // comes to the events once they are set) or when no reading was begun.
    std::optional<bool> animationsDisabledIfRead();

    // The tray icon while it is shown (for tests), else null.
    QSystemTrayIcon* trayIcon() const { return tray_.get(); }

    PixelRect primaryWorkArea() const override;
    double dpiAt(int x, int y) const override;
    bool touchesAnyMonitor(const PixelRect& rect) const override;

    void showMainWindow() override;
    void hideMainWindow() override;
    void destroyMainWindow() override;
    int windowDpi() const override;

    std::optional<WindowPlacementRecord> currentPlacement() const override;
    void applyPlacement(const WindowPlacementRecord& record) override;
    std::optional<std::vector<std::uint8_t>> readStoredPlacement() const override;
    bool writeStoredPlacement(const PlacementBytes& bytes) override;

    bool addTrayIcon(const TrayTexts& texts) override;
    bool updateTrayIcon(const TrayTexts& texts) override;
    void removeTrayIcon() override;
    void showBalloon(const BalloonText& text, std::function<void(bool shown)> done) override;
    void withdrawBalloon() override;

    bool applyBadge(int count, int dpi, const std::u16string& description) override;

    bool relaunch() override;
    // The desktop session's animation setting (desktop_motion.h).
    bool animationsDisabled() const override;
    // Whether the setting's changes are followed now (tests).
    bool followsDesktopMotion() const { return motion_ != nullptr; }

Q_SIGNALS:
    // The main window is to go for good (the host ends once the current call has returned).
    void destroyRequested();

private:
    void setTexts(const TrayTexts& texts);
    // The reading begun by startReadingAnimationSetting() has ended (called on the UI thread).
    void readingEnded();
    // Takes the ended reading's result.
    DesktopMotionReading takeReading() const;
    void followDesktopMotion();
    // The same now, or on the turn after the attached window is first shown.
    void followDesktopMotionOnceShown();
    // Drops a watch owed to the window's first show, and the filter that waited for it.
    void stopWaitingForShow();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tells the events the result owed to them, if there is one and they are set.
    void tellOwedReading();
    QIcon currentIcon() const;

    QString settingsFile_;
    QPointer<QWidget> window_;
    HostEvents* events_ = nullptr;
    std::unique_ptr<QMenu> menu_;
    QAction* openAction_ = nullptr;
    QAction* quitAction_ = nullptr;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<DesktopNotifier> notifier_;
    std::unique_ptr<DesktopMotionWatch> motion_;
    // The watch waits for the window's first show (the filter is on the window).
    bool watchOwed_ = false;
    // Whether the portal knew the animation setting at the last read, so the watch need not ask it.
    mutable std::optional<bool> portalKnows_;
    // The reading startReadingAnimationSetting() began, until its result is taken.
    mutable std::future<DesktopMotionReading> pendingMotion_;
    // animationsDisabledIfRead() was asked while the reading ran: its result is owed to the events.
    bool readingOwed_ = false;
    // That result, until the events are there to hear it.
    std::optional<bool> owedDisabled_;
    int badgeCount_ = 0;
    int badgeDpi_ = 96;
#ifdef _WIN32
    std::unique_ptr<win32::TaskbarBadge> taskbarBadge_;
#endif
};

}  // namespace zt::host
