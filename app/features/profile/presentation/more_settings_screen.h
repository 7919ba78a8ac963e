#pragma once
// More Settings: the less used switches of the account behind one row of the profile tab. A fixed
// list of self-contained rows, each reading and writing one setting owned by a service: the model
// for AI characters (while AI features are on), notifications, the app lock (only where the lock is
// offered and the device can check; never on the desktop), remembering the speaker, animated
// decorations, hidden effects and the date of birth.
//
//     layout->addWidget(new MoreSettingsTile);           // the profile tab's row
//     co_await MoreSettingsScreen::open(context);        // completes when the page is closed
//
// Each row finds its service in the service locator when it is made; a row whose service is not
// registered shows nothing (the app lock) or its default (the others).

#include <qcoro/qcorotask.h>

#include <QWidget>

namespace zt {

class AppLock;
class CharacterSelectionRepository;
class CosmeticEffects;
class CosmeticMotion;
class SettingsSwitchTile;

class MoreSettingsTile : public QWidget {
    Q_OBJECT
public:
    explicit MoreSettingsTile(QWidget* parent = nullptr);
};

class MoreSettingsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxWidth = 720;

    explicit MoreSettingsScreen(QWidget* parent = nullptr);
    // Pushes the page on the navigator of `context`; completes when it is closed.
    static QCoro::Task<void> open(QWidget* context);
};

// "App lock": empty unless the lock is offered here and the device can check; a switch otherwise.
class AppLockTile : public QWidget {
    Q_OBJECT
public:
    explicit AppLockTile(QWidget* parent = nullptr);
    AppLockTile(AppLock* lock, QWidget* parent);
    SettingsSwitchTile* row() const { return row_; }
    // Turning the lock on: the check, then a message for a refusal while the row still exists.
    QCoro::Task<void> turnOn();

private:
    void follow();
    AppLock* lock_;
    SettingsSwitchTile* row_ = nullptr;
};

// "Remember who I write as": on unless the account turned it off; nothing stored without an account.
class RememberSpeakerTile : public QWidget {
    Q_OBJECT
public:
    explicit RememberSpeakerTile(QWidget* parent = nullptr);
    RememberSpeakerTile(CharacterSelectionRepository* repository, QWidget* parent);
    SettingsSwitchTile* row() const { return row_; }

private:
    CharacterSelectionRepository* repository_;
    SettingsSwitchTile* row_;
};

class AnimateDecorationsTile : public QWidget {
    Q_OBJECT
public:
    explicit AnimateDecorationsTile(QWidget* parent = nullptr);
    AnimateDecorationsTile(CosmeticMotion* motion, QWidget* parent);
    SettingsSwitchTile* row() const { return row_; }

private:
    SettingsSwitchTile* row_;
};

class HideEffectsTile : public QWidget {
    Q_OBJECT
public:
    explicit HideEffectsTile(QWidget* parent = nullptr);
    HideEffectsTile(CosmeticEffects* effects, QWidget* parent);
    SettingsSwitchTile* row() const { return row_; }

private:
    SettingsSwitchTile* row_;
};

}  // namespace zt
