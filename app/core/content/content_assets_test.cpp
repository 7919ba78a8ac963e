// The bundles over published content and the front: what a load serves (stored file, the build's
// own asset, a download), that the start-up bundle never touches the network, and the opening of
// the kept manifest at start.

#include "core/content/content_assets.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/app_update/app_version.h"
#include "core/app_update/testing/fake_plain_http.h"
#include "core/content/remote_content.h"
#include "core/content/testing/memory_content_store.h"
#include "core/errors/app_exception.h"
#include "core/onboarding/new_items.h"
#include "libs/async/fake_clock.h"
#include "libs/dotenv/dotenv.h"
#include "testing/support/file_modes.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using testing::FakePlainHttp;
using zt::testing::await;

// The build's own assets: a map, with a count of reads.
class MapAssets final : public AssetSource {
public:
    // The cache flag is ignored, so each text read goes to the map again.
    QCoro::Task<QString> loadString(QString path, bool) override {
        QByteArray bytes = co_await loadBytes(path);
        co_return QString::fromUtf8(bytes);
    }
    QCoro::Task<QByteArray> loadBytes(QString path) override {
        if (!bytes.contains(path)) {
            // The same exception type as the built-in source throws, which the bundle takes as "no
            // packaged copy" on its first try and passes on at its last.
            throw Exception(QStringLiteral("Unable to load asset: \"%1\"").arg(path));
        }
        co_return bytes.value(path);
    }
    QHash<QString, QByteArray> bytes;
};

// Sets up one path for each case a bundle tells apart. "both" is listed, stored and packaged;
// "packaged" is listed and packaged but not stored; "only" is listed and nothing else; "unlisted"
// is packaged but absent from the manifest.
class ContentBundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        store_ = std::make_shared<testing::MemoryContentStore>();
        http_ = std::make_shared<FakePlainHttp>();
        content_ = std::make_shared<RemoteContent>(
            QUrl(QStringLiteral("https://cdn.example/content/prod/1.18.0/manifest.json")), store_, http_,
            &clock_);
        QJsonObject files;
        for (auto it = published_.constBegin(); it != published_.constEnd(); ++it) {
            // Hash and size are computed from the bodies themselves, so a test that answers with
            // the same body delivers exactly what the manifest describes.
            files.insert(it.key(), QJsonObject{{"sha256", RemoteContent::sha256(it.value())},
                                               {"size", qint64(it.value().size())}});
        }
        // The manifest answer has to be queued before the refresh that asks for it.
        http_->answers.push_back(
            FakePlainHttp::reply(200, QJsonDocument(QJsonObject{{"version", 1}, {"files", files}}).toJson()));
        await(content_->refresh());
        // Drops the manifest request, so that the tests count only the requests their own loads
        // cause.
        http_->requests.clear();
        build_.bytes.insert("assets/both.json", "built both");
        build_.bytes.insert("assets/packaged.json", "built packaged");
        build_.bytes.insert("assets/unlisted.json", "built unlisted");
        // Stored directly under its hash, the name stored files go by. It is the only body put in
        // the store, which leaves the other two listed paths to be packaged or downloaded.
        store_->files.insert(RemoteContent::sha256(published_.value("assets/both.json")),
                             published_.value("assets/both.json"));
    }

    QHash<QString, QByteArray> published_ = {{"assets/both.json", "published both"},
                                             {"assets/packaged.json", "published packaged"},
                                             {"assets/only.json", "published only"}};
    // Declared before `content_`, which holds its address, and therefore destroyed after it.
    async::FakeClock clock_;
    std::shared_ptr<testing::MemoryContentStore> store_;
    std::shared_ptr<FakePlainHttp> http_;
    std::shared_ptr<RemoteContent> content_;
    MapAssets build_;
};

TEST_F(ContentBundleTest, TheStartupBundleServesStoredOrBuiltInFilesAndNeverTheNetwork) {
    ContentBundle startup(content_, build_, false);
    EXPECT_EQ(await(startup.loadBytes("assets/both.json")), "published both") << "stored beats packaged";
    EXPECT_EQ(await(startup.loadBytes("assets/packaged.json")), "built packaged");
    EXPECT_EQ(await(startup.loadString("assets/unlisted.json")), QStringLiteral("built unlisted"));
    // Listed but neither stored nor packaged; without permission to download, the load ends in the
    // fallback's exception.
    EXPECT_TRUE(zt::testing::failsWith<Exception>(startup.loadBytes("assets/only.json")));
    // Checked after all four loads, so it also covers the missing asset, the case where a
    // downloading bundle would have gone to the network.
    EXPECT_TRUE(http_->requests.empty());
}

TEST_F(ContentBundleTest, TheDownloadingBundleFetchesListedFilesItLacks) {
    ContentBundle bundle(content_, build_, true);
    http_->fallback = FakePlainHttp::reply(200, "published packaged");
    EXPECT_EQ(await(bundle.loadBytes("assets/packaged.json")), "built packaged") << "shown meanwhile";
    // The packaged copy was returned, yet the load has already started one download for the next
    // time.
    ASSERT_EQ(http_->requests.size(), 1u);
    // That download is detached and no task is left to await, so the event loop is run until the
    // file shows up in the store.
    EXPECT_TRUE(zt::testing::spinUntil([&] { return content_->cached("assets/packaged.json").has_value(); }));
    EXPECT_EQ(await(bundle.loadBytes("assets/packaged.json")), "published packaged") << "the next load";

    http_->fallback = FakePlainHttp::reply(200, "published only");
    // With no packaged copy to show meanwhile, this load waits for the download and returns its
    // bytes, decoded by `loadString`.
    EXPECT_EQ(await(bundle.loadString("assets/only.json")), QStringLiteral("published only"));
    http_->fallback = FakePlainHttp::reply(404);
    // Removes the copy downloaded just above; otherwise the load would be served from the store
    // and never meet the 404.
    store_->files.clear();
    EXPECT_TRUE(zt::testing::failsWith<Exception>(bundle.loadBytes("assets/only.json")))
        << "neither stored, fetched nor packaged: a missing asset";
}

TEST(ContentAssetsTest, WithNothingInstalledBothBundlesAreTheBuild) {
    // Installed content is shared by the whole process, so the test first clears what an earlier
    // one may have left.
    ContentAssets::use(nullptr);
    EXPECT_FALSE(ContentAssets::installed());
    EXPECT_FALSE(ContentAssets::has("assets/themes/index.json"));
    // Compared by address: the very same object is expected, not merely an equal source.
    EXPECT_EQ(&ContentAssets::bundle(), &ContentAssets::builtIn());
    EXPECT_EQ(&ContentAssets::startup(), &ContentAssets::builtIn());
    ContentAssets::refresh();  // nothing to refresh
}

TEST(ContentAssetsTest, TheStoredContentAndItsFolderAreTheOwnersAlone) {
    zt::testing::OpenUmask umask;
    QTemporaryDir dir;
    std::shared_ptr<ContentStore> store = openContentStore(dir.path());
    ASSERT_NE(store, nullptr);
    store->write("manifest.json", "{}");
    // 0700 lets the owner list, write and enter the folder and gives group and others nothing;
    // 0600 below does the same for reading and writing the file.
    EXPECT_EQ(zt::testing::fileMode(dir.filePath(QStringLiteral("published_content"))), 0700);
    EXPECT_EQ(zt::testing::fileMode(dir.filePath(QStringLiteral("published_content/manifest.json"))), 0600);
}

TEST(ContentAssetsTest, OpenInstallsTheKeptManifestOfTheFolder) {
    QTemporaryDir dir;
    std::shared_ptr<ContentStore> store = openContentStore(dir.path());
    const QByteArray body = R"({"theme": ["published"]})";
    // Manifest and body must be on disk before `open`, which makes its own store over the same
    // folder. The manifest names no fonts, so `open` skips the font wait and does not depend on
    // the fake clock moving.
    store->write(
        "manifest.json",
        QJsonDocument(QJsonObject{{"version", 1},
                                  {"files", QJsonObject{{NewItems::kPath,
                                                         QJsonObject{{"sha256", RemoteContent::sha256(body)},
                                                                     {"size", qint64(body.size())}}}}}})
            .toJson());
    store->write(RemoteContent::sha256(body), body);
    // Differs from the "prod" default, so the address check below proves that the variable was
    // read.
    dotenv::env().loadFromString(QStringLiteral("ENVIRONMENT=staging\n"));
    // The version is part of the manifest address, so it is loaded before `open` builds it.
    AppVersion::load();
    async::FakeClock clock;
    ContentOpening opening;
    // The trailing slash is deliberate input: the expected address has a single slash there.
    opening.contentBase = QStringLiteral("https://cdn.example/content/");
    opening.directory = dir.path();
    opening.clock = &clock;
    await(ContentAssets::open(opening));
    ASSERT_TRUE(ContentAssets::installed());
    EXPECT_TRUE(ContentAssets::has(NewItems::kPath));
    EXPECT_EQ(ContentAssets::content()->manifestUrl(),
              QUrl(QStringLiteral("https://cdn.example/content/staging/") + AppVersion::current().version +
                   QStringLiteral("/manifest.json")));
    // The files sit beside the environment folders: from "content/staging/<version>/manifest.json"
    // the base becomes "content/files", with neither environment nor version in it.
    EXPECT_EQ(ContentAssets::content()->filesBase(),
              QUrl(QStringLiteral("https://cdn.example/content/files")));
    const NewItems items = await(NewItems::load());
    EXPECT_EQ(items.of("theme"), QStringList{"published"}) << "start-up readers see the kept manifest";
    // Uninstalls before the local clock and folder go away, and leaves no content or environment
    // behind for later tests.
    ContentAssets::use(nullptr);
    dotenv::env().clear();
}

}  // namespace
}  // namespace zt
