#pragma once
// The user's own theme for one chat (only this user sees it): follow the app's theme, or one of the
// themes the user may use (free or owned); the choice is stored through ChatThemes and every open
// screen of the chat follows it. This is the picker's least form: the note, the choices and the
// check on the current one; the theme shop link comes with the chat settings.
//
//     auto* picker = new ChatThemePicker(chatId, chatThemes);

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace zt {

class ChatThemes;

class ChatThemePicker : public QWidget {
    Q_OBJECT
public:
    ChatThemePicker(QString chatId, ChatThemes& themes, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void rebuild();

    QString chatId_;
    QLabel* note_ = nullptr;
    QPointer<ChatThemes> themes_;
    QVBoxLayout* choices_ = nullptr;
};

// The direct chat's theme sheet: a heading "Your theme for this chat", 12 px, and the picker.
void showChatThemeSheet(QWidget* context, const QString& chatId, ChatThemes& themes);

}  // namespace zt
