/*
 * Answers the application's calls on the window channel and turns window and tray events into
 * platform actions or calls back to the application. Both directions meet in a little shared
 * state: whether the tray icon is shown, whether closing hides, the remembered balloon id and the
 * badge count. The tray flag matters most, since balloons, hiding on close and the icon's return
 * after a taskbar restart depend on it. Ways to end the window save its placement first, while the
 * window still exists.
 */
#include "host/window_channel_handler.h"

#include "host/host_log.h"
#include "host/host_text.h"
#include "host/taskbar_badge.h"
#include "host/window_placement.h"

namespace zt::host {

namespace {

using zt::engine::EncodableMap;
using zt::engine::EncodableValue;

// Integers of either width as one signed 64-bit number; any other kind counts as 0.
std::int64_t IntegerValue(const EncodableValue& value) {
    return value.asInteger().value_or(0);
}

// The text of a text key; empty when the key is missing or holds something else.
std::u16string StringArgument(const EncodableMap& map, const char* key) {
    const EncodableValue* value = zt::engine::findValue(map, QString::fromLatin1(key));
    const QString* text = value != nullptr ? value->getIf<QString>() : nullptr;
    return text != nullptr ? text->toStdU16String() : std::u16string();
}

}  // namespace

WindowChannelHandler::WindowChannelHandler(zt::engine::BinaryMessenger* messenger, HostPlatform& platform)
    : platform_(platform), channel_(messenger, QString::fromLatin1(kWindowChannelName)) {
    channel_.setMethodCallHandler(
        [this](const zt::engine::MethodCall& call, zt::engine::MethodResult result) {
            HandleCall(call, std::move(result));
        });
}

WindowChannelHandler::~WindowChannelHandler() {
    *alive_ = false;
    // Goes through `platform_`, so the platform must outlive this handler. After Quit() the flag
    // is already false and nothing is removed twice.
    RemoveTrayIcon();
}

TrayTexts WindowChannelHandler::trayTexts() const {
    // Only the tooltip is cut, and only on the way out; the stored text keeps its full length.
    return TrayTexts{cutUtf16(tooltip_, kTooltipUnits), openLabel_, quitLabel_};
}

void WindowChannelHandler::HandleCall(const zt::engine::MethodCall& call, zt::engine::MethodResult result) {
    const QString& method = call.method;
    const EncodableValue& arguments = call.arguments;
    const auto* map = arguments.getIf<EncodableMap>();

    if (method == QLatin1String("setTray")) {
        // Without a map the earlier texts stay. With one, all three are replaced, so a key left
        // out empties its text.
        if (map != nullptr) {
            tooltip_ = StringArgument(*map, "tooltip");
            openLabel_ = StringArgument(*map, "open");
            quitLabel_ = StringArgument(*map, "quit");
        }
        result.success(EnsureTrayIcon());
    } else if (method == QLatin1String("setHideOnClose")) {
        const bool* enabled = arguments.getIf<bool>();
        // Anything but a true bool turns hiding off, even if it was on before.
        hideOnClose_ = enabled != nullptr && *enabled;
        result.success();
    } else if (method == QLatin1String("show")) {
        ShowMainWindow();
        result.success();
    } else if (method == QLatin1String("quit")) {
        // Replies before quitting, because destroying the main window ends the host and the reply
        // could be lost.
        result.success();
        Quit();
    } else if (method == QLatin1String("relaunch")) {
        const bool started = platform_.relaunch();
        qCInfo(lcHost) << "relaunch:"
                       << (started ? "new instance started" : "could not start a new instance");
        result.success(started);
        if (started) {
            Quit();
        }
    } else if (method == QLatin1String("notify")) {
        // A balloon belongs to the tray icon, so without one the platform is not even asked.
        if (map == nullptr || !trayShown_) {
            result.success(false);
        } else {
            Notify(*map, std::move(result));
        }
    } else if (method == QLatin1String("closeNotification")) {
        // Null is ruled out first: it would count as 0 and match the 0 that stands for no
        // remembered balloon. A text also counts as 0 and does match then.
        if (!arguments.isNull() && trayShown_ && IntegerValue(arguments) == notificationId_) {
            platform_.withdrawBalloon();
            notificationId_ = 0;
        }
        result.success();
    } else if (method == QLatin1String("notificationIcon")) {
        result.success();
    } else if (method == QLatin1String("setBadge")) {
        const EncodableValue* count =
            map != nullptr ? zt::engine::findValue(*map, QStringLiteral("count")) : nullptr;
        // A missing or non-integer count arrives as no value and ends as 0, which removes the
        // badge.
        badgeCount_ = clampBadgeCount(count != nullptr ? count->asInteger() : std::nullopt);
        ApplyBadge();
        result.success();
    } else {
        result.notImplemented();
    }
}

void WindowChannelHandler::Notify(const EncodableMap& arguments, zt::engine::MethodResult result) {
    const EncodableValue* id = zt::engine::findValue(arguments, QStringLiteral("id"));
    // Keeps a missing id apart from an id of 0: a missing one leaves the remembered id alone,
    // while 0 overwrites it and so silences later clicks.
    const std::optional<std::int64_t> newId =
        id != nullptr ? std::optional<std::int64_t>(IntegerValue(*id)) : std::nullopt;
    const BalloonText text{cutUtf16(StringArgument(arguments, "title"), kBalloonTitleUnits),
                           cutUtf16(StringArgument(arguments, "body"), kBalloonBodyUnits)};
    std::weak_ptr<bool> alive = alive_;
    // The answer may come after this handler is gone. The weak pointer then fails to lock, or the
    // flag reads false, and no member is touched; the reply is still sent, since `result` was
    // captured by itself.
    platform_.showBalloon(text, [this, alive, newId, result](bool shown) {
        const auto guard = alive.lock();
        if (guard && *guard && shown && newId) {
            notificationId_ = *newId;
        }
        result.success(shown);
    });
}

bool WindowChannelHandler::EnsureTrayIcon() {
    const TrayTexts texts = trayTexts();
    if (trayShown_) {
        // A refused update leaves the icon as it was: it is still shown.
        platform_.updateTrayIcon(texts);
    } else if (platform_.addTrayIcon(texts)) {
        trayShown_ = true;
    }
    return trayShown_;
}

void WindowChannelHandler::RemoveTrayIcon() {
    // The flag makes repeated calls harmless, as when Quit() is followed by the destructor.
    if (trayShown_) {
        platform_.removeTrayIcon();
        trayShown_ = false;
    }
}

void WindowChannelHandler::ShowMainWindow() {
    platform_.showMainWindow();
}

void WindowChannelHandler::Quit() {
    // The order counts: the placement is read from a window that still exists, and the window goes
    // last because its end ends the host.
    SavePlacement();
    RemoveTrayIcon();
    platform_.destroyMainWindow();
}

void WindowChannelHandler::SavePlacement() {
    savePlacement(platform_);
}

void WindowChannelHandler::ApplyBadge() {
    platform_.applyBadge(badgeCount_, platform_.windowDpi(), badgeDescription(badgeCount_));
}

void WindowChannelHandler::showRequested() {
    ShowMainWindow();
}

void WindowChannelHandler::argumentsArrived(const QStringList& arguments) {
    if (arguments.isEmpty()) {
        return;
    }
    zt::engine::EncodableList list;
    for (const QString& argument : arguments) {
        list.emplace_back(argument);
    }
    channel_.send(QStringLiteral("arguments"), EncodableValue(std::move(list)));
}

void WindowChannelHandler::trayActivated() {
    ShowMainWindow();
}

void WindowChannelHandler::trayMenuChosen(TrayMenuItem item) {
    switch (item) {
        case TrayMenuItem::Open:
            ShowMainWindow();
            break;
        case TrayMenuItem::Quit:
            Quit();
            break;
    }
}

void WindowChannelHandler::balloonClicked() {
    // The window comes back even when no id is remembered. The id is kept, so a second click
    // reports it again.
    ShowMainWindow();
    if (notificationId_ != 0) {
        channel_.send(QStringLiteral("notificationClicked"), EncodableValue(notificationId_));
    }
}

bool WindowChannelHandler::closeRequested() {
    SavePlacement();
    // Hiding needs the icon as well as the setting; without an icon the user would have no tray
    // entry to bring the window back.
    if (hideOnClose_ && trayShown_) {
        platform_.hideMainWindow();
        channel_.send(QStringLiteral("closedToTray"));
        return true;
    }
    // The window is about to close for good, so its icon goes too.
    RemoveTrayIcon();
    return false;
}

bool WindowChannelHandler::taskbarCreated() {
    if (!trayShown_) {
        return false;
    }
    // The restarted taskbar has lost the icon, so the flag is reset to make EnsureTrayIcon() add
    // it instead of updating one that no longer exists. If adding fails, the flag stays false and
    // closing no longer hides.
    trayShown_ = false;
    EnsureTrayIcon();
    return true;
}

void WindowChannelHandler::taskbarButtonCreated() {
    // A new taskbar button starts without a badge, so there is nothing to do at 0.
    if (badgeCount_ > 0) {
        ApplyBadge();
    }
}

void WindowChannelHandler::animationSettingChanged(bool disabled) {
    // Without a sink the change is dropped.
    if (animationSink_) {
        animationSink_(disabled);
    }
}

}  // namespace zt::host
