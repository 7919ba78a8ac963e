#pragma once
// Giving a member roles from the participants list: whether the manage menu offers it, the sheet
// that opens for one member, and its panel of the chat's roles with a check box each. One change at a
// time: while it runs its row shows a spinner and every check box is locked. A refused change leaves
// the check box as it was (the store did not change) and says why.
//
//     if (mayAssignRoles(chat, me, member.userId, roles)) menu->addAction(texts.roles(), ...);
//     showMemberRolesSheet(this, chat, me, name, member.userId);

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "features/chat/domain/chat.h"
#include "features/chat/roles/presentation/roles_actions.h"

class QCheckBox;
class QScrollArea;
class QVBoxLayout;

namespace zt {

class ChatRolesSlot;
class ChatRolesStore;

// Roles switch on, a group chat, and the viewer may act on the target with the roles permission.
bool mayAssignRoles(const Chat& chat, const QString& viewer, const QString& target,
                    const std::optional<ChatRoles>& roles);

class MemberRolesPanel : public QWidget {
    Q_OBJECT

public:
    // `store` defaults to the app store (and its roles interface).
    MemberRolesPanel(Chat chat, std::optional<QString> viewer, QString memberId, QString memberName,
                     ChatRolesStore* store = nullptr, QWidget* parent = nullptr);

    // Checks or unchecks the role for the member, as a tap on its check box does.
    void setChecked(const QString& roleId, bool checked);
    const std::optional<QString>& inFlight() const { return inFlight_; }
    QCheckBox* checkBox(const QString& roleId) const;

    // The sheet takes the panel's whole height: the title, the hint, the list (as tall as its rows
    // within the window) and the manage button.
    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;

private:
    void follow();
    void rebuild();
    QCoro::Task<void> changeStep(ChatRoles roles, QString roleId, bool checked);
    void manage();

    Chat chat_;
    std::optional<QString> viewer_;
    QString memberId_;
    QString memberName_;
    ChatRolesStore* store_;
    RolesActions actions_;
    std::optional<QString> inFlight_;
    QPointer<ChatRolesSlot> slot_;
    QVBoxLayout* body_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
};

// A bottom sheet with a ChatRolesScope of the chat around a MemberRolesPanel; ends when it closes.
// `store` defaults to the app store.
QCoro::Task<void> showMemberRolesSheet(QWidget* context, Chat chat, std::optional<QString> viewer,
                                       QString name, QString memberId, ChatRolesStore* store = nullptr);

}  // namespace zt
