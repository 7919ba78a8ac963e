// Uploads to pre-signed storage addresses against the stand-in's storage route: headers and bodies,
// the status rule, progress, the length check, the address check, stalls and broken connections.

#include <gtest/gtest.h>

#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include "core/errors/app_exception.h"
#include "core/utils/file_utils.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/upload_store.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using fake::Step;
using zt::testing::await;
using namespace std::chrono_literals;

// Runs the two upload routines of FileUtils against a FakeService that each test starts for
// itself, and reads the outcome from the service's UploadStore, from its request log or from the
// exception. A test writes a temporary file, builds an address below the storage route, may script
// the replies to PUT, and then awaits the upload. failure() turns an expected exception into its
// message, so most checks compare texts. The stall timeout belongs to FileUtils and outlives the
// fixture, so TearDown sets it back to 60 s.
const QString kPattern = QString::fromLatin1(fake::kUploadPath) + QStringLiteral("/<key>");

class UploadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service.start()) << service.errorString().toStdString(); }
    void TearDown() override { FileUtils::setStallTimeout(60s); }

    QString url(const QString& key) const {
        return service.url(QString::fromLatin1(fake::kUploadPath) + QLatin1Char('/') + key).toString();
    }
    // Each call takes the next number, so a test can hold several files at once: first f1.bin,
    // then f2.bin. The QFile closes as the function returns, which flushes the bytes before an
    // upload opens the path.
    QString writeFile(const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("f%1.bin").arg(++files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    fake::UploadStore& store() { return service.state<fake::UploadStore>(); }
    // The failure message of a task that must fail with zt::Exception.
    QString failure(QCoro::Task<void>&& task) {
        // Only Exception is turned into text here. Another exception type passes through and fails
        // the test by itself.
        try {
            await(std::move(task));
        } catch (const Exception& error) {
            return error.message();
        }
        // ADD_FAILURE marks the test as failed but lets it go on, so the caller still gets a
        // string, an empty one.
        ADD_FAILURE() << "the upload did not fail";
        return {};
    }

    // Members are destroyed in reverse order, so the network client goes before the service it
    // talks to.
    fake::FakeService service;
    QTemporaryDir dir;
    QNetworkAccessManager client;
    int files = 0;
};

TEST_F(UploadTest, BothRoutinesPutTheBytesWithTheirHeaders) {
    const QByteArray bytes(5000, 'x');
    await(FileUtils::uploadToUrl(url(QStringLiteral("whole")), PickedFile(writeFile(bytes)),
                                 QStringLiteral("image/png")));
    // With chunks of 1024 bytes the 5004 bytes go out as four full chunks and one of 908, so the
    // body comparison also shows that the chunks arrive complete and in order. The declared length
    // has to count the four bytes of the tail.
    const PickedFile streamed(writeFile(bytes + "tail"), 1024);
    await(FileUtils::uploadStreamed(url(QStringLiteral("streamed")), streamed, QStringLiteral("video/mp4"),
                                    &client, 5004));

    // The size is asserted before the lookups because operator[] adds an empty entry for a key
    // that is missing.
    ASSERT_EQ(store().objects.size(), 2);
    EXPECT_EQ(store().objects[QStringLiteral("whole")].body, bytes);
    EXPECT_EQ(store().objects[QStringLiteral("whole")].contentType, QStringLiteral("image/png"));
    EXPECT_EQ(store().objects[QStringLiteral("whole")].cacheControl, QStringLiteral("max-age=31536000"));
    EXPECT_EQ(store().objects[QStringLiteral("streamed")].body, bytes + "tail");
    EXPECT_EQ(store().objects[QStringLiteral("streamed")].contentType, QStringLiteral("video/mp4"));
    for (const auto& request : service.log().requests()) {
        EXPECT_EQ(request.method, QStringLiteral("PUT"));
    }
}

TEST_F(UploadTest, OnlyStatus200IsSuccess) {
    const QString path = writeFile("abc");
    // 201 and 204 count as success in HTTP at large, but both routines accept 200 alone.
    for (const int status : {204, 201, 403, 500}) {
        // Two steps, because each pass sends two requests, one from each routine.
        service.script(QStringLiteral("PUT"), kPattern, {Step::status(status), Step::status(status)});
        // uploadToUrl() puts its own prefix before the text of the inner exception, while
        // uploadStreamed() reports the status directly. For 403 the first text ends in "Failed to
        // upload to URL: 403" and the second is "Upload failed: 403" as a whole.
        EXPECT_EQ(failure(FileUtils::uploadToUrl(url(QStringLiteral("k")), PickedFile(path),
                                                 QStringLiteral("a/b"))),
                  QStringLiteral("Failed to upload file to URL: Exception: Failed to upload to URL: %1")
                      .arg(status));
        EXPECT_EQ(failure(FileUtils::uploadStreamed(url(QStringLiteral("k")), PickedFile(path),
                                                    QStringLiteral("a/b"), &client, 3)),
                  QStringLiteral("Upload failed: %1").arg(status));
    }
}

TEST_F(UploadTest, StreamedProgressFollowsTheChunks) {
    std::vector<double> progress;
    await(FileUtils::uploadStreamed(
        url(QStringLiteral("v")), PickedFile(writeFile(QByteArray(300, 'v')), 100),
        QStringLiteral("video/mp4"), &client, 300, [&](double fraction) { progress.push_back(fraction); }));
    // 300 bytes in chunks of 100 give three reports: 100/300, 200/300 and 300/300. There is no
    // report for the start at zero.
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_DOUBLE_EQ(progress[0], 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(progress[1], 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(progress[2], 1.0);
}

TEST_F(UploadTest, ADeclaredLengthThatIsNotTheFilesIsRefusedBeforeSending) {
    const QString path = writeFile(QByteArray(300, 'v'));
    // One byte too few, one too many, and zero. Zero is compared like any other length and does
    // not mean that the length is unknown.
    for (const qint64 declared : {299, 301, 0}) {
        const QString message = failure(FileUtils::uploadStreamed(
            url(QStringLiteral("v")), PickedFile(path, 100), QStringLiteral("v/m"), &client, declared));
        EXPECT_TRUE(message.startsWith(QStringLiteral("Upload failed: the file has 300 bytes")))
            << message.toStdString();
    }
    // The empty log shows that the length is compared before a request goes out, so no partial
    // object can reach the storage.
    EXPECT_TRUE(service.log().requests().empty());
}

TEST_F(UploadTest, AnUnreadableFileFailsWithTheReadError) {
    const QString missing = dir.filePath(QStringLiteral("missing.bin"));
    const QString whole =
        failure(FileUtils::uploadToUrl(url(QStringLiteral("m")), PickedFile(missing), QStringLiteral("a/b")));
    // The text names the file without its folder, although the routine was given the full path.
    EXPECT_TRUE(whole.startsWith(
        QStringLiteral("Failed to upload file to URL: Exception: Cannot open file: missing.bin")))
        << whole.toStdString();
    EXPECT_THROW(await(FileUtils::uploadStreamed(url(QStringLiteral("m")), PickedFile(missing),
                                                 QStringLiteral("a/b"), &client, 1)),
                 Exception);
    // Neither routine reaches the service when its file cannot be opened.
    EXPECT_TRUE(service.log().requests().empty());
}

TEST_F(UploadTest, OnlyEncryptedOrLoopbackAddressesAreUsed) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // Plain http passes for a loopback host only, whether written as a number, as a name or in
    // IPv6 form. A private network address is refused like a public one, and another scheme is
    // refused even on loopback.
    for (const Case& c :
         {Case{"https://bucket.example.com/o?X-Signature=abc", true}, Case{"http://127.0.0.1:9/o", true},
          Case{"http://localhost/o", true}, Case{"http://[::1]:80/o", true},
          Case{"http://bucket.example.com/o", false}, Case{"http://10.0.0.1/o", false},
          Case{"ftp://127.0.0.1/o", false}, Case{"not a url", false}, Case{"", false}}) {
        // uploadTarget() refuses by throwing, so the flag stays true unless the catch block runs.
        bool allowed = true;
        try {
            (void)FileUtils::uploadTarget(QString::fromLatin1(c.url));
        } catch (const Exception& error) {
            allowed = false;
            EXPECT_FALSE(error.message().contains(QStringLiteral("Signature"))) << c.url;
        }
        EXPECT_EQ(allowed, c.allowed) << c.url;
    }
    const QString path = writeFile("abc");
    // The same rule seen through the whole routine. The full text is compared, so neither the host
    // nor the query can be part of it.
    EXPECT_EQ(
        failure(FileUtils::uploadToUrl(QStringLiteral("http://storage.example.com/o?sig=secret"),
                                       PickedFile(path), QStringLiteral("a/b"))),
        QStringLiteral(
            "Failed to upload file to URL: Exception: Refusing to upload over an unencrypted connection"));
}

TEST_F(UploadTest, AStalledUploadTimesOutAndABrokenOneFails) {
    // Applies to both routines, so each of the two hanging requests below ends after 300 ms
    // instead of the usual minute.
    FileUtils::setStallTimeout(300ms);
    const QString path = writeFile(QByteArray(1000, 's'));
    service.script(QStringLiteral("PUT"), kPattern, {Step::hang(), Step::hang()});
    try {
        await(FileUtils::uploadStreamed(url(QStringLiteral("s")), PickedFile(path), QStringLiteral("a/b"),
                                        &client, 1000));
        ADD_FAILURE() << "a stalled upload succeeded";
    } catch (const NetworkException& error) {
        // timedOut() is how a caller tells a stall from other network failures without reading the
        // text.
        EXPECT_TRUE(error.timedOut());
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Upload stalled")))
            << error.message().toStdString();
    }
    const QString whole =
        failure(FileUtils::uploadToUrl(url(QStringLiteral("s")), PickedFile(path), QStringLiteral("a/b")));
    EXPECT_TRUE(
        whole.startsWith(QStringLiteral("Failed to upload file to URL: NetworkException: Upload stalled")))
        << whole.toStdString();
    // Lets go of the requests the two hang steps still hold before the same route is scripted to
    // drop connections.
    service.releaseAll();

    // The network layer sends an idempotent PUT again once after a dropped connection.
    service.scriptAlways(QStringLiteral("PUT"), kPattern, Step::drop());
    // A single drop step would be spent on the first try and the repeated PUT would succeed, so
    // the drop has to hold for each request from here on.
    EXPECT_THROW(await(FileUtils::uploadStreamed(url(QStringLiteral("d")), PickedFile(path),
                                                 QStringLiteral("a/b"), &client, 1000)),
                 NetworkException);
    const QString dropped =
        failure(FileUtils::uploadToUrl(url(QStringLiteral("d")), PickedFile(path), QStringLiteral("a/b")));
    EXPECT_TRUE(dropped.startsWith(
        QStringLiteral("Failed to upload file to URL: NetworkException: Upload connection failed")))
        << dropped.toStdString();
}

TEST_F(UploadTest, NoFailureTextCarriesTheAddressSignature) {
    // A connection refused at an address with a signature in its query: the network layer's error
    // text names the address; the failure keeps the address without its query.
    const QString path = writeFile(QByteArray(10, 'q'));
    // The loopback host lets plain http pass the address check, so the failure comes from the
    // network layer and not from the refusal tested above.
    const QString signedUrl =
        QStringLiteral("http://127.0.0.1:1/storage/k?X-Signature=secret123&X-Expires=60");
    const QString whole = failure(FileUtils::uploadToUrl(signedUrl, PickedFile(path), QStringLiteral("a/b")));
    // An empty text would pass the next check without proving anything.
    EXPECT_FALSE(whole.isEmpty());
    EXPECT_FALSE(whole.contains(QStringLiteral("secret123"))) << whole.toStdString();
    try {
        await(FileUtils::uploadStreamed(signedUrl, PickedFile(path), QStringLiteral("a/b"), &client, 10));
        ADD_FAILURE() << "an upload to a closed port succeeded";
    } catch (const std::exception& error) {
        EXPECT_FALSE(QString::fromUtf8(error.what()).contains(QStringLiteral("secret123")));
    }

    // A cut starts at the "?" or "#" of an address and ends at the next space, so the words after
    // the address stay. A question mark outside an address is left alone, and each address in a
    // text is handled.
    const struct {
        QString text;
        QString cut;
    } cases[] = {
        {QStringLiteral(
             "Error transferring https://s3.example/o/k?X-Amz-Signature=abc - server replied: Forbidden"),
         QStringLiteral("Error transferring https://s3.example/o/k - server replied: Forbidden")},
        {QStringLiteral("no address here?yes"), QStringLiteral("no address here?yes")},
        {QStringLiteral("two http://a/x?s=1 and http://b/y#frag"),
         QStringLiteral("two http://a/x and http://b/y")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileUtils::withoutQueries(c.text), c.cut);
    }
}

}  // namespace
}  // namespace zt
