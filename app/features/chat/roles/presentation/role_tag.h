#pragma once
// How a role looks anywhere: its fill against the theme, the ink that reads on a fill, the round
// colour dot of lists, the pill with the role's name, a user's top role beside their name in the
// conversation and every role of a participant under their name.
//
//     row->addWidget(new RoleTag(role, 11));                 // a fixed role
//     row->addWidget(new ChatRoleTag(userId));               // follows the nearest ChatRolesScope
//
// Painted rows (the message list) use the static RoleTag::sizeFor and RoleTag::paint with the role
// that ChatRoleTag::tagFor picks, so they draw the same pill without a widget per row.
// Names are drawn as plain text. UI thread only.

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <optional>

#include "features/chat/domain/chat.h"
#include "features/chat/roles/domain/chat_roles.h"

class QPainter;

namespace zt {

class ChatRolesSlot;

// No colour: the theme's on-surface at 45 % over its surface (a grey that follows light and dark
// themes); else the colour itself, alpha included.
QColor roleFill(const QWidget* context, std::optional<quint32> colour);
// White or 0xFF111111, whichever has the higher contrast ratio on the fill (ties: white). One
// answer per colour for the life of the process.
QColor inkOn(const QColor& fill);

// A filled 16 px circle in the role's fill.
class RoleColorDot : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSize = 16;
    explicit RoleColorDot(std::optional<quint32> colour, QWidget* parent = nullptr);

    std::optional<quint32> colour() const { return colour_; }
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<quint32> colour_;
};

// The pill of one role at a font size (10 beside names, 11 in the settings row, 13 in the editor).
class RoleTag : public QWidget {
    Q_OBJECT

public:
    RoleTag(ChatRole role, qreal size, QWidget* parent = nullptr);

    const ChatRole& role() const { return role_; }
    void setRole(const ChatRole& role);
    qreal fontSize() const { return size_; }

    // The pill's natural size for the role's name at `size`; widths are cached per name and size.
    static QSizeF sizeFor(const QString& name, qreal size, const QFont& base);
    // Draws the pill into `box` (cut with an ellipsis when the box is narrower than the pill).
    static void paint(QPainter& painter, const QRectF& box, const QString& name, qreal size,
                      const QColor& fill, const QColor& textColour, const QFont& base);
    static QFont fontFor(qreal size, const QFont& base);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChatRole role_;
    qreal size_;
};

// A user's top role at size 10 after 6 px of space, or nothing (no space taken) when the nearest
// scope knows no roles or the user holds none. Rebuilt whenever the scope's roles change.
class ChatRoleTag : public QWidget {
    Q_OBJECT

public:
    static constexpr int kGap = 6;
    static constexpr int kMaxWidth = 120;

    explicit ChatRoleTag(QString userId, QWidget* parent = nullptr);

    // The role a message row shows for its sender: the top role, when the roles are known.
    static std::optional<ChatRole> tagFor(const std::optional<ChatRoles>& roles, const QString& userId);
    // The same on a value held by the caller (no copy, so its lookups are built once for every row).
    static std::optional<ChatRole> tagFor(const ChatRoles& roles, const QString& userId);

    const QString& userId() const { return userId_; }
    RoleTag* tag() const { return tag_; }

protected:
    bool event(QEvent* event) override;

private:
    void follow();
    void rebuild();

    QString userId_;
    QPointer<ChatRolesSlot> slot_;
    RoleTag* tag_ = nullptr;
};

// Every role of a participant under their name: the owner tag first (for the owner, once the roles
// are known), then each held role in rank order; nothing when there is neither.
class ChatRoleTags : public QWidget {
    Q_OBJECT

public:
    ChatRoleTags(QString userId, QString ownerId, QString ownerLabel, QWidget* parent = nullptr);

    // The tags shown now, in order.
    QList<RoleTag*> tags() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void rebuild();
    int place(int width, bool move);

    QString userId_;
    QString ownerId_;
    QString ownerLabel_;
    QPointer<ChatRolesSlot> slot_;
    QList<RoleTag*> tags_;
};

}  // namespace zt
