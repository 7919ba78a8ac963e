#pragma once
// The chat service over the real HTTP client against the stand-in: a fixture with the service, the
// participant cache on an in-memory database, preferences in a temporary folder and a fake clock, and
// `describe`, which names a failure by its type and text so that tables of cases can compare them.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QWidget>
#include <memory>

#include "core/analytics/analytics.h"
#include "core/services/chat_service.h"
#include "core/services/http_service.h"
#include "core/services/slot_limit_reached_exception.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "features/chat/data/datasources/cache_test_support.h"
#include "features/chat/data/datasources/sqlite_chat_participant_cache_data_source.h"
#include "libs/dotenv/dotenv.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "tests/integration/transport_test_support.h"

namespace zt::testing {

// "<Kind>|<text>": the failure's type as a short name and its message.
inline QString describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SlotLimitReachedException& e) {
        return QStringLiteral("SlotLimit|") + e.message();
    } catch (const ChatFullException& e) {
        return QStringLiteral("ChatFull|") + e.message();
    } catch (const Exception& e) {
        return QStringLiteral("Exception|") + e.message();
    } catch (const ChatGoneException& e) {
        return QStringLiteral("ChatGone|") + QString::fromUtf8(e.what());
    } catch (const JoinChatException& e) {
        return QStringLiteral("JoinChat|") + QString::fromUtf8(e.what());
    } catch (const ParticipantActionException& e) {
        return QStringLiteral("Participant|") + QString::fromUtf8(e.what());
    } catch (const ChannelException& e) {
        return QStringLiteral("Channel|") + QString::fromUtf8(e.what());
    } catch (const SeatPurchaseException& e) {
        return QStringLiteral("Seat|%1|").arg(int(e.kind())) + e.message();
    } catch (const SlotException& e) {
        return QStringLiteral("Slot|%1|").arg(int(e.kind())) + e.message();
    } catch (const ContentRefusalException& e) {
        return QStringLiteral("Refusal|") + QString::fromUtf8(e.what());
    } catch (const AiCharactersFull&) {
        return QStringLiteral("AiCharactersFull");
    } catch (const std::exception& e) {
        return QStringLiteral("std|") + QString::fromUtf8(e.what());
    }
}

// The stock light or dark theme on `widget` and as the application's (whose style then draws the
// controls), for pictures looked at by eye.
inline void installStockTheme(QWidget* widget, bool dark) {
    QFile file(testDataDir() + QStringLiteral("/../../app/assets/themes/") +
               (dark ? QStringLiteral("zantux_dark") : QStringLiteral("zantux")) + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no stock theme at " << file.fileName().toStdString();
        return;
    }
    auto theme = ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object()));
    ThemeScope::install(widget, theme);
    ThemeScope::setAppTheme(theme);
}

template <typename T>
QString failureOf(QCoro::Task<T>&& task) {
    try {
        await(std::move(task));
    } catch (...) {
        return describe(std::current_exception());
    }
    return QStringLiteral("no failure");
}

class ChatServiceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        dotenv::env().loadFromString(QStringLiteral("CHAT_API_URL=") +
                                     stub_.url(fake::base::chat).toString());
        tokens_.token = QStringLiteral("owner");
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
        participants_ = std::make_unique<SqliteChatParticipantCacheDataSource>(db_);
        chats_ = std::make_unique<ChatService>(*http_, *participants_, prefs_.preferences, &clock_);
        Analytics::setSink([this](const QString& event, const QJsonObject& parameters) {
            events_.append(event + QLatin1Char(' ') +
                           QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact)));
        });
    }
    void TearDown() override {
        Analytics::setSink({});
        dotenv::env().clear();
    }

    fake::ChatsState& world() { return stub_.state<fake::ChatsState>(); }

    // A chat made through the service by the current caller.
    QString newChat(const QString& title = QStringLiteral("Tavern")) {
        return await(chats_->createChat(title)).value(QLatin1String("chat_id")).toString();
    }

    // The body of the last request with this method and path.
    QJsonObject lastBody(const QString& method, const QString& path) {
        const std::vector<fake::Request> found = stub_.log().requests(method, path);
        return found.empty() ? QJsonObject() : found.back().jsonObject().value_or(QJsonObject());
    }
    static QString chatPath(const QString& tail) { return QString(fake::base::chat) + tail; }

    fake::FakeService stub_;
    async::FakeClock clock_;
    FakeIdTokenSource tokens_;
    std::shared_ptr<sqlite::Database> db_ = cache_testing::memoryDatabase();
    cache_testing::TempPreferences prefs_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<SqliteChatParticipantCacheDataSource> participants_;
    std::unique_ptr<ChatService> chats_;
    QStringList events_;
};

}  // namespace zt::testing
