/*
 * Exercises the clipboard service against a fake native side joined to it by an in-process
 * messenger link. Each test either installs a handler on the platform end or leaves it unserved,
 * then awaits the service on the application end. Tests that reach the text fallback use the real
 * toolkit clipboard, so they set or clear it first.
 */
#include "core/services/pasteboard_service.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSet>

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using zt::testing::await;

class PasteboardServiceTest : public ::testing::Test {
protected:
    // Until this is called no handler is installed, which is how the tests get a channel that
    // nobody serves. A later call sets a new handler within the same test.
    void serve(std::function<void(const engine::MethodCall&, engine::MethodResult)> handler) {
        native.setMethodCallHandler(std::move(handler));
    }
    // Replies to every method with the same value, so it suits both "probe" and "read".
    void answer(const EncodableValue& value) {
        serve([value](const engine::MethodCall&, engine::MethodResult result) { result.success(value); });
    }

    // Declared first because the channel and the service hold pointers into it; members are
    // destroyed in reverse order, so it also goes last.
    engine::MessengerLink link;
    engine::MethodChannel native{&link.platform(), QString::fromLatin1(kPasteboardChannel)};
    PasteboardService service{&link.app()};
};

TEST_F(PasteboardServiceTest, WithoutANativeSideTheTextClipboardAnswers) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("hello"));
    const PasteboardContents withText = await(service.probe());
    // Some platform plugins drop the text just set, and the expectations below would then say
    // nothing about the service.
    if (clipboard->text().isEmpty()) {
        GTEST_SKIP() << "this platform plugin keeps no clipboard";
    }
    EXPECT_EQ(withText, (PasteboardContents{true, false, false}));
    clipboard->clear();
    // The first check takes the fallback through an unserved channel, the second through a null
    // messenger.
    EXPECT_EQ(await(service.probe()), (PasteboardContents{}));
    EXPECT_EQ(await(PasteboardService(nullptr).probe()), (PasteboardContents{}));
}

TEST_F(PasteboardServiceTest, ErrorsAndEmptyAnswersFallBackToText) {
    // With the clipboard empty, the fallback yields all false, whatever an earlier test left
    // there.
    QGuiApplication::clipboard()->clear();
    serve(
        [](const engine::MethodCall&, engine::MethodResult result) { result.error(QStringLiteral("boom")); });
    EXPECT_EQ(await(service.probe()), (PasteboardContents{}));
    // A null value is a successful answer without a map, a different path to the fallback than the
    // error above.
    answer(EncodableValue());
    EXPECT_EQ(await(service.probe()), (PasteboardContents{}));
}

TEST_F(PasteboardServiceTest, OnlyTheBooleanTrueCountsInANativeAnswer) {
    // The text "true" and the number 1 are rejected, so only the image flag survives.
    answer(EncodableMap{{"hasText", "true"}, {"hasImage", true}, {"hasFile", 1}});
    EXPECT_EQ(await(service.probe()), (PasteboardContents{false, true, false}));
    // The absent "hasImage" must read as false.
    answer(EncodableMap{{"hasText", true}, {"hasFile", true}});
    EXPECT_EQ(await(service.probe()), (PasteboardContents{true, false, true}));
}

TEST_F(PasteboardServiceTest, ReadFilesSkipsNonMapsAndKeepsOrder) {
    // The fractional size 12.9 is expected back as 12, and the second file's 2^33 shows that sizes
    // do not get cut to 32 bits.
    const EncodableValue photo =
        EncodableMap{{"path", "/tmp/a.png"}, {"name", "a.png"}, {"mimeType", "image/png"}, {"size", 12.9}};
    const EncodableValue doc = EncodableMap{{"path", "/tmp/b.pdf"},
                                            {"name", "b.pdf"},
                                            {"mimeType", "application/pdf"},
                                            {"size", std::int64_t(1) << 33}};
    // The 5 sits between the maps, so skipping it must not disturb the order of its neighbours.
    answer(EncodableList{photo, 5, doc});
    const std::vector<PastedFile> files = await(service.readFiles());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], (PastedFile{"/tmp/a.png", "a.png", "image/png", 12}));
    EXPECT_TRUE(files[0].isImage());
    EXPECT_EQ(files[1].size, std::int64_t(1) << 33);
    EXPECT_FALSE(files[1].isImage());

    answer(EncodableValue());
    EXPECT_TRUE(await(service.readFiles()).empty());
}

TEST_F(PasteboardServiceTest, ReadFilesPassesFailuresOn) {
    EXPECT_THROW(await(service.readFiles()), PasteboardError);  // nobody serves the channel
    serve([](const engine::MethodCall&, engine::MethodResult result) {
        result.error(QStringLiteral("denied"));
    });
    EXPECT_THROW(await(service.readFiles()), PasteboardError);
    // Malformed maps surface as std::invalid_argument, which is unrelated to PasteboardError, so
    // the two expectations cannot stand in for each other. Here the name is a number; in the next
    // answer the size is missing.
    answer(EncodableList{EncodableMap{{"path", "/p"}, {"name", 3}, {"mimeType", "x/y"}, {"size", 1}}});
    EXPECT_THROW(await(service.readFiles()), std::invalid_argument);
    answer(EncodableList{EncodableMap{{"path", "/p"}, {"name", "n"}, {"mimeType", "x/y"}}});
    EXPECT_THROW(await(service.readFiles()), std::invalid_argument);
}

TEST(PasteboardContentsTest, TextFormEqualityAndHash) {
    EXPECT_EQ((PasteboardContents{true, false, true}).toString(),
              QStringLiteral("PasteboardContents(text: true, image: false, file: true)"));
    // Two of the three elements are equal and must collapse into one, which takes equality and
    // hash together.
    QSet<PasteboardContents> set{{true, false, false}, {true, false, false}, {false, true, false}};
    EXPECT_EQ(set.size(), 2);
}

}  // namespace
}  // namespace zt
