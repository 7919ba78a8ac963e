/*
 * Keeps the chosen app icon in step between the platform, the preferences and memory, and lists
 * the icons a user may pick. `load` asks the platform for its state over a method channel and
 * settles any difference with the saved choice, going through `setIcon` where the choice must be
 * made again. `setIcon` changes memory and preferences only once the platform has confirmed.
 * `changed` is emitted after such updates and whenever the update gate changes, since the gate has
 * a say in the list.
 */
#include "core/app_icon/app_icon_service.h"

#include <QLoggingCategory>

#include "core/app_update/update_gate.h"
#include "core/desktop/desktop_window.h"
#include "engine/method_channel.h"
#include "l10n/app_localizations.h"
#include "libs/prefs/preferences.h"

namespace zt {

Q_LOGGING_CATEGORY(lcAppIcon, "zt.app_icon")

namespace {

// A missing key or a value of another type counts as false, so a feature is on only if the
// platform says so outright.
bool isTrue(const engine::EncodableMap& map, const char* key) {
    const engine::EncodableValue* value = engine::findValue(map, QString::fromLatin1(key));
    const bool* flag = value ? value->getIf<bool>() : nullptr;
    return flag && *flag;
}

std::optional<QString> textOf(const engine::EncodableMap& map, const char* key) {
    const engine::EncodableValue* value = engine::findValue(map, QString::fromLatin1(key));
    const QString* text = value ? value->getIf<QString>() : nullptr;
    return text ? std::optional<QString>(*text) : std::nullopt;
}

}  // namespace

// These ids are stored in the preferences, sent to the platform, matched against the gate's list
// and used as image file names. After a change to one, `fromId` no longer recognises a choice
// saved under the old id.
QString AppIconInfo::id(AppIcon icon) {
    switch (icon) {
        case AppIcon::standard:
            return QStringLiteral("default");
        case AppIcon::halloween:
            return QStringLiteral("halloween");
        case AppIcon::pink:
            return QStringLiteral("pink");
        case AppIcon::christmas:
            break;
    }
    return QStringLiteral("christmas");
}

QString AppIconInfo::asset(AppIcon icon) {
    return QStringLiteral("assets/app_icons/") + id(icon) + QStringLiteral(".png");
}

bool AppIconInfo::seasonal(AppIcon icon) {
    return icon == AppIcon::christmas;
}

std::optional<AppIcon> AppIconInfo::fromId(const std::optional<QString>& id) {
    if (!id) {
        return std::nullopt;
    }
    // Searches `all()`, so an icon left out of that list could never be read back from its id.
    for (AppIcon icon : all()) {
        if (AppIconInfo::id(icon) == *id) {
            return icon;
        }
    }
    return std::nullopt;
}

const QList<AppIcon>& AppIconInfo::all() {
    // This order is also the order in which `offered` returns the icons.
    static const QList<AppIcon> icons{AppIcon::standard, AppIcon::halloween, AppIcon::pink,
                                      AppIcon::christmas};
    return icons;
}

QString appIconName(const AppLocalizations& l10n, AppIcon icon) {
    switch (icon) {
        case AppIcon::standard:
            return l10n.appIconDefault();
        case AppIcon::halloween:
            return l10n.appIconHalloween();
        case AppIcon::pink:
            return l10n.appIconPink();
        case AppIcon::christmas:
            break;
    }
    return l10n.appIconChristmas();
}

AppIconService::AppIconService(prefs::Preferences& preferences, UpdateGate& gate,
                               engine::BinaryMessenger* messenger, QObject* parent)
    : QObject(parent), preferences_(preferences), gate_(&gate), messenger_(messenger) {
    // `offered` depends on the gate, so its changes are passed on as changes of this service.
    gateChanged_ = connect(gate_, &UpdateGate::changed, this, &AppIconService::changed);
}

AppIconService::~AppIconService() = default;

// From here on the gate is not touched again; `offered` then lists a seasonal icon only while it
// is in use.
void AppIconService::dispose() {
    disconnect(gateChanged_);
    gate_ = nullptr;
}

engine::BinaryMessenger* AppIconService::messenger() const {
    // Looked up on each call and not stored, so a window messenger that appears after construction
    // is still found.
    return messenger_ ? messenger_ : DesktopWindow::messenger();
}

QCoro::Task<void> AppIconService::load() {
    // The first call starts the read and later ones wait for the same result. It is never reset,
    // so a read that ended early, for instance without a messenger, is not repeated by this
    // object.
    if (!loading_) {
        loading_ = async::shared(readState());
    }
    async::SharedResult<void> loading = *loading_;
    co_await loading;
}

QCoro::Task<void> AppIconService::readState() {
    engine::BinaryMessenger* channelEnd = messenger();
    if (channelEnd == nullptr) {
        co_return;
    }
    const engine::MethodChannel channel(channelEnd, kChannel);
    const engine::MethodResponse response = co_await channel.invoke(QStringLiteral("getState"));
    if (response.kind == engine::MethodResponse::Kind::Error) {
        qCWarning(lcAppIcon).noquote() << QStringLiteral("AppIconService: getState failed: ") +
                                              response.error.code + QLatin1Char(' ') + response.error.message;
        co_return;
    }
    if (response.kind != engine::MethodResponse::Kind::Success) {
        co_return;  // no handler here: unsupported, silently
    }
    const engine::EncodableMap* state = response.value.getIf<engine::EncodableMap>();
    if (state == nullptr) {
        co_return;
    }
    supported_ = isTrue(*state, "supported");
    appliesOnLeave_ = isTrue(*state, "appliesOnLeave");
    // An id that is missing or unknown falls back to the standard icon.
    current_ = AppIconInfo::fromId(textOf(*state, "current")).value_or(AppIcon::standard);
    const std::optional<AppIcon> saved = AppIconInfo::fromId(preferences_.getString(kPreferenceKey));
    // With "pink" saved and "default" reported, a platform that applies icons on leaving is asked
    // for pink again. If that fails, the saved choice stays and a later run can retry. On other
    // platforms the reported icon wins.
    if (supported_ && appliesOnLeave_ && saved && *saved != current_) {
        // A choice that had not taken effect yet may have been dropped by the platform.
        const bool applied = co_await setIcon(*saved);
        Q_UNUSED(applied);
    } else if (saved != current_) {
        // An empty optional differs from every icon, so this also fills in a preference that is
        // missing or unreadable.
        preferences_.setString(kPreferenceKey, AppIconInfo::id(current_));
    }
    Q_EMIT changed();
}

// True only when the platform answers with a boolean true. In every other case the current icon
// and the saved choice stay as they were.
QCoro::Task<bool> AppIconService::setIcon(AppIcon icon) {
    engine::BinaryMessenger* channelEnd = messenger();
    if (channelEnd == nullptr) {
        co_return false;
    }
    const QString id = AppIconInfo::id(icon);
    const engine::MethodChannel channel(channelEnd, kChannel);
    engine::EncodableMap arguments;
    arguments.emplace(engine::EncodableValue(QStringLiteral("icon")), engine::EncodableValue(id));
    const engine::EncodableValue sent(std::move(arguments));
    const engine::MethodResponse response = co_await channel.invoke(QStringLiteral("setIcon"), sent);
    if (response.kind == engine::MethodResponse::Kind::Error) {
        qCWarning(lcAppIcon).noquote() << QStringLiteral("AppIconService: setIcon(") + id +
                                              QStringLiteral(") failed: ") + response.error.code +
                                              QLatin1Char(' ') + response.error.message;
        co_return false;
    }
    // A missing handler or an answer of another type leaves this null and ends as false, without a
    // log line.
    const bool* done =
        response.kind == engine::MethodResponse::Kind::Success ? response.value.getIf<bool>() : nullptr;
    if (done == nullptr || !*done) {
        co_return false;
    }
    // Both are updated before the signal, so a listener that reads the service sees the new icon.
    current_ = icon;
    preferences_.setString(kPreferenceKey, id);
    Q_EMIT changed();
    co_return true;
}

QList<AppIcon> AppIconService::offered() const {
    QList<AppIcon> icons;
    for (AppIcon icon : AppIconInfo::all()) {
        // The icon in use stays in the list even when the gate does not name it, so the current
        // choice is never missing. With pink in use and nothing named by the gate, the result is
        // standard, halloween and pink.
        if (!AppIconInfo::seasonal(icon) || icon == current_ ||
            (gate_ && gate_->offeredAppIcons().contains(AppIconInfo::id(icon)))) {
            icons.append(icon);
        }
    }
    return icons;
}

}  // namespace zt
