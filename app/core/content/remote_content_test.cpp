// The published-content client on a fake clock, a fake HTTP client and a store in memory: the
// conditional refresh and its 1800 s interval, eager files all or nothing, the entity tag, pruning,
// shared downloads with their size and hash checks; and the folder store's writes on disk.

#include "core/content/remote_content.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/app_update/testing/fake_plain_http.h"
#include "core/content/testing/memory_content_store.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/async/log_capture_for_tests.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using testing::FakePlainHttp;
using testing::MemoryContentStore;
using zt::testing::await;

// Three segments follow /content, so the file requests are expected under /content/files.
const QUrl kManifestUrl(QStringLiteral("https://cdn.example/content/prod/1.18.0/manifest.json"));

struct Published {
    QString path;
    QByteArray body;
    bool eager = false;
};

// Hash and size are computed from the body, so an entry matches its body by construction; a test
// makes a mismatch by answering with other bytes.
QByteArray manifestOf(const QList<Published>& files) {
    QJsonObject entries;
    for (const Published& file : files) {
        entries.insert(file.path, QJsonObject{{"sha256", RemoteContent::sha256(file.body)},
                                              {"size", file.body.size()},
                                              {"eager", file.eager}});
    }
    return QJsonDocument(QJsonObject{{"version", 1}, {"files", entries}}).toJson(QJsonDocument::Compact);
}

// Drives one client through queued answers, a store in memory and a clock that moves only when
// told to. content_ is declared last and therefore destroyed first, while the clock it points to
// still exists.
class RemoteContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        store_ = std::make_shared<MemoryContentStore>();
        http_ = std::make_shared<FakePlainHttp>();
        content_ = std::make_unique<RemoteContent>(kManifestUrl, store_, http_, &clock_);
    }

    // Answers are used up in the order they were queued, so a test queues the manifest first and
    // then the eager files in sorted path order.
    void answer(int status, QByteArray body = {}, PlainHeaders headers = {}) {
        http_->answers.push_back(FakePlainHttp::reply(status, std::move(body), std::move(headers)));
    }
    // Advances by exactly the interval, which is enough: an attempt is held back only while less
    // than 1,800,000 ms have passed.
    void refreshLater() {
        clock_.advance(RemoteContent::kRefreshIntervalMs);
        await(content_->refresh());
    }
    QStringList urls() const {
        QStringList out;
        for (const PlainRequest& request : http_->requests) {
            out.append(request.url.path());
        }
        return out;
    }

    async::FakeClock clock_;
    std::shared_ptr<MemoryContentStore> store_;
    std::shared_ptr<FakePlainHttp> http_;
    std::unique_ptr<RemoteContent> content_;
};

// Follows one manifest through its life: a first fetch without a tag, a conditional second one,
// and a new client that opens what was kept.
TEST_F(RemoteContentTest, ARefreshFetchesEagerFilesThenAdoptsAndKeepsTheManifest) {
    const Published eager{"assets/themes/index.json", "{\"themes\":[]}", true};
    const Published lazy{"assets/art/sheet.png", "png bytes", false};
    const QByteArray manifest = manifestOf({eager, lazy});
    answer(200, manifest, {{"ETag", "\"v1\""}});
    answer(200, eager.body);
    await(content_->refresh());

    // Two requests only: the manifest and the eager file. The lazy file is listed but not fetched.
    EXPECT_EQ(urls(), (QStringList{"/content/prod/1.18.0/manifest.json",
                                   "/content/files/" + RemoteContent::sha256(eager.body)}));
    // No If-None-Match on the first request, because the store holds no manifest yet.
    EXPECT_EQ(http_->requests[0].headers, (PlainHeaders{{"Cache-Control", "no-cache"}}));
    EXPECT_TRUE(http_->requests[1].headers.isEmpty());
    EXPECT_EQ(content_->fileCount(), 2);
    EXPECT_EQ(content_->cached(eager.path), eager.body);
    EXPECT_FALSE(content_->cached(lazy.path).has_value()) << "lazy files wait for their first load";
    // The body is kept byte for byte as received, not written anew from the parsed manifest.
    EXPECT_EQ(store_->files.value("manifest.json"), manifest);
    EXPECT_EQ(store_->files.value("manifest.etag"), "\"v1\"");

    // The next refresh asks conditionally; a 304 writes nothing.
    const int writes = store_->writes;
    answer(304);
    refreshLater();
    EXPECT_EQ(http_->requests.back().headers,
              (PlainHeaders{{"Cache-Control", "no-cache"}, {"If-None-Match", "\"v1\""}}));
    EXPECT_EQ(store_->writes, writes);
    EXPECT_EQ(content_->fileCount(), 2);

    // A kept manifest is what the next run opens.
    RemoteContent nextRun(kManifestUrl, store_, http_, &clock_);
    nextRun.open();
    EXPECT_EQ(nextRun.manifest(), content_->manifest());
}

TEST_F(RemoteContentTest, AnEagerFileThatFailsItsChecksKeepsTheOldManifest) {
    const Published kept{"assets/a.json", "old", false};
    answer(200, manifestOf({kept}));
    await(content_->refresh());
    const QByteArray keptManifest = store_->files.value("manifest.json");

    // The paths sort as b before c, so the first file is stored before the second one fails.
    const Published first{"assets/b.json", "first body", true};
    const Published second{"assets/c.json", "second body", true};
    struct Case {
        const char* name;
        PlainReply reply;
    };
    // "SECOND BODY" has the same 11 bytes in length as the real body, so only the hash can refuse
    // it; "second body!" has 12 and already fails on size.
    const Case cases[] = {
        {"wrong hash", FakePlainHttp::reply(200, "SECOND BODY")},
        {"wrong size", FakePlainHttp::reply(200, "second body!")},
        {"HTTP 500", FakePlainHttp::reply(500)},
    };
    for (const Case& c : cases) {
        answer(200, manifestOf({first, second}));
        // Only the first round downloads this file. In later rounds it is already stored, and an
        // extra queued answer would be taken as the reply for the second file.
        if (!store_->files.contains(RemoteContent::sha256(first.body))) {
            answer(200, first.body);
        }
        http_->answers.push_back(c.reply);
        refreshLater();
        EXPECT_EQ(content_->manifest().files.keys(), QStringList{"assets/a.json"}) << c.name;
        EXPECT_EQ(store_->files.value("manifest.json"), keptManifest) << c.name;
        // A body that failed its checks must not appear in the store, not even under the expected
        // hash.
        EXPECT_FALSE(store_->files.contains(RemoteContent::sha256(second.body))) << c.name;
        EXPECT_TRUE(store_->files.contains(RemoteContent::sha256(first.body))) << "fetched files stay";
    }
    // The next attempt fetches only what is still missing.
    answer(200, manifestOf({first, second}));
    answer(200, second.body);
    const size_t before = http_->requests.size();
    refreshLater();
    // One request for the manifest and one for the second file; the first is found in the store.
    EXPECT_EQ(http_->requests.size(), before + 2);
    EXPECT_EQ(content_->fileCount(), 2);
}

// Without the deletion, the old tag would be sent along with a newer manifest that it does not
// belong to.
TEST_F(RemoteContentTest, AnAnswerWithoutAnEntityTagDeletesTheKeptOne) {
    answer(200, manifestOf({{"assets/a", "a"}}), {{"etag", "\"v1\""}});
    await(content_->refresh());
    ASSERT_TRUE(store_->files.contains("manifest.etag"));
    // The body differs from the first one, so this is a new manifest, and its answer carries no
    // tag.
    answer(200, manifestOf({{"assets/a", "b"}}));
    refreshLater();
    EXPECT_FALSE(store_->files.contains("manifest.etag"));
    answer(304);
    refreshLater();
    // The manifest is still kept, so the missing header comes from the deleted tag alone.
    EXPECT_EQ(http_->requests.back().headers, (PlainHeaders{{"Cache-Control", "no-cache"}}));
}

TEST_F(RemoteContentTest, NotFoundIsSilentOtherFailuresAreLoggedAndChangeNothing) {
    answer(200, manifestOf({{"assets/a", "a"}}));
    await(content_->refresh());
    const ContentManifest before = content_->manifest();
    // Starts after the first refresh, so the counts cover only the failures that follow.
    async::testing::LogCapture log;
    answer(404);
    refreshLater();
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("Published content")), 0);
    // The transfer succeeds here and parsing fails, so the warning comes from the catch block with
    // the exception's text.
    answer(200, R"({"version": 2})");
    refreshLater();
    EXPECT_EQ(
        log.count(QtWarningMsg,
                  QStringLiteral(
                      "⚠️ Published content: not refreshed: FormatException: not a version 1 manifest")),
        1);
    answer(502);
    refreshLater();
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("⚠️ Published content: HTTP 502")), 1);
    http_->answers.push_back(FakePlainHttp::Hang{});
    // refreshLater would not do here: it waits for the refresh to end, but the hung request ends
    // only when the test moves the clock.
    clock_.advance(RemoteContent::kRefreshIntervalMs);
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        co_await content_->refresh();
        done = true;
    };
    // Detached, so the test keeps control and can advance the clock by the 10 s limit while the
    // request hangs.
    async::detach(run(), QStringLiteral("test"));
    clock_.advance(RemoteContent::kManifestLimitMs);
    EXPECT_TRUE(zt::testing::spinUntil([&] { return done; }));
    // Compared with the manifest from before the failures: none of the four has replaced it.
    EXPECT_EQ(content_->manifest(), before);
}

// The first advance stops at 1,799,999 ms, one short of the interval, so no request goes out.
// Setting the clock back a day makes the difference -84,600,001 ms, which counts as long past, and
// a second request follows.
TEST_F(RemoteContentTest, OneAttemptPer1800SecondsAndAClockSetBackDoesNotStopIt) {
    // A fallback rather than a queued answer, so an unexpected extra request would fail in the
    // same way and show up in the count.
    http_->fallback = FakePlainHttp::Fail{QStringLiteral("offline")};
    await(content_->refresh());
    clock_.advance(RemoteContent::kRefreshIntervalMs - 1);
    await(content_->refresh());
    EXPECT_EQ(http_->requests.size(), 1u) << "a failed attempt counts too";
    clock_.setNowMs(clock_.nowMs() - 86'400'000);
    await(content_->refresh());
    EXPECT_EQ(http_->requests.size(), 2u);
}

TEST_F(RemoteContentTest, AfterARefreshOnlyTheNewManifestsFilesStay) {
    // Three kinds of left-over: a file no manifest lists, a half-written one, and one with an
    // unrelated name. Pruning works from the names to keep, so it needs to recognise none of them.
    store_->files.insert(QString(64, u'f'), "stale");
    store_->files.insert(QString(64, u'f') + ".partial", "half");
    store_->files.insert("notes.txt", "anything");
    const Published file{"assets/a", "kept", true};
    answer(200, manifestOf({file}), {{"ETag", "\"x\""}});
    answer(200, file.body);
    await(content_->refresh());
    QStringList names = store_->names();
    names.sort();
    QStringList expected{"manifest.etag", "manifest.json", RemoteContent::sha256(file.body)};
    expected.sort();
    EXPECT_EQ(names, expected);
}

// Covers both sides of sharing: callers during a transfer join it, and callers after its end start
// a new one.
TEST_F(RemoteContentTest, TwoLoadsOfOneMissingFileShareOneTransfer) {
    const Published file{"assets/art.png", "art", false};
    answer(200, manifestOf({file}));
    await(content_->refresh());
    // A hanging answer keeps the first transfer open while the second load asks for the same file.
    http_->answers.push_back(FakePlainHttp::Hang{});
    std::vector<std::optional<QByteArray>> results;
    auto load = [&]() -> QCoro::Task<void> {
        std::optional<QByteArray> bytes = co_await content_->download(file.path);
        results.push_back(bytes);
    };
    async::detach(load(), QStringLiteral("a"));
    async::detach(load(), QStringLiteral("b"));
    // Checked before the clock moves, while both loads are still waiting.
    EXPECT_EQ(http_->requests.size(), 2u) << "one manifest, one file";
    // The hung transfer gives up after 60 s; both loads get nothing, and nothing is stored.
    clock_.advance(RemoteContent::kFileLimitMs);
    ASSERT_TRUE(zt::testing::spinUntil([&] { return results.size() == 2; }));
    EXPECT_FALSE(results[0].has_value());
    EXPECT_FALSE(results[1].has_value());
    // The next load tries again, and this time the file comes.
    answer(200, file.body);
    // Succeeds only if the failed transfer was dropped from the running ones; otherwise its empty
    // result would be served again.
    EXPECT_EQ(await(content_->download(file.path)), file.body);
    EXPECT_EQ(content_->cached(file.path), file.body);
    // No answer is queued for this path: an unlisted one returns before any request is made.
    EXPECT_FALSE(await(content_->download("assets/unlisted")).has_value());
}

// The limit itself, 262,144, is still hashed in place; one byte more goes to the worker. The body
// has that larger size, so the download passes through the worker and must still yield the same
// bytes.
TEST_F(RemoteContentTest, LargeBodiesAreHashedOnAWorker) {
    EXPECT_FALSE(RemoteContent::hashesOnWorker(262'144));
    EXPECT_TRUE(RemoteContent::hashesOnWorker(262'145));
    const Published large{"assets/large.bin", QByteArray(262'145, 'x'), false};
    answer(200, manifestOf({large}));
    await(content_->refresh());
    answer(200, large.body);
    EXPECT_EQ(await(content_->download(large.path)), large.body);
}

// Uses a real temporary folder, because replacing a file by renaming is what the store in memory
// cannot show.
TEST(DirectoryContentStoreTest, WritesLandWholeUnderTheirNameAndListPlainFiles) {
    QTemporaryDir dir;
    std::shared_ptr<ContentStore> store = openContentStore(dir.path());
    ASSERT_NE(store, nullptr);
    const QString folder = dir.filePath(QStringLiteral("published_content"));
    EXPECT_TRUE(QDir(folder).exists());
    store->write("manifest.json", "one");
    // The second write meets an existing target, which the move must replace.
    store->write("manifest.json", "two");
    EXPECT_EQ(store->read("manifest.json"), QByteArray("two"));
    EXPECT_FALSE(QFile::exists(folder + "/manifest.json.partial"));
    // A sub-folder must stay out of names(), since prune passes each listed name to remove.
    QDir(folder).mkdir("sub");
    EXPECT_EQ(store->names(), QStringList{"manifest.json"});
    store->remove("manifest.json");
    // Removing the file a second time must pass quietly, because a missing file is no error.
    store->remove("manifest.json");
    EXPECT_FALSE(store->exists("manifest.json"));
    EXPECT_FALSE(store->read("missing").has_value());
}

}  // namespace
}  // namespace zt
