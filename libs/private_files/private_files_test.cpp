// Owner-only folders (the ones created on the way included, parents already there left alone) and
// files, plain and written through QSaveFile, whatever the process's umask lets others read.

#include "libs/private_files/private_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include "testing/support/file_modes.h"

namespace zt {
namespace {

using testing::fileMode;

class PrivateFilesTest : public ::testing::Test {
protected:
    testing::OpenUmask umask_;
    QTemporaryDir dir_;
};

TEST_F(PrivateFilesTest, AFolderAndTheParentsItCreatesAreOwnerOnly) {
    QFile::setPermissions(dir_.path(), QFileDevice::Permissions(0x7755));
    const int parentBefore = fileMode(dir_.path());
    const QString leaf = dir_.filePath(QStringLiteral("a/b/c"));
    ASSERT_TRUE(private_files::ensureFolder(leaf));
    for (const QString& folder :
         {dir_.filePath(QStringLiteral("a")), dir_.filePath(QStringLiteral("a/b")), leaf}) {
        EXPECT_EQ(fileMode(folder), 0700) << folder.toStdString();
    }
    EXPECT_EQ(fileMode(dir_.path()), parentBefore);

    // An existing open folder is closed again.
    const QString open = dir_.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_EQ(fileMode(open), 0755);
    ASSERT_TRUE(private_files::ensureFolder(open));
    EXPECT_EQ(fileMode(open), 0700);

    // A file in the way is no folder.
    QFile file(dir_.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(private_files::ensureFolder(file.fileName()));
    EXPECT_FALSE(private_files::ensureFolder(QString()));
}

TEST_F(PrivateFilesTest, FilesAreOwnerOnlyFromTheirFirstByte) {
    // Through QSaveFile, new and over a file others could read.
    const QString saved = dir_.filePath(QStringLiteral("saved.json"));
    for (int round = 0; round < 2; ++round) {
        QSaveFile out(saved);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_TRUE(private_files::restrict(out));
        out.write("{}");
        ASSERT_TRUE(out.commit());
        EXPECT_EQ(fileMode(saved), 0600) << round;
        QFile::setPermissions(saved, QFileDevice::Permissions(0x6644));
    }
    // A plain file, open and by its path.
    QFile plain(dir_.filePath(QStringLiteral("plain.bin")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    ASSERT_EQ(fileMode(plain.fileName()), 0644);
    ASSERT_TRUE(private_files::restrict(plain));
    EXPECT_EQ(fileMode(plain.fileName()), 0600);
    plain.close();
    QFile::setPermissions(plain.fileName(), QFileDevice::Permissions(0x6644));
    ASSERT_TRUE(private_files::restrict(plain.fileName()));
    EXPECT_EQ(fileMode(plain.fileName()), 0600);

    EXPECT_FALSE(private_files::restrict(dir_.filePath(QStringLiteral("absent"))));
    QFile closed(dir_.filePath(QStringLiteral("closed")));
    EXPECT_FALSE(private_files::restrict(closed));
}

}  // namespace
}  // namespace zt
