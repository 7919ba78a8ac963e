#pragma once
// The fixture of tests of the chat rows on a painted list over the real mark services (see
// MarkServicesFixture). What the rows send to the chat list is recorded in `sent_` as
// "delete:<id>" and "leave:<id>".
//
//     void SetUp() override {
//         env_.userName = [this] { return userName_; };  // what the test adds to the context
//         startRows(400);
//     }

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <variant>

#include "core/theme/theme_scope.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/painted_list.h"
#include "features/chat/presentation/badges/unread_test_support.h"
#include "features/chat/presentation/widgets/hold_menu_action.h"
#include "features/chat/roles/presentation/roles_test_support.h"
#include "features/chat_list/presentation/chat_list_rows.h"

namespace zt::testing {

class ChatListRowsFixture : public MarkServicesFixture {
protected:
    // Signs the services in, fills in the context (after what the test set in `env_`) and puts the
    // rows on a list at least `listHeight` high in the window.
    void startRows(int listHeight) {
        // The application's theme is one per process and the dark-theme tests leave theirs behind:
        // every test starts on the stock light one.
        if (auto light = stockTheme(false)) {
            ThemeScope::setAppTheme(std::move(light));
        }
        signInMarks();
        env_.unread = unread_.get();
        env_.mutes = mutes_.get();
        env_.places = places_.get();
        env_.clock = &clock_;
        env_.userId = [this] { return userId_; };
        env_.sendToChats = [this](ChatsEvent event) {
            if (const auto* remove = std::get_if<ChatDeleteRequested>(&event)) {
                sent_.append(QStringLiteral("delete:") + remove->chatId);
            } else if (const auto* leave = std::get_if<ChatLeaveRequested>(&event)) {
                sent_.append(QStringLiteral("leave:") + leave->chatId);
            }
        };
        list_ = new PaintedList(clock_);
        window_.add(list_);
        list_->setMinimumHeight(listHeight);
        rows_ = std::make_unique<ChatListRows>(list_, env_);
    }
    // The hold menu's entries by key, without the "chat-hold-" prefix.
    static QStringList keys(const QList<HoldMenuAction>& entries) {
        QStringList out;
        for (const HoldMenuAction& e : entries) {
            out.append(e.key.mid(QStringLiteral("chat-hold-").size()));
        }
        return out;
    }

    ControlsWindow window_;
    ChatListContext env_;
    QString userId_ = QStringLiteral("me");
    PaintedList* list_ = nullptr;
    std::unique_ptr<ChatListRows> rows_;
    QStringList sent_;
};

}  // namespace zt::testing
