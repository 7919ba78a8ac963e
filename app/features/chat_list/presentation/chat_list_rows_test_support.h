#pragma once
// The fixture of tests of the chat rows on a painted list over the real unread, mute and place
// services, signed in as "me", with endpoints that answer at once. What the rows send to the chat
// list is recorded in `sent_` as "delete:<id>" and "leave:<id>".
//
//     void SetUp() override {
//         env_.userName = [this] { return userName_; };  // what the test adds to the context
//         startRows(400);
//     }

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <variant>

#include "core/services/chat_mute_service.h"
#include "core/services/chat_places_service.h"
#include "core/services/chat_unread_service.h"
#include "core/services/testing/quiet_chat_apis.h"
#include "core/storage/account_prefs.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/painted_list.h"
#include "features/chat/presentation/widgets/hold_menu_action.h"
#include "features/chat_list/presentation/chat_list_rows.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"

namespace zt::testing {

class ChatListRowsFixture : public ::testing::Test {
protected:
    // Signs the services in, fills in the context (after what the test set in `env_`) and puts the
    // rows on a list at least `listHeight` high in the window.
    void startRows(int listHeight) {
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(QStringLiteral("prefs.json")));
        prefs_->setString(QString::fromLatin1(AccountPrefs::kSignedInKey), QStringLiteral("me"));
        unread_ = std::make_unique<ChatUnreadService>(*prefs_, &clock_);
        mutes_ = std::make_unique<ChatMuteService>(std::make_unique<QuietMuteApi>(), *prefs_, &clock_);
        places_ = std::make_unique<ChatPlacesService>(std::make_unique<QuietPlacesApi>(), *prefs_, &clock_);
        unread_->signedIn(QStringLiteral("me"));
        mutes_->signedIn(QStringLiteral("me"));
        places_->signedIn(QStringLiteral("me"));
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

    QTemporaryDir dir_;
    async::FakeClock clock_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<ChatUnreadService> unread_;
    std::unique_ptr<ChatMuteService> mutes_;
    std::unique_ptr<ChatPlacesService> places_;
    ControlsWindow window_;
    ChatListContext env_;
    QString userId_ = QStringLiteral("me");
    PaintedList* list_ = nullptr;
    std::unique_ptr<ChatListRows> rows_;
    QStringList sent_;
};

}  // namespace zt::testing
