#pragma once
// The app's home-screen icon, where the platform lets the user choose it: the standard icon and
// three free alternatives, the Christmas one only while the remote configuration offers it (or while
// it is the icon in use).
//
//     AppIconService& icons = ...;           // registered lazily by the composition root
//     co_await icons.load();                 // the platform's state, read once per service
//     if (icons.supported()) { ... icons.offered() ... co_await icons.setIcon(AppIcon::pink); }
//
// The platform is reached over the channel "com.zantu.zantu_app/app_icon" ("getState", "setIcon").
// The desktop host serves no handler: the service then stays unsupported and `setIcon` answers
// false; nothing is shown to the user and nothing is logged for the missing handler. Platform errors
// are logged. `changed` tells of every state change and of every change of the update gate (a new
// configuration may offer or withdraw the seasonal icon). UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "libs/async/shared_result.h"

namespace zt::prefs {
class Preferences;
}
namespace zt::engine {
class BinaryMessenger;
}

namespace zt {

class AppLocalizations;
class UpdateGate;

enum class AppIcon { standard, halloween, pink, christmas };

struct AppIconInfo {
    // The value stored, sent on the channel and keyed in the remote configuration.
    static QString id(AppIcon icon);
    static QString asset(AppIcon icon);
    static bool seasonal(AppIcon icon);
    // The member whose id equals `id`.
    static std::optional<AppIcon> fromId(const std::optional<QString>& id);
    static const QList<AppIcon>& all();
};

// "Default", "Halloween", "Pink", "Christmas" in the interface language.
QString appIconName(const AppLocalizations& l10n, AppIcon icon);

class AppIconService : public QObject {
    Q_OBJECT
public:
    static inline const QString kChannel = QStringLiteral("com.zantu.zantu_app/app_icon");
    static inline const QString kPreferenceKey = QStringLiteral("app_icon");

    // `messenger`: the app's end of the channels (none: DesktopWindow's). Listens to `gate` at once.
    AppIconService(prefs::Preferences& preferences, UpdateGate& gate,
                   engine::BinaryMessenger* messenger = nullptr, QObject* parent = nullptr);
    ~AppIconService() override;

    // Reads the platform's state the first time; later calls share that read.
    QCoro::Task<void> load();
    // True when the platform changed (or scheduled) the icon.
    QCoro::Task<bool> setIcon(AppIcon icon);
    // The icons on offer, in order: every one that is not seasonal, the one in use, and the seasonal
    // ones the update gate's configuration of this run offers.
    QList<AppIcon> offered() const;

    bool supported() const { return supported_; }
    bool appliesOnLeave() const { return appliesOnLeave_; }
    AppIcon current() const { return current_; }
    // Stops following the gate.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> readState();
    engine::BinaryMessenger* messenger() const;

    prefs::Preferences& preferences_;
    UpdateGate* gate_;
    engine::BinaryMessenger* messenger_;
    std::optional<async::SharedResult<void>> loading_;
    bool supported_ = false;
    bool appliesOnLeave_ = false;
    AppIcon current_ = AppIcon::standard;
    QMetaObject::Connection gateChanged_;
};

}  // namespace zt
