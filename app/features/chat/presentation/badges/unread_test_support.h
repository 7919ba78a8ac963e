#pragma once
// The base of tests over the real mark services (unread, mute, pin and archive): each over the one
// preferences file of the test, signed in as "me", with endpoints that answer at once and change
// nothing. `serve` hands them a server list as the chat list's load does.
//
//     class MyTest : public testing::MarkServicesFixture {
//         void SetUp() override { signInMarks(); }
//     };

#include <gtest/gtest.h>

#include <QList>
#include <QTemporaryDir>
#include <memory>

#include "core/services/chat_mute_service.h"
#include "core/services/chat_places_service.h"
#include "core/services/chat_unread_service.h"
#include "core/services/testing/quiet_chat_apis.h"
#include "core/storage/account_prefs.h"
#include "features/chat/domain/chat.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"

namespace zt::testing {

class MarkServicesFixture : public ::testing::Test {
protected:
    void signInMarks() {
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(QStringLiteral("prefs.json")));
        prefs_->setString(QString::fromLatin1(AccountPrefs::kSignedInKey), QStringLiteral("me"));
        unread_ = std::make_unique<ChatUnreadService>(*prefs_, &clock_);
        mutes_ = std::make_unique<ChatMuteService>(std::make_unique<QuietMuteApi>(), *prefs_, &clock_);
        places_ = std::make_unique<ChatPlacesService>(std::make_unique<QuietPlacesApi>(), *prefs_, &clock_);
        unread_->signedIn(QStringLiteral("me"));
        mutes_->signedIn(QStringLiteral("me"));
        places_->signedIn(QStringLiteral("me"));
    }
    void serve(const QList<Chat>& chats) {
        unread_->expectList();
        unread_->applyServer(chats);
        mutes_->applyServer(chats);
        places_->applyServer(chats, false);
    }

    QTemporaryDir dir_;
    async::FakeClock clock_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<ChatUnreadService> unread_;
    std::unique_ptr<ChatMuteService> mutes_;
    std::unique_ptr<ChatPlacesService> places_;
};

}  // namespace zt::testing
