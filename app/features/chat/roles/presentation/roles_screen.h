#pragma once
// The page of a group chat's roles in rank order: the owner row, one row per role (a drag handle on
// the roles the viewer may move, a lock on those above the viewer's own role), the Moderator preset
// while the chat has no roles, the drag hint and "Create role" (or the limit at 25 roles). Rows open
// the role editor. The page holds no roles of its own: it follows the chat's slot in the roles store
// through a ChatRolesScope, so edits made anywhere show at once.
//
//     openRolesScreen(this, chat, viewerId);
//
// A refused move is not sent and the row snaps back; a reorder the service refuses puts the old order
// back and fetches the roles again. Every result arriving after the page closed is dropped (the store
// still takes it). UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/chat/domain/chat.h"
#include "features/chat/roles/presentation/roles_actions.h"
#include "features/chat/roles/presentation/roles_people.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace zt {

class ChatRolesScope;
class TimedAnimation;
class ChatRolesStore;

class RolesScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 720;

    // `store` and `people` default to the app store (with its roles interface) and the app's people.
    RolesScreen(Chat chat, std::optional<QString> viewer, ChatRolesStore* store = nullptr,
                std::optional<RolesPeople> people = std::nullopt, QWidget* parent = nullptr);
    ~RolesScreen() override;

    const RolesActions& actions() const { return actions_; }
    const RolesPeople& people() const { return people_; }
    bool loading() const { return loading_; }
    bool addingModerator() const { return adding_; }

    // What a finished drag reports: the role's old position and its final one.
    void moveRole(int from, int to);
    // The role editor for the role (none: a new role).
    void openRole(const std::optional<ChatRole>& role);
    void addModerator();
    void retry();

    // The rows' scroll area (for scrolling and painting measurements).
    QScrollArea* scrollArea() const { return scroll_; }
    // How far the dragged row has lifted onto its card, 0 to 1 over 200 ms (0 while nothing is dragged).
    double lift() const;
    static constexpr qint64 kLiftMs = 200;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    QWidget* buildRow(const ChatRole& role, int index, int holders, bool mayEdit, bool manages);
    QWidget* buildModeratorCard();
    QCoro::Task<void> reloadStep();
    QCoro::Task<void> moveStep(ChatRoles before, ChatRoles after);
    QCoro::Task<void> addModeratorStep();
    void showFailure(const std::exception& failure);
    void startDrag(QWidget* row, int index, int pressY);
    void dragTo(int globalY);
    void endDrag();

    Chat chat_;
    std::optional<QString> viewer_;
    ChatRolesStore* store_;
    RolesActions actions_;
    RolesPeople people_;
    ChatRolesScope* scope_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* listHost_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QList<QWidget*> rows_;
    bool loading_ = false;
    bool adding_ = false;
    struct Drag {
        QPointer<QWidget> row;
        QPointer<QWidget> card;  // the row's surface, which lifts
        int from = -1;
        int grabOffset = 0;
    };
    std::optional<Drag> drag_;
    TimedAnimation* lift_ = nullptr;
};

// Calls `onOpened` first (when given), then pushes the roles page on the nearest navigator; ends when
// the page is closed.
QCoro::Task<void> openRolesScreen(QWidget* context, Chat chat, std::optional<QString> viewer,
                                  std::function<void()> onOpened = {});

}  // namespace zt
