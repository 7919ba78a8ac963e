#pragma once
// The rows of the settings lists (the profile tab, More Settings, Notifications): a leading icon, a
// title with an optional mark beside it, an optional subtitle, and at the end a chevron for a row
// that opens a page or a switch for a row that holds a setting. Rows sit in a `SettingsCard`,
// separated by `settingsDivider`s.
//
//     auto* card = new SettingsCard(page);
//     card->addRow(new SettingsTile(Glyph::settings, l10n.moreSettings(), {}, true, [=] { open(); }, card));
//     card->addRow(settingsDivider(card));
//     auto* toggle = new SettingsSwitchTile(Glyph::lock, l10n.appLock(), l10n.appLockSubtitle(), card);
//     connect(toggle, &SettingsSwitchTile::switched, this, [=](bool on) { ... });
//
// A switch row tells only the user's changes (`switched`); `setValue` moves it silently. Colours are
// read from the theme at every paint.

#include <QWidget>
#include <functional>

#include "core/widgets/glyphs.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace zt {

class ZtSwitch;

// A rounded panel on the surface colour whose rows stand edge to edge.
class SettingsCard : public QWidget {
    Q_OBJECT
public:
    explicit SettingsCard(QWidget* parent = nullptr);
    void addRow(QWidget* row);
    QVBoxLayout* column() const { return column_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* column_;
};

// A thin rule of height 1 in the line colour.
QWidget* settingsDivider(QWidget* parent);

class SettingsTile : public QWidget {
    Q_OBJECT
public:
    SettingsTile(Glyph glyph, const QString& title, const QString& subtitle, bool chevron,
                 std::function<void()> onTap, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // An empty subtitle hides the line.
    void setSubtitle(const QString& subtitle);
    // A widget beside the title (a "New" badge); replaces and deletes the previous one; null: none.
    void setTitleAccessory(QWidget* accessory);
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    QWidget* titleAccessory() const { return accessory_; }
    Glyph glyph() const { return glyph_; }
    // What a click, Enter or Space does.
    void activate();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Glyph glyph_;
    bool chevron_;
    std::function<void()> onTap_;
    QHBoxLayout* titleRow_;
    QLabel* title_;
    QLabel* subtitle_;
    QWidget* accessory_ = nullptr;
    bool hovered_ = false;
};

class SettingsSwitchTile : public QWidget {
    Q_OBJECT
public:
    SettingsSwitchTile(Glyph glyph, const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    bool value() const;
    // Moves the switch without telling `switched`.
    void setValue(bool on);
    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    // A disabled row shows its switch greyed and takes no changes.
    void setSwitchEnabled(bool enabled);
    ZtSwitch* toggle() const { return switch_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }

Q_SIGNALS:
    // The user moved the switch to `on`.
    void switched(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Glyph glyph_;
    QLabel* title_;
    QLabel* subtitle_;
    ZtSwitch* switch_;
    bool quiet_ = false;
};

}  // namespace zt
