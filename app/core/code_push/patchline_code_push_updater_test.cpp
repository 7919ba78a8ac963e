// The code-push updater against the stand-in, with its folder on disk: an announced patch is
// downloaded, checked against its hash and kept as data (not executable) for the next start, where
// it becomes the running patch; a damaged download, an unreadable or oversized announcement are
// refused with nothing kept; a record of another release and a kept file that no longer matches
// are dropped at the start; without an address the updater does nothing.

#include "core/code_push/patchline_code_push_updater.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/content/content_store.h"
#include "libs/dotenv/dotenv.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/lifecycle_state.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::await;

class PatchlineUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service_.start()) << service_.errorString().toStdString(); }

    // One start of the app: a new updater over the same folder.
    std::unique_ptr<PatchlineCodePushUpdater> start(const QString& release = kRelease) {
        CodePushSource source;
        source.serviceUrl = service_.url(u"/code-push"_s).toString();
        source.release = release;
        source.store = std::make_shared<DirectoryContentStore>(folder());
        source.log = [this](const QString& line) { log_.append(line); };
        return std::make_unique<PatchlineCodePushUpdater>(std::move(source));
    }
    QString folder() const { return dir_.filePath(u"code_push"_s); }
    QStringList keptPatches() const { return QDir(folder()).entryList({u"*.patch"_s}, QDir::Files); }
    fake::CodePushState& patches() { return service_.state<fake::CodePushState>(); }

    static inline const QString kRelease = u"1.18.0+30"_s;
    QTemporaryDir dir_;
    fake::FakeService service_;
    QStringList log_;
};

TEST_F(PatchlineUpdaterTest, AnnouncedPatchIsCheckedKeptAsDataAndRunsFromTheNextStart) {
    auto updater = start();
    ASSERT_TRUE(updater->isAvailable());
    EXPECT_EQ(await(updater->checkForUpdate(u"stable"_s)), CodePushStatus::upToDate);

    const fake::CodePushPatch patch = patches().announce(u"*"_s, u"stable"_s);
    EXPECT_EQ(await(updater->checkForUpdate(u"staging"_s)), CodePushStatus::upToDate);  // other track
    EXPECT_EQ(await(updater->checkForUpdate(u"stable"_s)), CodePushStatus::outdated);
    await(updater->update(u"stable"_s));
    EXPECT_FALSE(await(updater->currentPatch()));
    EXPECT_EQ(await(updater->nextPatch()), patch.number);
    EXPECT_EQ(await(updater->checkForUpdate(u"stable"_s)), CodePushStatus::restartRequired);

    // Kept under its hash, owner-only and not executable: it is data.
    ASSERT_EQ(keptPatches(), QStringList{PatchlineCodePushUpdater::fileNameOf(patch.sha256)});
    const QFileInfo kept(QDir(folder()).filePath(keptPatches().first()));
    EXPECT_FALSE(kept.isExecutable());
    EXPECT_FALSE(kept.permission(QFileDevice::ReadOther));
    EXPECT_TRUE(
        log_.last().contains(u"patch %1 checked (sha256 %2"_s.arg(patch.number).arg(patch.sha256.left(12))))
        << log_.join(u'\n').toStdString();

    // The next start runs on it and has nothing new to take.
    auto next = start();
    EXPECT_EQ(await(next->currentPatch()), patch.number);
    EXPECT_EQ(await(next->nextPatch()), patch.number);
    EXPECT_EQ(await(next->checkForUpdate(u"stable"_s)), CodePushStatus::upToDate);

    // A newer patch replaces the kept file once it is downloaded.
    const fake::CodePushPatch newer = patches().announce(u"*"_s, u"stable"_s);
    await(next->update(u"stable"_s));
    EXPECT_EQ(await(next->nextPatch()), newer.number);
    EXPECT_EQ(keptPatches().size(), 2);  // the running one stays until the next start
    auto third = start();
    EXPECT_EQ(await(third->currentPatch()), newer.number);
    EXPECT_EQ(keptPatches(), QStringList{PatchlineCodePushUpdater::fileNameOf(newer.sha256)});
}

TEST_F(PatchlineUpdaterTest, RefusedAnnouncementsAndDownloadsKeepNothing) {
    struct Case {
        const char* name;
        std::function<void(fake::FakeService&)> serve;
        const char* failure;
    };
    const QString route = u"/code-push/releases/<release>/<track>"_s;
    const auto announcing = [route](QJsonObject body) {
        return [route, body](fake::FakeService& service) {
            service.scriptAlways(u"GET"_s, route, fake::Step::respond(fake::Reply::json(body)));
        };
    };
    const QString someHash(64, u'a');
    const Case cases[] = {
        {"damaged data",
         [](fake::FakeService& service) {
             service.state<fake::CodePushState>().announce(u"*"_s, u"stable"_s, true);
         },
         "does not match the announced hash"},
        {"a hash that is no hash",
         announcing({{u"patch"_s, 3}, {u"sha256"_s, u"../../bin/sh"_s}, {u"size"_s, 3}}), "cannot be read"},
        {"no patch number", announcing({{u"sha256"_s, someHash}, {u"size"_s, 3}}), "cannot be read"},
        {"too large",
         announcing({{u"patch"_s, 3},
                     {u"sha256"_s, someHash},
                     {u"size"_s, double(PatchlineCodePushUpdater::kMaxPatchBytes + 1)}}),
         "more than a patch may have"},
        {"a file the service does not have",
         announcing({{u"patch"_s, 3}, {u"sha256"_s, someHash}, {u"size"_s, 3}}), "the download answered 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service_.clearScripts();
        patches().latest.clear();
        c.serve(service_);
        auto updater = start();
        QString failure;
        try {
            await(updater->update(u"stable"_s));
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        EXPECT_TRUE(failure.contains(QLatin1String(c.failure))) << failure.toStdString();
        EXPECT_FALSE(await(updater->nextPatch()));
        EXPECT_TRUE(keptPatches().isEmpty());
    }
}

TEST_F(PatchlineUpdaterTest, AtTheStartAnotherReleasesPatchesAndDamagedFilesAreDropped) {
    patches().announce(u"*"_s, u"stable"_s);
    await(start()->update(u"stable"_s));
    ASSERT_EQ(keptPatches().size(), 1);

    // A store update: the new release runs on no patch, and the old one's file goes.
    auto updated = start(u"1.19.0+31"_s);
    EXPECT_FALSE(await(updated->currentPatch()));
    EXPECT_TRUE(keptPatches().isEmpty());

    // A downloaded file changed on disk before the next start is not taken.
    await(updated->update(u"stable"_s));
    ASSERT_EQ(keptPatches().size(), 1);
    QFile file(QDir(folder()).filePath(keptPatches().first()));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("x");
    file.close();
    auto next = start(u"1.19.0+31"_s);
    EXPECT_FALSE(await(next->currentPatch()));
    EXPECT_FALSE(await(next->nextPatch()));
    EXPECT_TRUE(keptPatches().isEmpty());
    EXPECT_TRUE(log_.last().contains(u"no longer matches its hash"_s)) << log_.join(u'\n').toStdString();
}

TEST(PatchlineUpdaterBuildTest, WithoutAnAddressThisBuildTakesNoPatches) {
    dotenv::env().clear();
    QTemporaryDir dir;
    const std::unique_ptr<CodePushUpdater> updater = codePushUpdaterForThisBuild(dir.path());
    ASSERT_TRUE(updater);
    EXPECT_FALSE(updater->isAvailable());
    EXPECT_EQ(await(updater->checkForUpdate(u"stable"_s)), CodePushStatus::unavailable);
    EXPECT_FALSE(await(updater->nextPatch()));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"code_push"_s)));
}

}  // namespace
}  // namespace zt
