/*
 * Carries out the host's window, tray, notification, badge, placement and relaunch operations with
 * Qt, and reports what the user or desktop does back through `events_`. The platform logic speaks
 * in device pixels and Qt in logical ones, so rectangles are scaled by a screen's ratio on the way
 * in and out. The animation setting takes two paths: one reading on a worker thread, whose result
 * travels in `pendingMotion_`, and a lasting watch in `motion_`, made once the attached window has
 * shown. Apart from that reading, the state here is used without locks and belongs to the UI
 * thread.
 */
#include "host/qt_host_platform.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <cmath>

#include "host/badge_painter.h"
#include "host/desktop_motion.h"
#include "host/desktop_notifier.h"
#include "host/host_log.h"
#include "host/host_startup.h"
#include "libs/private_files/private_files.h"

#ifdef _WIN32
#include "host/win32/badge_win32.h"
#include "host/win32/placement_win32.h"
#endif

namespace zt::host {

namespace {

// Qt reports screens in device-independent pixels; the platform logic works in device pixels.
PixelRect devicePixels(const QScreen& screen, const QRect& rect) {
    // Right and bottom come from x + width and y + height because QRect::right() is one less than
    // the true edge. At ratio 1.25 a width of 1536 from x = 0 gives 1920, where right() would give
    // 1919.
    const double ratio = screen.devicePixelRatio();
    return PixelRect{int(std::lround(rect.left() * ratio)), int(std::lround(rect.top() * ratio)),
                     int(std::lround((rect.x() + rect.width()) * ratio)),
                     int(std::lround((rect.y() + rect.height()) * ratio))};
}

// The screen whose device-pixel area holds the point, else the primary one (may be null).
const QScreen* screenAtDevicePoint(int x, int y) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        const PixelRect area = devicePixels(*screen, screen->geometry());
        // Right and bottom are exclusive, so a point on the border of two adjoining screens
        // belongs to one of them: with areas 0..1920 and 1920..3840, x = 1920 is on the second.
        if (x >= area.left && x < area.right && y >= area.top && y < area.bottom) {
            return screen;
        }
    }
    return QGuiApplication::primaryScreen();
}

// Without any screen the ratio is 1, which makes the callers report 96 dpi.
double ratioOf(const QScreen* screen) {
    return screen != nullptr ? screen->devicePixelRatio() : 1.0;
}

}  // namespace

QtHostPlatform::QtHostPlatform(QString settingsFile, QObject* parent)
    : QObject(parent), settingsFile_(std::move(settingsFile)) {}

QtHostPlatform::~QtHostPlatform() {
    removeTrayIcon();
}

// The generic location has no application name appended by Qt, so the folder is named here; on
// Linux this is usually ~/.config/Zantux/zantux.ini.
QString QtHostPlatform::defaultSettingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Zantux/zantux.ini");
}

void QtHostPlatform::attachWindow(QWidget* window) {
    // Remembered first, because stopWaitingForShow() clears the flag. That call in turn must come
    // before `window_` changes, since it takes the filter off the old window. A watch still owed
    // then passes to the new window, or is made at once when the new window is null.
    const bool owed = watchOwed_;
    stopWaitingForShow();
    window_ = window;
    if (owed && events_ != nullptr && !motion_) {
        followDesktopMotionOnceShown();
    }
}

void QtHostPlatform::setEvents(HostEvents* events) {
    events_ = events;
    if (events_ == nullptr) {
        // Dropping the watch ends the change reports. A result still owed in `owedDisabled_` is
        // kept for the next events that are set.
        motion_.reset();
        stopWaitingForShow();
        return;
    }
    // A reading still under way makes the watch when it ends (it tells whether the portal knows).
    if (!motion_ && !pendingMotion_.valid()) {
        followDesktopMotionOnceShown();
    }
    // This may call the events before setEvents() returns, so they must be ready to be called when
    // they are passed in.
    tellOwedReading();
}

void QtHostPlatform::followDesktopMotionOnceShown() {
    // The watch is a gsettings child (starting one forks this whole process and waits for it to run)
    // or the session bus's first connection for the portal's signal: milliseconds of the UI thread
    // that the first frame, during whose making the start-up reading usually ends, should not wait
    // for. Before the window has shown, the watch is made on the turn after it first does; the
    // setting's value itself comes from the reading and is not held back.
    if (window_ != nullptr && !window_->isVisible()) {
        if (!watchOwed_) {
            watchOwed_ = true;
            window_->installEventFilter(this);
        }
        return;
    }
    followDesktopMotion();
}

void QtHostPlatform::stopWaitingForShow() {
    if (!watchOwed_) {
        return;
    }
    watchOwed_ = false;
    // The QPointer is null if the window was destroyed while the watch was owed; its filter went
    // with it.
    if (window_ != nullptr) {
        window_->removeEventFilter(this);
    }
}

bool QtHostPlatform::eventFilter(QObject* watched, QEvent* event) {
    if (watchOwed_ && watched == window_ && event->type() == QEvent::Show) {
        stopWaitingForShow();
        // The zero timer lets the show finish before the watch is made. Events may have been
        // cleared or a watch made by then, so both are checked again, and with `this` as context
        // the call is dropped if the platform has gone.
        QTimer::singleShot(0, this, [this] {
            if (events_ != nullptr && !motion_) {
                followDesktopMotion();
            }
        });
    }
    // The show is only observed; the event still goes on to the window.
    return QObject::eventFilter(watched, event);
}

void QtHostPlatform::followDesktopMotion() {
    // The start-up read already asked the portal; a watch made before any read asks it now.
    const bool portalKnows = portalKnows_.has_value() ? *portalKnows_ : portalEnableAnimations().has_value();
    // The callback may capture `this` because the watch is owned by this object.
    motion_ = std::make_unique<DesktopMotionWatch>(
        [this](bool disabled) {
            if (events_ != nullptr) {
                events_->animationSettingChanged(disabled);
            }
        },
        portalKnows);
}

PixelRect QtHostPlatform::primaryWorkArea() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        // With no screen at all, the default window size at the origin stands in for the work
        // area.
        return PixelRect{0, 0, int(kDefaultWidth), int(kDefaultHeight)};
    }
    return devicePixels(*screen, screen->availableGeometry());
}

double QtHostPlatform::dpiAt(int x, int y) const {
    // 96 dpi is a ratio of 1, so a screen at 1.5 gives 144.
    return 96.0 * ratioOf(screenAtDevicePoint(x, y));
}

bool QtHostPlatform::touchesAnyMonitor(const PixelRect& rect) const {
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (intersects(rect, devicePixels(*screen, screen->geometry()))) {
            return true;
        }
    }
    return false;
}

void QtHostPlatform::showMainWindow() {
    if (!window_) {
        return;
    }
    if (window_->isMinimized()) {
        // Only the minimised bit is cleared, so a window that was maximised before it was
        // minimised comes back maximised.
        window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    qCInfo(lcHost) << "window brought to the front";
}

void QtHostPlatform::hideMainWindow() {
    if (window_) {
        window_->hide();
    }
}

void QtHostPlatform::destroyMainWindow() {
    if (window_) {
        window_->hide();
    }
    // Emitted even when no window is attached, so the host still hears that it is to end.
    Q_EMIT destroyRequested();
}

int QtHostPlatform::windowDpi() const {
    const QScreen* screen = window_ ? window_->screen() : QGuiApplication::primaryScreen();
    return int(std::lround(96.0 * ratioOf(screen)));
}

std::optional<WindowPlacementRecord> QtHostPlatform::currentPlacement() const {
    if (!window_) {
        return std::nullopt;
    }
    const QScreen* screen = window_->screen();
    const double ratio = ratioOf(screen);
    // The normal geometry is the rectangle a maximised or minimised window returns to; storing
    // geometry() for a maximised window would lose it.
    const QRect normal =
        window_->normalGeometry().isValid() ? window_->normalGeometry() : window_->geometry();
    WindowPlacementRecord record;
    // Maximised is tested first, so a window that is both maximised and minimised is recorded as
    // maximised.
    record.showCommand = window_->isMaximized()   ? kShowMaximized
                         : window_->isMinimized() ? kShowMinimized
                                                  : kShowNormal;
    // The system's "no position" for the minimised and maximised corners.
    record.minX = record.minY = record.maxX = record.maxY = -1;
    record.normal = PixelRect{int(std::lround(normal.left() * ratio)), int(std::lround(normal.top() * ratio)),
                              int(std::lround((normal.x() + normal.width()) * ratio)),
                              int(std::lround((normal.y() + normal.height()) * ratio))};
    return record;
}

void QtHostPlatform::applyPlacement(const WindowPlacementRecord& record) {
    if (!window_) {
        return;
    }
    // The window does not decide the ratio here; the screen under the stored top-left corner does,
    // as the window may still be on another one. At 1.5, a record from 150 to 1350 becomes x = 100
    // and width 800, the reverse of currentPlacement(). The record's show command is not applied
    // here.
    const double ratio = ratioOf(screenAtDevicePoint(record.normal.left, record.normal.top));
    const QRect logical(int(std::lround(record.normal.left / ratio)),
                        int(std::lround(record.normal.top / ratio)),
                        int(std::lround((double(record.normal.right) - record.normal.left) / ratio)),
                        int(std::lround((double(record.normal.bottom) - record.normal.top) / ratio)));
    window_->setGeometry(logical);
}

std::optional<std::vector<std::uint8_t>> QtHostPlatform::readStoredPlacement() const {
#ifdef _WIN32
    return win32::ReadPlacementValue();
#else
    QSettings settings(settingsFile_, QSettings::IniFormat);
    const QVariant value = settings.value(QLatin1String(kPlacementKey));
    // A file that does not exist yet is no error to QSettings; the invalid value is what tells
    // that nothing was stored.
    if (settings.status() != QSettings::NoError || !value.isValid()) {
        return std::nullopt;
    }
    const QByteArray bytes = value.toByteArray();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
#endif
}

bool QtHostPlatform::writeStoredPlacement(const PlacementBytes& bytes) {
#ifdef _WIN32
    return win32::WritePlacementValue(bytes);
#else
    // The settings file and its folder are the user's alone. QSettings keeps the permissions of a
    // file that is there, so a new one is made owner-only before the first write.
    if (!private_files::ensureFolder(QFileInfo(settingsFile_).absolutePath())) {
        return false;
    }
    if (!QFileInfo::exists(settingsFile_)) {
        QFile created(settingsFile_);
        // NewOnly makes the open fail if the file has appeared since the check, so an existing
        // file is never truncated.
        if (created.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            private_files::restrict(created);
        }
    } else {
        private_files::restrict(settingsFile_);
    }
    QSettings settings(settingsFile_, QSettings::IniFormat);
    settings.setValue(QLatin1String(kPlacementKey),
                      QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    // setValue() only changes memory; syncing writes the file now, so the status below covers the
    // write.
    settings.sync();
    return settings.status() == QSettings::NoError;
#endif
}

void QtHostPlatform::setTexts(const TrayTexts& texts) {
    // Needs the tray and both actions to exist: addTrayIcon() calls this after making them, and
    // updateTrayIcon() only while there is a tray.
    tray_->setToolTip(QString::fromStdU16String(texts.tooltip));
    openAction_->setText(QString::fromStdU16String(texts.openLabel));
    quitAction_->setText(QString::fromStdU16String(texts.quitLabel));
}

QIcon QtHostPlatform::currentIcon() const {
    return badgedIcon(badgeCount_, badgeDpi_);
}

bool QtHostPlatform::addTrayIcon(const TrayTexts& texts) {
    if (tray_) {
        return updateTrayIcon(texts);
    }
    // Checked before anything is made, so a refusal leaves `tray_` null and a later call can try
    // again.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        qCInfo(lcHost) << "no system tray on this desktop";
        return false;
    }
    menu_ = std::make_unique<QMenu>();
    openAction_ = menu_->addAction(QString());
    menu_->addSeparator();
    quitAction_ = menu_->addAction(QString());
    menu_->setDefaultAction(openAction_);
    connect(openAction_, &QAction::triggered, this, [this] {
        if (events_ != nullptr) {
            events_->trayMenuChosen(TrayMenuItem::Open);
        }
    });
    connect(quitAction_, &QAction::triggered, this, [this] {
        if (events_ != nullptr) {
            events_->trayMenuChosen(TrayMenuItem::Quit);
        }
    });

    tray_ = std::make_unique<QSystemTrayIcon>(currentIcon());
    // The tray does not take ownership of the menu, so `menu_` has to outlive it.
    tray_->setContextMenu(menu_.get());
    setTexts(texts);
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (events_ != nullptr &&
            (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)) {
            events_->trayActivated();
        }
    });
    connect(tray_.get(), &QSystemTrayIcon::messageClicked, this, [this] {
        if (events_ != nullptr) {
            events_->balloonClicked();
        }
    });
    tray_->show();
    return true;
}

bool QtHostPlatform::updateTrayIcon(const TrayTexts& texts) {
    if (!tray_) {
        return false;
    }
    setTexts(texts);
    return true;
}

void QtHostPlatform::removeTrayIcon() {
    if (tray_) {
        // The tray goes before the menu it points to. The actions belong to the menu and die with
        // it, hence the cleared pointers.
        tray_->hide();
        tray_.reset();
        menu_.reset();
        openAction_ = quitAction_ = nullptr;
    }
}

void QtHostPlatform::showBalloon(const BalloonText& text, std::function<void(bool)> done) {
    const QString title = QString::fromStdU16String(text.title);
    const QString body = QString::fromStdU16String(text.body);
    if (!notifier_) {
        notifier_ = std::make_unique<DesktopNotifier>();
        // Connected once, when the first balloon creates the notifier; connecting on every balloon
        // would report one click several times.
        connect(notifier_.get(), &DesktopNotifier::clicked, this, [this] {
            if (events_ != nullptr) {
                events_->balloonClicked();
            }
        });
    }
    // The tray's own message when the desktop has no notification service (or it refused).
    QPointer<QtHostPlatform> self(this);
    // Captures copies and a guarded pointer because it may run after showBalloon() has returned,
    // or after the platform has gone. Reporting true means the message was handed to the tray, not
    // that anybody saw it.
    auto fallback = [self, title, body](const std::function<void(bool)>& report) {
        if (!self || !self->tray_ || !QSystemTrayIcon::supportsMessages()) {
            report(false);
            return;
        }
        self->tray_->showMessage(title, body, self->currentIcon());
        report(true);
    };
    if (!notifier_->isAvailable()) {
        fallback(done);
        return;
    }
    notifier_->notify(title, body, [fallback, done = std::move(done)](bool shown) {
        if (shown) {
            done(true);
        } else {
            fallback(done);
        }
    });
}

void QtHostPlatform::withdrawBalloon() {
    if (notifier_) {
        notifier_->closeShown();
    }
}

bool QtHostPlatform::applyBadge(int count, int dpi, const std::u16string& description) {
    // Stored before the icon is drawn, as currentIcon() reads them, and kept even without a tray
    // so that one added later starts with the right badge.
    badgeCount_ = count;
    badgeDpi_ = dpi;
    if (tray_) {
        tray_->setIcon(currentIcon());
    }
#ifdef _WIN32
    if (!window_) {
        // The tray icon has already changed by now; false speaks only for the taskbar button.
        return false;
    }
    if (!taskbarBadge_) {
        taskbarBadge_ = std::make_unique<win32::TaskbarBadge>();
    }
    return taskbarBadge_->Apply(reinterpret_cast<HWND>(window_->winId()), count, dpi,
                                std::wstring(description.begin(), description.end()));
#else
    (void)description;
    return true;
#endif
}

void QtHostPlatform::startReadingAnimationSetting() {
    startReadingAnimationSetting([] { return readDesktopMotion(); });
}

void QtHostPlatform::startReadingAnimationSetting(std::function<DesktopMotionReading()> read) {
    // While a reading runs, or its result has not been taken, another start is ignored.
    if (pendingMotion_.valid()) {
        return;
    }
    // The async policy is needed: a deferred task would not run until get(), and the poll in
    // animationsDisabledIfRead() would never find it ready.
    pendingMotion_ = std::async(std::launch::async, [this, read = std::move(read)] {
        DesktopMotionReading reading = read();
        // Only the news crosses to the UI thread; the result travels in the future. The future's end
        // waits for this thread, so the platform is still there to be posted to, and a call posted
        // to a platform that has gone is dropped with it.
        QMetaObject::invokeMethod(this, &QtHostPlatform::readingEnded, Qt::QueuedConnection);
        return reading;
    });
}

DesktopMotionReading QtHostPlatform::takeReading() const {
    // get() leaves the future invalid, which is how the other methods see that the result was
    // taken; call this only while it is valid. It is const, with mutable members, for the sake of
    // animationsDisabled().
    const DesktopMotionReading reading = pendingMotion_.get();
    portalKnows_ = reading.portalKnows;
    return reading;
}

std::optional<bool> QtHostPlatform::animationsDisabledIfRead() {
    if (!pendingMotion_.valid()) {
        return std::nullopt;
    }
    // A zero wait only polls. If the reading is still running, the flag makes readingEnded() pass
    // the result on as a change.
    if (pendingMotion_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        readingOwed_ = true;
        return std::nullopt;
    }
    return takeReading().disabled;
}

void QtHostPlatform::readingEnded() {
    if (!pendingMotion_.valid()) {
        return;  // taken already
    }
    // The notice is posted just before the worker returns, so get() may still wait for that last
    // moment.
    const DesktopMotionReading reading = takeReading();
    // A result nobody asked for early is not told; only its portal answer is kept, for the watch.
    if (readingOwed_) {
        readingOwed_ = false;
        owedDisabled_ = reading.disabled;
    }
    if (events_ != nullptr && !motion_) {
        followDesktopMotionOnceShown();
    }
    tellOwedReading();
}

void QtHostPlatform::tellOwedReading() {
    if (events_ != nullptr && owedDisabled_) {
        const bool disabled = *owedDisabled_;
        // Cleared before the call, so a handler that sets the events again does not hear the same
        // result twice.
        owedDisabled_.reset();
        events_->animationSettingChanged(disabled);
    }
}

bool QtHostPlatform::animationsDisabled() const {
    // Waits for a reading under way and takes it; otherwise the desktop is read here, on the
    // calling thread.
    const DesktopMotionReading reading = pendingMotion_.valid() ? takeReading() : readDesktopMotion();
    return reading.disabled;
}

bool QtHostPlatform::relaunch() {
    const QString program = QCoreApplication::applicationFilePath();
    if (program.isEmpty()) {
        return false;
    }
    // The variable goes into the child's environment only, never into ours.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Holds this process's id, which tells the new copy which process it replaces.
    environment.insert(QString::fromLatin1(kReplacesProcessVariable),
                       QString::number(QCoreApplication::applicationPid()));
    QProcess process;
    process.setProgram(program);
    // The new copy starts without this one's arguments, so a link given at this start is not
    // opened again.
    process.setArguments({});
    process.setProcessEnvironment(environment);
    qint64 pid = 0;
    const bool started = process.startDetached(&pid);
    return started && pid > 0;
}

}  // namespace zt::host
