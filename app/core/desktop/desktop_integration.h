#pragma once
// The desktop service over the window channel: the tray icon with translated menu texts, hiding the
// window to the tray on close (only while a tray icon is shown), the one-time notice that the
// application keeps running in the tray, and desktop notifications numbered from 1.
//
// Notification ids: each notification that replaces none takes the next id (1, 2, ...); giving
// `replaces` reuses that id, so a later click or close under it refers to the new notification. The
// id 0 never names a notification. Titles are cut to 63 and bodies to 255 UTF-16 code units, at a
// grapheme boundary (the host's own cut would split a character).
//
// Failures: an error answer of the host to "setTray" counts as no tray icon, to "notify" as not
// shown, to "closeNotification" is ignored. Every other channel failure (a host that does not answer
// the channel at all, say) reaches the caller.

#include <qcoro/qcorotask.h>

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace zt::prefs {
class Preferences;
}

namespace zt {

class AppLocalizations;

inline constexpr char kDesktopTrayNoticeShownKey[] = "desktop_tray_notice_shown";

class DesktopIntegration : public std::enable_shared_from_this<DesktopIntegration> {
public:
    // The catalogue of the current language, asked afresh at each use; the reference is read at once
    // and not kept.
    using TextSource = std::function<const AppLocalizations&()>;
    using ClickHandler = std::function<void(std::int64_t id)>;

    static constexpr int kTitleLimit = 63;
    static constexpr int kBodyLimit = 255;

    // Installs the handler of host calls, puts up the tray and sets hide-on-close to whether the tray
    // icon is shown. `onNotificationClicked` gets the id of a clicked notification after the window
    // has been shown. Needs DesktopWindow's messenger.
    static QCoro::Task<std::shared_ptr<DesktopIntegration>> start(
        TextSource textSource, ClickHandler onNotificationClicked,
        std::shared_ptr<prefs::Preferences> preferences);

    // Shows a notification; the id it is shown under, or none when it was not shown.
    QCoro::Task<std::optional<std::int64_t>> show(QString title, QString body,
                                                  std::optional<std::int64_t> replaces = std::nullopt);
    // Withdraws the notification shown under `id`.
    QCoro::Task<void> close(std::int64_t id);
    // Sends the tray texts again in the current language; whether the tray icon is shown.
    QCoro::Task<bool> refreshLanguage();

    // Whether the last tray set-up showed the icon.
    bool trayShown() const { return trayShown_; }
    // The id the next notification that replaces none will get.
    std::int64_t nextId() const { return nextId_; }

    // `text` cut to at most `maxUnits` UTF-16 code units without splitting a grapheme cluster.
    static QString cutAtGrapheme(const QString& text, int maxUnits);

    DesktopIntegration(TextSource textSource, ClickHandler onNotificationClicked,
                       std::shared_ptr<prefs::Preferences> preferences);

private:
    QCoro::Task<bool> putUpTray();
    void onClosedToTray();
    QCoro::Task<void> showTrayNotice();
    QCoro::Task<void> onNotificationClicked(std::int64_t id);

    TextSource textSource_;
    ClickHandler onNotificationClicked_;
    std::shared_ptr<prefs::Preferences> preferences_;
    std::int64_t nextId_ = 1;
    bool trayShown_ = false;
};

}  // namespace zt
