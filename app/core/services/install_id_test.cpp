/*
 * Checks that the install id is made once, survives a reopened store, replaces an empty one and
 * fails when it cannot be written, and that its query form is encoded. The id tests use real
 * preference files in temporary folders, so they cover the write to disk as well.
 */
#include "core/services/install_id.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/errors/app_exception.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using testing::await;
using testing::failsWith;

TEST(InstallIdTest, MakesAVersionFourUuidOnceAndKeepsIt) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prefs.json"));
    QString made;
    {
        // The inner scope destroys this store before the file is opened again, so the second store
        // can only know the id from disk.
        prefs::Preferences preferences(file);
        made = await(installId(preferences));
        EXPECT_TRUE(
            QRegularExpression(
                QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                .match(made)
                .hasMatch())
            << made.toStdString();
        EXPECT_EQ(await(installId(preferences)), made);
    }
    prefs::Preferences reopened(file);  // it was on disk before it was answered
    EXPECT_EQ(reopened.getString(QString::fromLatin1(kInstallIdKey)), made);
    EXPECT_EQ(await(installId(reopened)), made);
}

TEST(InstallIdTest, AStoredEmptyIdIsReplaced) {
    QTemporaryDir dir;
    prefs::Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    preferences.setString(QString::fromLatin1(kInstallIdKey), QString());
    const QString id = await(installId(preferences));
    // 32 hex digits and 4 dashes, without braces.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(preferences.getString(QString::fromLatin1(kInstallIdKey)), id);
}

TEST(InstallIdTest, FailsWhenTheStoreCannotWrite) {
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("file"));
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement.
    QFile(blocker).open(QIODevice::WriteOnly);
    // A folder path below a plain file can never be created.
    prefs::Preferences preferences(blocker + QStringLiteral("/sub/prefs.json"));
    EXPECT_TRUE(failsWith<Exception>(installId(preferences)));
}

TEST(SocketInstallQueryTest, EncodesTheIdAsAQueryComponent) {
    EXPECT_EQ(socketInstallQuery(QStringLiteral("ab-12")), QStringLiteral("&i=ab-12"));
    // An unencoded "&" would start another parameter, and "+" is often read as a space in a query.
    EXPECT_EQ(socketInstallQuery(QStringLiteral("a+b/c d&e")), QStringLiteral("&i=a%2Bb%2Fc%20d%26e"));
    EXPECT_EQ(socketInstallQuery(QString()), QString());
    EXPECT_EQ(socketInstallQuery(std::nullopt), QString());
}

}  // namespace
}  // namespace zt
