#pragma once
// A chat's own theme and whether its background shows a picture, for the chat screen and for every
// screen, sheet or dialog opened from inside the chat.
//
//     new ChatThemeScope(chatScreen, chat.id, &chatThemes);     // the chat screen's subtree
//     navigator->push(... ChatThemeScope::carry(this, page) ...); // a page pushed from inside the chat
//     new ChatBackgroundTheme(chatBody, chat.currentBackgroundImage().has_value());
//     painter.setPen(ChatBackgroundTheme::metadataColor(this));
//
// ChatThemeScope installs the theme `ChatThemes::themeFor(chatId)` gives on its owner (through
// ThemeScope::install) and follows `ChatThemes::changed`; with no theme for the chat the surrounding
// theme applies. The scope is also the marker of the chat whose theme is in force: `carry` looks it up
// above a widget and gives a widget about to be pushed elsewhere (a route or a dialog outside the
// chat's subtree) a scope of the same chat, so it shows the same theme and follows its changes.
// A widget holds one scope of each kind: a newer one (a second carry) replaces the older. Desktop
// windows have no system overlay style, so none is announced. UI thread only.

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include "core/theme/chat_themes.h"

class QWidget;

namespace zt {

class ChatThemeScope : public QObject {
    Q_OBJECT
public:
    // Applies the chat's theme to `owner` and below; `themes` may be null (then the surrounding
    // theme applies). The scope lives as long as its owner.
    ChatThemeScope(QWidget* owner, QString chatId, ChatThemes* themes);

    const QString& chatId() const { return chatId_; }
    ChatThemes* themes() const { return themes_; }

    // The nearest scope at or above the widget (its marker); null outside any chat.
    static ChatThemeScope* markerOf(const QWidget* context);
    // Gives `child` a scope of the chat whose marker lies above `context`, and returns it; outside a
    // chat returns `child` itself, untouched.
    static QWidget* carry(const QWidget* context, QWidget* child);

Q_SIGNALS:
    // The chat's theme was applied again (a change of the chat themes).
    void applied();

private:
    void apply();

    QWidget* owner_;
    QString chatId_;
    QPointer<ChatThemes> themes_;
};

// Whether a chat's background shows a picture: rows and metadata drawn straight on the background
// read it to pick colours and shadows that stay readable over a picture.
class ChatBackgroundTheme : public QObject {
    Q_OBJECT
public:
    struct Shadow {
        QColor color;
        QPointF offset;
        qreal blur = 0;
        bool operator==(const Shadow&) const = default;
    };

    ChatBackgroundTheme(QWidget* owner, bool hasBackground);

    bool hasBackground() const { return hasBackground_; }
    // Tells `changed` only when the flag changes.
    void setHasBackground(bool hasBackground);

    // The nearest scope at or above the widget; null outside any.
    static ChatBackgroundTheme* maybeOf(const QWidget* context);
    static bool hasBackgroundOf(const QWidget* context);
    // With a picture: white at 70 % on dark themes, grey 300 on light ones; else on-surface-variant.
    static QColor metadataColor(const QWidget* context);
    // With a picture: white at 38 % on dark themes, at 54 % on light ones; else outline-variant.
    static QColor dividerColor(const QWidget* context);
    static QList<Shadow> metadataShadows(const QWidget* context);

Q_SIGNALS:
    void changed(bool hasBackground);

private:
    bool hasBackground_;
};

}  // namespace zt
