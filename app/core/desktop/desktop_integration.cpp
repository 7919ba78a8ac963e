/*
 * Drives the tray icon and the notifications through DesktopWindow's calls. start() registers the
 * host callbacks before its first host call, puts up the tray, and lets the tray's result decide
 * hide-on-close. Host callbacks enter through weak references and start detached coroutines, which
 * take a shared reference of their own. A DesktopPlatformError becomes false, none or a log line
 * here; other exceptions pass on to whoever awaits.
 */
#include "core/desktop/desktop_integration.h"

#include <QTextBoundaryFinder>

#include "core/desktop/desktop_log.h"
#include "core/desktop/desktop_window.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"
#include "libs/prefs/preferences.h"

namespace zt {

DesktopIntegration::DesktopIntegration(TextSource textSource, ClickHandler onNotificationClicked,
                                       std::shared_ptr<prefs::Preferences> preferences)
    : textSource_(std::move(textSource)),
      onNotificationClicked_(std::move(onNotificationClicked)),
      preferences_(std::move(preferences)) {}

QCoro::Task<std::shared_ptr<DesktopIntegration>> DesktopIntegration::start(
    TextSource textSource, ClickHandler onNotificationClicked,
    std::shared_ptr<prefs::Preferences> preferences) {
    auto integration = std::make_shared<DesktopIntegration>(
        std::move(textSource), std::move(onNotificationClicked), std::move(preferences));
    // A strong capture would keep the object alive for as long as the handlers are registered;
    // with a weak one, a host call after the last owner is gone does nothing.
    const std::weak_ptr<DesktopIntegration> weak = integration;
    DesktopWindow::listen(
        [weak] {
            if (auto self = weak.lock()) {
                self->onClosedToTray();
            }
        },
        [weak](std::int64_t id) {
            if (auto self = weak.lock()) {
                async::detach(self->onNotificationClicked(id), QStringLiteral("DesktopIntegration"));
            }
        });
    // The local `integration` keeps the object alive here: putUpTray() takes no reference of its
    // own, yet writes trayShown_ after its await.
    const bool shown = co_await integration->putUpTray();
    // Without a tray icon a hidden window could not be brought back: closing must quit.
    co_await DesktopWindow::setHideOnClose(shown);
    co_return integration;
}

QCoro::Task<bool> DesktopIntegration::putUpTray() {
    const AppLocalizations& texts = textSource_();
    // Both texts are copied out before the await, since the catalogue may be replaced while the
    // host answers.
    QString open = texts.trayOpen();
    QString quit = texts.trayQuit();
    bool shown = false;
    try {
        shown = co_await DesktopWindow::setTray(std::move(open), std::move(quit));
    } catch (const DesktopPlatformError& error) {
        qCWarning(lcDesktop) << "Tray icon refused:" << error.what();
        shown = false;
    }
    trayShown_ = shown;
    co_return shown;
}

// The caller must hold the object until this ends, as putUpTray() writes a member after
// suspending.
QCoro::Task<bool> DesktopIntegration::refreshLanguage() {
    const bool shown = co_await putUpTray();
    co_return shown;
}

void DesktopIntegration::onClosedToTray() {
    // A missing key counts as not yet shown. Without preferences nothing is remembered, so each
    // close to the tray gives the notice.
    if (preferences_ &&
        preferences_->getBool(QString::fromLatin1(kDesktopTrayNoticeShownKey)).value_or(false)) {
        return;
    }
    // Marked before the notice is sent, so a second close during the host call finds the key set.
    if (preferences_) {
        // The store writes on its own; the notice does not wait for it.
        preferences_->setBool(QString::fromLatin1(kDesktopTrayNoticeShownKey), true);
    }
    async::detach(showTrayNotice(), QStringLiteral("DesktopIntegration"));
}

QCoro::Task<void> DesktopIntegration::showTrayNotice() {
    auto self = shared_from_this();
    const AppLocalizations& texts = textSource_();
    QString title = texts.trayStillRunningTitle();
    QString body = texts.trayStillRunningBody();
    co_await self->show(std::move(title), std::move(body));
}

QCoro::Task<void> DesktopIntegration::onNotificationClicked(std::int64_t id) {
    auto self = shared_from_this();
    // If showing the window throws, the click handler is not run.
    co_await DesktopWindow::show();
    if (self->onNotificationClicked_) {
        self->onNotificationClicked_(id);
    }
}

QCoro::Task<std::optional<std::int64_t>> DesktopIntegration::show(QString title, QString body,
                                                                  std::optional<std::int64_t> replaces) {
    auto self = shared_from_this();
    // The id is taken before the await, so overlapping calls get different ids. With nextId_ at 3,
    // a plain call uses 3 and leaves 4; `replaces` = 1 uses 1 and leaves 3.
    const std::int64_t id = replaces ? *replaces : nextId_++;
    QString cutTitle = cutAtGrapheme(title, kTitleLimit);
    QString cutBody = cutAtGrapheme(body, kBodyLimit);
    bool shown = false;
    try {
        shown = co_await DesktopWindow::notify(id, std::move(cutTitle), std::move(cutBody));
    } catch (const DesktopPlatformError& error) {
        qCWarning(lcDesktop) << "Notification refused:" << error.what();
        shown = false;
    }
    std::optional<std::int64_t> result;
    if (shown) {
        result = id;
    }
    co_return result;
}

QCoro::Task<void> DesktopIntegration::close(std::int64_t id) {
    auto self = shared_from_this();
    try {
        co_await DesktopWindow::closeNotification(id);
    } catch (const DesktopPlatformError& error) {
        qCDebug(lcDesktop) << "Closing a notification failed:" << error.what();
    }
}

QString DesktopIntegration::cutAtGrapheme(const QString& text, int maxUnits) {
    if (text.size() <= maxUnits) {
        return text;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The limit may fall inside a cluster: with 62 letters and an emoji of 8 units, position 63 is
    // no boundary and the finder steps back to 62.
    finder.setPosition(maxUnits);
    if (!finder.isAtBoundary()) {
        finder.toPreviousBoundary();
    }
    // A finder that has run out of boundaries reports -1, and left(-1) would return the whole
    // text.
    const qsizetype end = finder.position() < 0 ? 0 : finder.position();
    return text.left(end);
}

}  // namespace zt
