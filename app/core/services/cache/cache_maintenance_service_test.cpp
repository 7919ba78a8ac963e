/*
 * Checks the sweep on real files in temporary directories. Files get explicit modification times,
 * so the deletion order does not depend on how fast they are written. Some tests call
 * sweepFolder() or mb() directly; others go through sweep() and then compare the names left on
 * disk.
 */
#include "core/services/cache/cache_maintenance_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "testing/support/test_support.h"

namespace zt {
namespace {

constexpr qint64 kMiB = 1024 * 1024;

// A file of `size` bytes (sparse: it takes no disk space) last modified at `modifiedSecs`.
void makeFile(const QString& path, qint64 size, qint64 modifiedSecs) {
    QFile f(path);
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but runs
    // on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(size));
    // setFileTime() needs the file to be open, so it is called before `f` goes out of scope.
    ASSERT_TRUE(
        f.setFileTime(QDateTime::fromSecsSinceEpoch(modifiedSecs), QFileDevice::FileModificationTime));
}

QStringList namesIn(const QString& folder) {
    // Links to files are listed as well, which is why the test that creates "link" removes that
    // name before comparing.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::System);
    names.sort();
    return names;
}

TEST(CacheMaintenance, MissingOrEmptyOrSmallFoldersAreLeftAlone) {
    QTemporaryDir dir;
    EXPECT_EQ(CacheMaintenanceService::sweepFolder(dir.filePath("missing"), "k", 10),
              CacheMaintenanceService::SweepResult{});
    QDir(dir.path()).mkdir("empty");
    EXPECT_EQ(CacheMaintenanceService::sweepFolder(dir.filePath("empty"), "k", 10),
              CacheMaintenanceService::SweepResult{});
    QDir(dir.path()).mkdir("small");
    makeFile(dir.filePath("small/a"), 10, 1000);  // exactly the budget: not trimmed
    // Only evictedFiles is compared, because remainingBytes is 10 here and the result is not all
    // zeros.
    EXPECT_EQ(CacheMaintenanceService::sweepFolder(dir.filePath("small"), "k", 10).evictedFiles, 0);
    EXPECT_EQ(namesIn(dir.filePath("small")), QStringList({"a"}));
}

TEST(CacheMaintenance, ThreeHundredMiBOfPicturesAreTrimmedOldestFirstToTheBudget) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("libCachedImageData");
    QDir().mkpath(folder);
    for (int i = 0; i < 30; ++i) {
        // Thirty files of 10 MiB make 300 MiB, each one second newer than the last. The two-digit
        // names make name order equal age order.
        makeFile(folder + QString("/f%1").arg(i, 2, 10, QLatin1Char('0')), 10 * kMiB, 1'700'000'000 + i);
    }
    // Subfolders and links are neither counted nor deleted.
    QDir().mkpath(folder + "/sub");
    // Older than all the pictures and larger than the budget. If it were counted but kept, the
    // total could not reach 250 MiB even with every picture deleted.
    makeFile(folder + "/sub/inner", 500 * kMiB, 1);
    // Following this link would count f29 twice, giving 310 MiB, and f05 would be deleted too.
    QFile::link(folder + "/f29", folder + "/link");

    // Both directories are the same path, so the sweep finds the folder whichever of them is the
    // temporary one.
    AppDirectories dirs{dir.path(), dir.path()};
    CacheMaintenanceService service(dirs, CacheMaintenanceService::defaultBudgets());
    zt::testing::await(service.sweep());

    QStringList expected;
    // Deleting f00 to f04 brings 300 MiB down to exactly 250, where the sweep stops, so f05 to f29
    // remain.
    for (int i = 5; i < 30; ++i) {
        expected << QString("f%1").arg(i, 2, 10, QLatin1Char('0'));
    }
    QStringList left = namesIn(folder);
    left.removeAll("link");
    EXPECT_EQ(left, expected);  // 250 MiB remain, the newest files
    EXPECT_TRUE(QFileInfo::exists(folder + "/sub/inner"));
    EXPECT_TRUE(QFileInfo(folder + "/link").isSymLink());
}

TEST(CacheMaintenance, EachFolderHasItsOwnBudget) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("a"));
    QDir().mkpath(dir.filePath("b"));
    for (int i = 0; i < 4; ++i) {
        makeFile(dir.filePath(QString("a/%1").arg(i)), 100, 1000 + i);
        makeFile(dir.filePath(QString("b/%1").arg(i)), 100, 1000 + i);
    }
    // Both folders start at 400 bytes. "a" stops at 200, below its 250, while "b" has to go down
    // to 100 and keeps one file.
    CacheMaintenanceService service(AppDirectories{dir.path(), dir.path()}, {{"a", 250}, {"b", 100}});
    zt::testing::await(service.sweep());
    EXPECT_EQ(namesIn(dir.filePath("a")), QStringList({"2", "3"}));
    EXPECT_EQ(namesIn(dir.filePath("b")), QStringList({"3"}));
}

TEST(CacheMaintenance, MebibytesHaveOneDecimal) {
    EXPECT_EQ(CacheMaintenanceService::mb(0), "0.0");
    EXPECT_EQ(CacheMaintenanceService::mb(262'144'000), "250.0");
    EXPECT_EQ(CacheMaintenanceService::mb(1'572'864), "1.5");
}

}  // namespace
}  // namespace zt
