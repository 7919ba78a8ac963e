/*
 * Checks the settings first as a list, then as the text written to disk, and last the report of a
 * failed write. The first test looks values up by key, the second compares the bytes on disk with
 * envFileText, and the third needs a path whose parent cannot be a folder. Nothing listens on the
 * ports given here; they are only numbers formatted into the values.
 */
#include "testing/fake_service/env_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "testing/fake_service/service_bases.h"

namespace zt::fake {
namespace {

// Returns the first match. An absent key gives a marker rather than an empty string, because
// SENTRY_DSN is expected to be present and empty, and the two cases must not compare equal.
QString valueOf(const std::vector<EnvEntry>& entries, const QString& key) {
    for (const EnvEntry& entry : entries) {
        if (entry.key == key) {
            return entry.value;
        }
    }
    return QStringLiteral("<missing>");
}

TEST(EnvFileTest, PointsEveryServiceBaseAndTheSocketAtTheStandIn) {
    // The ports differ so that swapped arguments would show: among the expected values only
    // WEBSOCKET_URL carries 4200.
    const auto entries = localEnvironment(4100, 4200);
    const struct {
        const char* key;
        const char* value;
    } expected[] = {
        {"CHAT_API_URL", "http://127.0.0.1:4100/chat"},
        {"MESSAGES_API_URL", "http://127.0.0.1:4100/messages"},
        {"MEDIA_API_URL", "http://127.0.0.1:4100/media"},
        {"PROFILE_API_URL", "http://127.0.0.1:4100/profile"},
        {"CREDITS_API_URL", "http://127.0.0.1:4100/credits"},
        {"CHARACTER_API_URL", "http://127.0.0.1:4100/character"},
        {"STICKER_API_URL", "http://127.0.0.1:4100/sticker"},
        {"FRIENDS_API_URL", "http://127.0.0.1:4100/friends"},
        {"NOTIFICATIONS_API_URL", "http://127.0.0.1:4100/notifications"},
        {"MODERATION_API_URL", "http://127.0.0.1:4100/moderation"},
        {"APP_CONFIG_URL", "http://127.0.0.1:4100/app-config"},
        {"STATS_FUNNEL_URL", "http://127.0.0.1:4100/stats/funnel"},
        {"CONTENT_BASE_URL", "http://127.0.0.1:4100/content"},
        {"CODE_PUSH_URL", "http://127.0.0.1:4100/code-push"},
        {"KLIPY_API_URL", "http://127.0.0.1:4100/klipy/api/v1"},
        {"KLIPY_API_KEY_ANDROID", "zantu-local-klipy-key"},
        {"WEBSOCKET_URL", "ws://127.0.0.1:4200"},
        {"WEB_APP_URL", "http://127.0.0.1:4100/web"},
        {"ENVIRONMENT", "local"},
        {"SENTRY_DSN", ""},
        {"SITE_URL", "http://127.0.0.1:4100/site"},
        {"COGNITO_DOMAIN", "127.0.0.1:4100"},
        {"SIGN_IN_REDIRECT_URI", "zantu://callback"},
        {"SIGN_OUT_REDIRECT_URI", "zantu://signout"},
        {"COMMUNITY_INVITE_URL", "http://127.0.0.1:4100/site/community"},
        {"USER_POOL_ENDPOINT", "http://127.0.0.1:4100/cognito-idp"},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(valueOf(entries, QString::fromLatin1(e.key)), QString::fromLatin1(e.value)) << e.key;
    }
    // The marker for an absent key is itself non-empty, so the emptiness check alone would let a
    // missing setting through.
    for (const char* key : {"AWS_REGION", "USER_POOL_ID", "USER_POOL_CLIENT_ID", "IDENTITY_POOL_ID"}) {
        const QString value = valueOf(entries, QString::fromLatin1(key));
        EXPECT_NE(value, QStringLiteral("<missing>")) << key;
        EXPECT_FALSE(value.isEmpty()) << key;
    }
    // Each key once: a loader keeping the last of two lines would hide a mistake otherwise.
    QSet<QString> keys;
    for (const EnvEntry& entry : entries) {
        EXPECT_FALSE(keys.contains(entry.key)) << entry.key.toStdString();
        keys.insert(entry.key);
    }
    // The 26 exact settings and the 4 checked for presence make 30, so a newly added setting fails
    // here until the count is raised.
    EXPECT_EQ(keys.size(), 30);
}

TEST(EnvFileTest, WritesKeyValueLinesCreatingTheFolder) {
    QTemporaryDir dir;
    // Neither bin nor data exists in the fresh temporary folder, so both levels have to be
    // created.
    const QString path = dir.filePath(QStringLiteral("bin/data/.env.prod"));
    QString error;
    ASSERT_TRUE(writeEnvFile(path, 1, 2, &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_EQ(text, envFileText(1, 2));
    EXPECT_TRUE(text.startsWith('#'));
    // The newlines on both sides tie the match to a whole line: a longer key or a port such as 25
    // would not pass.
    EXPECT_TRUE(text.contains("\nWEBSOCKET_URL=ws://127.0.0.1:2\n"));
    EXPECT_TRUE(text.contains("\nSENTRY_DSN=\n"));
}

TEST(EnvFileTest, UnwritablePathIsAnError) {
    QTemporaryDir dir;
    // A regular file where the folder should be.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    // Opening for writing is what creates the empty file.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(writeEnvFile(dir.filePath(QStringLiteral("blocker/.env.prod")), 1, 2, &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace zt::fake
