#include "testing/fake_service/env_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "testing/fake_service/gifs_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/web_sign_in.h"

namespace zt::fake {

std::vector<EnvEntry> localEnvironment(quint16 httpPort, quint16 wsPort) {
    const QString http = QStringLiteral("http://127.0.0.1:%1").arg(httpPort);
    std::vector<EnvEntry> entries;
    entries.push_back({QStringLiteral("ENVIRONMENT"), QStringLiteral("local")});
    for (const ServiceBase& base : kServiceBases) {
        entries.push_back({QString(base.envKey), http + base.path});
    }
    entries.push_back({QStringLiteral("WEBSOCKET_URL"), QStringLiteral("ws://127.0.0.1:%1").arg(wsPort)});
    // The web application that serves the desktop sign-in page.
    entries.push_back({QStringLiteral("WEB_APP_URL"), http + kWebAppPath});
    entries.push_back({QStringLiteral("SENTRY_DSN"), QString()});
    // The public site whose guidelines pages the World links to.
    entries.push_back({QStringLiteral("SITE_URL"), http + QLatin1String("/site")});
    // The profile tab's community link: a page of the stand-in's site.
    entries.push_back({QStringLiteral("COMMUNITY_INVITE_URL"), http + QLatin1String("/site/community")});
    // Sign-in: the hosted sign-in domain is the stand-in itself (host and port, no scheme, as a
    // hosted domain is written); the pool ids are local placeholders in the services' own forms.
    entries.push_back({QStringLiteral("AWS_REGION"), QStringLiteral("us-east-1")});
    entries.push_back({QStringLiteral("USER_POOL_ID"), QStringLiteral("us-east-1_zantulocal")});
    entries.push_back({QStringLiteral("USER_POOL_CLIENT_ID"), QStringLiteral("zantu-local-client")});
    entries.push_back({QStringLiteral("IDENTITY_POOL_ID"),
                       QStringLiteral("us-east-1:00000000-0000-0000-0000-000000000000")});
    entries.push_back({QStringLiteral("COGNITO_DOMAIN"), QStringLiteral("127.0.0.1:%1").arg(httpPort)});
    // The user pool's own interface (its public endpoint in production) is the stand-in too.
    entries.push_back({QStringLiteral("USER_POOL_ENDPOINT"), http + QLatin1String("/cognito-idp")});
    entries.push_back({QStringLiteral("SIGN_IN_REDIRECT_URI"), QStringLiteral("zantu://callback")});
    entries.push_back({QStringLiteral("SIGN_OUT_REDIRECT_URI"), QStringLiteral("zantu://signout")});
    // The GIF service and its access key (gifs_state.h).
    entries.push_back({QStringLiteral("KLIPY_API_URL"), http + base::klipy});
    entries.push_back({QStringLiteral("KLIPY_API_KEY_ANDROID"), GifsState::kTestKey});
    return entries;
}

QByteArray envFileText(quint16 httpPort, quint16 wsPort) {
    QByteArray text = "# Written by zt_fake_service for a local run; rewritten on every start.\n";
    for (const EnvEntry& entry : localEnvironment(httpPort, wsPort)) {
        text += entry.key.toUtf8() + '=' + entry.value.toUtf8() + '\n';
    }
    return text;
}

bool writeEnvFile(const QString& path, quint16 httpPort, quint16 wsPort, QString* error) {
    const auto fail = [error](const QString& message) {
        if (error) {
            *error = message;
        }
        return false;
    };
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return fail(QStringLiteral("cannot create the folder of %1").arg(path));
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    }
    const QByteArray text = envFileText(httpPort, wsPort);
    if (file.write(text) != text.size() || !file.commit()) {
        return fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    }
    return true;
}

}  // namespace zt::fake
