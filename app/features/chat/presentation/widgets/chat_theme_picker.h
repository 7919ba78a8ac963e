#pragma once
// The user's own theme for one chat (only this user sees it): follow the app's theme, or one of the
// themes the user may use (free or owned); the choice is stored through ChatThemes and every open
// screen of the chat follows it. When the user does not own every theme, a link leads to the theme
// shop (when the shop is part of the app).
//
//     auto* picker = new ChatThemePicker(chatId, chatThemes, appTheme);
//
// The picker keeps no choice of its own: it redraws on every change of ChatThemes and, for its
// follow-app tile, of the app's theme. The row of themes scrolls once, when it is first shown, so the
// chat's theme is in view. UI thread only.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/theme/theme_spec.h"
#include "features/themes/presentation/theme_preview_card.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace zt {

class ChatThemes;
class ThemeCubit;

class ChatThemePicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCardStep = 138;  // a card and the space after it
    static constexpr int kScrollLead = 64;

    // Opens the theme shop for a chat; unset: the app has no shop and no link is offered.
    static std::function<void(QWidget* context, const QString& chatId)>& openThemeShop();

    // `app` is the app's theme (none: the one registered, if any).
    ChatThemePicker(QString chatId, ChatThemes& themes, ThemeCubit* app = nullptr, QWidget* parent = nullptr);

    // The themes offered: new ones first, then the others, each group in catalogue order, free or owned.
    QList<ThemeSpec> offered() const;
    // The chat's theme while it is offered, else none (the chat follows the app).
    std::optional<ThemeSpec> current() const;
    // Where the row of themes starts: the current theme's place × 138 − 64, at least 0.
    int initialOffset() const;
    QScrollArea* row() const { return row_; }

protected:
    bool event(QEvent* event) override;

private:
    void rebuild();
    QWidget* followAppTile();

    QString chatId_;
    QPointer<ChatThemes> themes_;
    QPointer<ThemeCubit> app_;
    QVBoxLayout* column_ = nullptr;
    QScrollArea* row_ = nullptr;
    bool scrolled_ = false;
};

// The direct chat's theme sheet: a heading "Your theme for this chat", 12 px, and the picker.
void showChatThemeSheet(QWidget* context, const QString& chatId, ChatThemes& themes);

}  // namespace zt
