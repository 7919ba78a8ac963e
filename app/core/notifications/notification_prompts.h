#pragma once
// When the app asks people to turn notifications on: the system permission (`NotificationPermissions`),
// the per-user record of asks (`NotificationPrompts`), and the two prompts: the ask sheet while the
// permission can still be asked, the off dialog once it is denied.
//
//     co_await askForNotificationsIfDue(chatScreen, userId);          // 1.2 s after a chat opens
//     co_await showNotificationsOffPromptIfDue(mainScreen, userId);   // after the start-up sequence
//
// The desktop builds both services switched off: the permission has no channel (`status` and `request`
// fail, `openSettings` answers false) and no prompt is ever due. The rules hold where they are on: at
// most two ask sheets per user ever, neither prompt within 7 days of the last nor twice in one run, the
// off dialog once per user ever, no prompt over a dialog, sheet or menu, while an update is required or
// before the main screen's start-up sequence ended. UI thread only.

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>

#include "core/utils/bool_notifier.h"
#include "core/widgets/alert_dialog.h"

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
}

namespace zt {

enum class NotificationPermission { allowed, askable, denied };

class NotificationPermissions {
public:
    // `usesChannel`: the permission is read through the notifications channel (never on the desktop).
    explicit NotificationPermissions(prefs::Preferences& preferences, bool usesChannel = false);

    // Throws when it cannot be read (always on the desktop, where no messaging client exists).
    QCoro::Task<NotificationPermission> status();
    // Asks the system while the permission is askable; throws where the question cannot be asked.
    QCoro::Task<NotificationPermission> request();
    // Whether the system's notification settings were opened.
    QCoro::Task<bool> openSettings();

    bool askedThisLaunch() const { return askedThisLaunch_; }
    bool usesChannel() const { return usesChannel_; }

private:
    prefs::Preferences& preferences_;
    bool usesChannel_;
    bool askedThisLaunch_ = false;
};

class NotificationPrompts {
public:
    static constexpr qint64 kQuietMs = 604'800'000;  // 7 days
    static constexpr qint64 kMostAsks = 2;

    NotificationPrompts(prefs::Preferences& preferences, NotificationPermissions& permissions,
                        async::Clock& clock, bool enabled = false);

    static QString askedAtKey(const QString& userId);
    static QString askCountKey(const QString& userId);
    static QString offPromptShownKey(const QString& userId);

    QCoro::Task<bool> askDue(QString userId);
    QCoro::Task<void> askShown(QString userId);
    QCoro::Task<bool> offPromptDue(QString userId);
    QCoro::Task<void> offPromptShown(QString userId);
    bool askedThisLaunch() const { return askedThisLaunch_ || permissions_.askedThisLaunch(); }

    // Whether the main screen's start-up sequence has finished (false at creation).
    BoolNotifier& ready() { return ready_; }
    bool isReady() const { return ready_.value(); }
    bool enabled() const { return enabled_; }
    NotificationPermissions& permissions() { return permissions_; }

private:
    bool mayAsk(const QString& userId) const;

    prefs::Preferences& preferences_;
    NotificationPermissions& permissions_;
    async::Clock& clock_;
    bool enabled_;
    bool askedThisLaunch_ = false;
    BoolNotifier ready_;
};

// The bottom sheet "notifications_ask_sheet": closes with true ("Turn on") or false ("Not now").
class NotificationsAskSheet : public QWidget {
    Q_OBJECT
public:
    explicit NotificationsAskSheet(QWidget* parent = nullptr);
};

// The dialog "notifications_off_prompt": closes with true ("Open settings") or false ("Not now").
class NotificationsOffDialog : public AppAlertDialog {
    Q_OBJECT
public:
    explicit NotificationsOffDialog(QWidget* parent = nullptr);
};

// Whether a prompt may show over `context` now: its route is on top (a context without a route
// passes), the top route is a page, and no update is required.
bool clearToAsk(QWidget* context);

// Shows the ask sheet when due (recorded before it shows); "Turn on" asks the system.
QCoro::Task<void> askForNotificationsIfDue(QWidget* context, QString userId);
// Shows the off dialog when due; "Open settings" opens the system's notification settings.
QCoro::Task<void> showNotificationsOffPromptIfDue(QWidget* context, QString userId);

}  // namespace zt
