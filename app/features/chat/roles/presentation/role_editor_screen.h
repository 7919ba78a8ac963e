#pragma once
// The full-page editor of one role of a group chat: it creates a role or changes one (name, colour,
// permissions), shows who holds it (giving it to more people, taking it away) and deletes it. What the
// viewer may do comes from the chat's roles alone: the page turns read-only, a permission the viewer
// lacks can only be switched off, and only people ranked below the viewer lose the role here. Every
// change goes through RolesActions, so the store (and every screen) follows at once.
//
// A new role keeps one request id for every create attempt of this page. Leaving with something to
// lose asks "Discard your changes?". Results that arrive after the page closed are dropped.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "features/chat/domain/chat.h"
#include "features/chat/domain/chat_participant.h"
#include "features/chat/roles/presentation/roles_actions.h"
#include "features/chat/roles/presentation/roles_people.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zt {

class AddPeoplePanel;
class ChatRolesScope;
class ChatRolesStore;
class ColorChoices;
class RoleTag;
class ZtSwitch;

class RoleEditorScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 560;
    static constexpr int kMaxNameLength = 24;
    static constexpr quint32 kNewRoleColor = 0xFF2EAD6Bu;

    RoleEditorScreen(Chat chat, std::optional<QString> viewer, std::optional<ChatRole> role,
                     RolesActions actions, RolesPeople people, ChatRolesStore* store = nullptr,
                     QWidget* parent = nullptr);
    ~RoleEditorScreen() override;

    // The rules, over the roles known now.
    bool readOnly() const;
    bool nameOk() const;
    bool dirty() const;
    // Whether closing would lose something (and so asks first).
    bool guarded() const;
    bool permissionIsOwn(RolePermission permission) const;
    bool holderRemovable(const QString& userId) const;
    QList<ChatParticipant> addCandidates() const;

    const std::optional<ChatRole>& role() const { return role_; }
    const QString& requestId() const { return requestId_; }
    std::optional<quint32> color() const { return color_; }
    const QSet<QString>& permissions() const { return perms_; }
    bool busy() const { return busy_; }
    QLineEdit* nameField() const { return name_; }
    QPushButton* saveButton() const { return save_; }
    ZtSwitch* permissionSwitch(RolePermission permission) const;
    QLabel* title() const { return title_; }

    void chooseColor(std::optional<quint32> colour);
    void togglePermission(RolePermission permission);
    void save();
    void remove();
    // Gives the role to each user in turn, each step on the latest roles.
    void giveTo(QStringList userIds);
    void takeFrom(const QString& userId);
    // The back button, Escape and the mouse's back button: asks first when something would be lost.
    void requestClose();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::optional<ChatRoles> knownRoles() const;
    void sync();
    void rebuildHolders();
    QWidget* buildPermissions();
    QString trimmedName() const;
    QString peopleChatId() const;
    QCoro::Task<void> loadPeople();
    QCoro::Task<void> saveStep();
    QCoro::Task<void> deleteStep();
    QCoro::Task<void> setHolderStep(ChatRoles roles, QString userId, bool give);
    QCoro::Task<void> giveStep(QStringList userIds);
    QCoro::Task<void> closeStep();
    QCoro::Task<void> pickCustomStep();
    QCoro::Task<void> addPeopleStep();
    void closePage(const QVariant& result = {});

    Chat chat_;
    std::optional<QString> viewer_;
    std::optional<ChatRole> role_;
    RolesActions actions_;
    RolesPeople people_;
    ChatRolesStore* store_;
    ChatRolesScope* scope_ = nullptr;
    QString requestId_;
    std::optional<quint32> color_;
    QSet<QString> perms_;
    bool busy_ = false;
    bool asking_ = false;
    QList<ChatParticipant> participants_;
    QHash<QString, QStringList> characterNames_;
    QSet<QString> busyHolders_;
    QLabel* title_ = nullptr;
    QPushButton* save_ = nullptr;
    RoleTag* preview_ = nullptr;
    QLineEdit* name_ = nullptr;
    ColorChoices* colors_ = nullptr;
    QHash<RolePermission, ZtSwitch*> switches_;
    QHash<RolePermission, QLabel*> hints_;
    QWidget* holders_ = nullptr;
    QVBoxLayout* holdersLayout_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPointer<AddPeoplePanel> addPanel_;
};

}  // namespace zt
