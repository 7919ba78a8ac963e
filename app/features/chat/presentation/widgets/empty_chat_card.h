#pragma once
// The card a chat shows where it has no messages yet: an icon, the title ("No messages yet" or the
// screen's own), a quieter subtitle, and the buttons that fit the user, stacked at one common width:
//
// | key                         | shown when        | primary               |
// | "empty_chat_add_character"  | needs a character | yes                   |
// | "empty_chat_invite_friends" | owner             | unless it needs one   |
// | "empty_chat_share_link"     | owner             | unless it needs one   |
//
// A primary button is filled, the others outlined. The card stands on a rounded, slightly
// translucent surface. It follows `setNeedsCharacter`; the actions are the list's.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zt {

class GlyphIcon;

class EmptyChatCard : public QWidget {
    Q_OBJECT

public:
    struct Options {
        std::optional<QString> title;  // else "No messages yet"
        bool isOwner = false;
        bool needsCharacter = false;
        std::function<void()> onAddCharacter;
        std::function<void()> onInviteFriends;
        std::function<void()> onShareLink;
    };

    explicit EmptyChatCard(Options options, QWidget* parent = nullptr);

    void setNeedsCharacter(bool needs);
    bool needsCharacter() const { return options_.needsCharacter; }
    QString title() const;
    QString subtitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    Options options_;
    QVBoxLayout* layout_ = nullptr;
};

}  // namespace zt
