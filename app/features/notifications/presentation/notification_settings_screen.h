#pragma once
// Notifications: one switch per kind of notification in four sections, the device's chat-sound
// switch, the way to the muted chats and a closing note. Opening reads the service again; until the
// answer arrives (and when none does, with the "Couldn't reach Zantux" notice) the cached switches
// show and stay editable. A change shows at once and flips back when it is not saved (with the
// "Couldn't save that" banner). The rich-push rows show only while rich push is offered, "Your turn
// in games" while games are, "Session reminders" while sessions are switched on; the two rows that
// need message text are off and disabled while "Show message text" is off. The system-permission
// banner of the mobile builds never shows here.
//
//     layout->addWidget(new NotificationSettingsTile);   // More Settings' row
//     co_await NotificationSettingsScreen::open(context);

#include <qcoro/qcorotask.h>

#include <QMap>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/notifications/notification_settings.h"
#include "features/notifications/presentation/muted_chats_screen.h"

class QLabel;
class QVBoxLayout;

namespace zt {

class BoolNotifier;
class ChatSounds;
class FeatureSwitch;
class GamesOffered;
class RichPushOffered;
class SettingsSwitchTile;
class SettingsTile;

struct NotificationSettingsServices {
    NotificationSettingsService* settings = nullptr;
    GamesOffered* games = nullptr;        // none: games count as offered
    RichPushOffered* richPush = nullptr;  // none: not offered
    FeatureSwitch* sessions = nullptr;    // none: SessionsSwitch::on()
    ChatSounds* sounds = nullptr;         // none: no sounds section
    MutedChatsSources muted;
    // Opens the muted chats; empty: MutedChatsScreen::open.
    std::function<void(QWidget* context)> openMuted;

    static NotificationSettingsServices fromLocator(QWidget* context);
};

class NotificationSettingsTile : public QWidget {
    Q_OBJECT
public:
    explicit NotificationSettingsTile(QWidget* parent = nullptr);
};

class NotificationSettingsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxWidth = 720;

    explicit NotificationSettingsScreen(NotificationSettingsServices services, QWidget* parent = nullptr);
    ~NotificationSettingsScreen() override;
    static QCoro::Task<void> open(QWidget* context);

    // The switches shown, in order.
    QList<NotificationSwitch> shownSwitches() const;
    SettingsSwitchTile* row(NotificationSwitch value) const { return rows_.value(value); }
    SettingsSwitchTile* soundsRow() const { return sounds_; }
    SettingsTile* mutedRow() const { return muted_; }
    bool showsUnavailable() const;
    // What a user's change does.
    QCoro::Task<void> set(NotificationSwitch value, bool on);

private:
    void rebuild();
    void refreshRows();

    NotificationSettingsServices services_;
    QVBoxLayout* column_ = nullptr;
    QWidget* list_ = nullptr;
    QWidget* unavailable_ = nullptr;
    QMap<NotificationSwitch, SettingsSwitchTile*> rows_;
    SettingsSwitchTile* sounds_ = nullptr;
    SettingsTile* muted_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt
