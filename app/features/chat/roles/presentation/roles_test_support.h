#pragma once
// Test fakes of the roles pages: a roles interface that records each call, answers like the service
// (member lists, orders, created roles) and refuses or holds a call when a test asks; and a window
// with the English catalogue, a theme and a navigator.

#include <QFile>
#include <QJsonDocument>

#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/controls_test_support.h"
#include "features/chat/roles/data/roles_service.h"
#include "libs/async/shared_result.h"
#include "testing/support/test_support.h"

namespace zt::testing {

inline ChatRole makeRole(const QString& id, const QString& name, QSet<QString> perms = {},
                         std::optional<quint32> colour = std::nullopt) {
    ChatRole role;
    role.id = id;
    role.name = name;
    role.perms = std::move(perms);
    role.color = colour;
    return role;
}

class RecordingRolesApi final : public RolesApi {
public:
    struct Update {
        QString roleId;
        bool clearColor = false;
        std::optional<quint32> color;
        std::optional<QString> name;
        std::optional<QSet<QString>> perms;
    };

    QCoro::Task<RolesSnapshot> getRoles(QString, QString ownerId) override {
        ++fetches;
        co_await waitIfHeld();
        refuseIfAsked();
        RolesSnapshot snapshot;
        snapshot.roles = fetched.value_or(ChatRoles({}, ownerId, {}));
        co_return snapshot;
    }
    QCoro::Task<ChatRole> createRole(QString, std::optional<quint32> color, QString name, QSet<QString> perms,
                                     QString requestId) override {
        createIds.append(requestId);
        co_await waitIfHeld();
        refuseIfAsked();
        ChatRole role = makeRole(QStringLiteral("role_new_%1").arg(createIds.size()), name, perms, color);
        co_return role;
    }
    QCoro::Task<ChatRole> updateRole(QString, QString roleId, bool clearColor, std::optional<quint32> color,
                                     std::optional<QString> name,
                                     std::optional<QSet<QString>> perms) override {
        updates.append({roleId, clearColor, color, name, perms});
        co_await waitIfHeld();
        refuseIfAsked();
        ChatRole role = makeRole(roleId, name.value_or(roleId), perms.value_or(QSet<QString>()), color);
        co_return role;
    }
    QCoro::Task<void> deleteRole(QString, QString roleId) override {
        deleted.append(roleId);
        co_await waitIfHeld();
        refuseIfAsked();
    }
    QCoro::Task<QList<ChatRole>> reorderRoles(QString, QStringList ids) override {
        orders.append(ids);
        co_await waitIfHeld();
        refuseIfAsked();
        QList<ChatRole> ordered;
        for (const QString& id : ids) {
            ordered.append(makeRole(id, id));
        }
        co_return ordered;
    }
    QCoro::Task<QStringList> setMemberRoles(QString, QString userId, QStringList roleIds) override {
        memberChanges.append({userId, roleIds});
        co_await waitIfHeld();
        refuseIfAsked();
        co_return roleIds;
    }

    // The next calls wait until `release` (one gate for all of them).
    void hold() { gate = std::make_shared<async::Completer<void>>(); }
    void release() {
        auto open = std::move(gate);
        gate.reset();
        if (open) {
            open->complete();
        }
    }

    std::optional<ChatRoles> fetched;
    std::optional<RoleException> refusal;
    int fetches = 0;
    QStringList createIds;
    QList<Update> updates;
    QStringList deleted;
    QList<QStringList> orders;
    QList<std::pair<QString, QStringList>> memberChanges;
    std::shared_ptr<async::Completer<void>> gate;

private:
    QCoro::Task<void> waitIfHeld() {
        if (auto held = gate) {
            co_await held->result();
        }
    }
    void refuseIfAsked() const {
        if (refusal) {
            throw *refusal;
        }
    }
};

// The stock light or dark theme, built from its file; null when the file cannot be read.
inline std::shared_ptr<const ToolkitTheme> stockTheme(bool dark) {
    QFile file(testDataDir() + QStringLiteral("/../../assets/themes/") +
               (dark ? QStringLiteral("zantux_dark") : QStringLiteral("zantux")) + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    return ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object()));
}

// The stock light or dark theme on a widget.
inline std::shared_ptr<const ToolkitTheme> installTheme(QWidget* widget, bool dark) {
    auto theme = stockTheme(dark);
    if (!theme) {
        return nullptr;
    }
    ThemeScope::install(widget, theme);
    // The application style draws the controls from the theme in effect.
    ThemeScope::setAppTheme(theme);
    return theme;
}

}  // namespace zt::testing
