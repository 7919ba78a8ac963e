// The background entry of the system shortcuts: started by a platform side that answers shortcuts
// without the window (never by the desktop host). It keeps its parts for as long as the process runs.

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>

#include "core/app_update/app_version.h"
#include "core/services/auth/auth_http.h"
#include "core/services/auth/auth_service.h"
#include "core/services/http_service.h"
#include "core/services/shortcuts/system_shortcuts.h"
#include "l10n/app_localizations.h"
#include "libs/async/clock.h"
#include "libs/cognito/user_pool_client.h"
#include "libs/cognito/user_pool_transport.h"
#include "libs/dotenv/dotenv.h"
#include "libs/secure_storage/keychain_secure_storage.h"

Q_DECLARE_LOGGING_CATEGORY(lcShortcuts)

namespace zt {

namespace {

struct HeadlessShortcuts {
    std::unique_ptr<secure_storage::KeychainSecureStorage> secrets;
    std::unique_ptr<cognito::UserPoolClient> client;
    std::unique_ptr<NetworkAuthHttp> authHttp;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<HttpService> http;
    std::unique_ptr<ShortcutSender> sender;
    std::unique_ptr<SystemShortcutsService> service;
};

}  // namespace

QCoro::Task<void> runShortcutsHeadless(engine::BinaryMessenger* messenger) {
    static HeadlessShortcuts* running = nullptr;
    if (running != nullptr) {
        co_return;  // one engine, one set of parts
    }
    running = new HeadlessShortcuts;
    dotenv::env().load(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(".env.prod")));
    AppVersion::load();
    // No analytics kit is configured for this platform.
    qCWarning(lcShortcuts).noquote() << QStringLiteral("⚠️ Shortcuts: no analytics here: not configured");
    running->secrets = std::make_unique<secure_storage::KeychainSecureStorage>(QStringLiteral("zantux"));
    running->client = std::make_unique<cognito::UserPoolClient>(
        *running->secrets, std::make_unique<cognito::NetworkUserPoolTransport>(), async::defaultClock());
    running->authHttp = std::make_unique<NetworkAuthHttp>();
    AuthService::Dependencies deps;
    deps.client = running->client.get();
    deps.secrets = running->secrets.get();
    deps.http = running->authHttp.get();
    deps.clock = &async::defaultClock();
    running->auth = std::make_unique<AuthService>(std::move(deps));
    co_await running->auth->initialize();
    running->http =
        std::make_unique<HttpService>(*running->auth, HttpService::UpgradeRequired{}, &async::defaultClock());
    HttpService* http = running->http.get();
    running->sender = std::make_unique<ShortcutSender>(
        [http](QString url, QJsonObject body) {
            return http->post(std::move(url), QJsonValue(std::move(body)));
        },
        dotenv::env().get(QStringLiteral("MESSAGES_API_URL"), QString()));
    ShortcutSender* sender = running->sender.get();
    // Each request goes out as it came, in the language it names; there is no snapshot to complete it.
    running->service = std::make_unique<SystemShortcutsService>(
        messenger, true, [sender](ShortcutSendRequest request) -> QCoro::Task<ShortcutSendResult> {
            const std::unique_ptr<AppLocalizations> words = wordsIn(request.language);
            QCoro::Task<ShortcutSendResult> sending = sender->send(std::move(request), *words);
            const ShortcutSendResult result = co_await std::move(sending);
            co_return result;
        });
    running->service->attach();
}

}  // namespace zt
