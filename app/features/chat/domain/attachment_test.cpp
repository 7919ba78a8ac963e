/*
 * Holds the reading, writing and size rules of attachments to fixed examples. JSON literals go
 * through parse into Attachment::fromJson, and the results are compared field by field or, for
 * round trips through toJson, as whole values with the defaulted operator==. The limits tests call
 * the static AttachmentLimits functions directly. No state is shared, so the tests can run in any
 * order.
 */
#include "features/chat/domain/attachment.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "features/chat/domain/json_values.h"

namespace zt {
namespace {

// Malformed text gives an empty object here, not an error. A typo in a literal of the strict-keys
// test would therefore still throw, but for the missing "id" and not for the rule meant.
QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

TEST(Attachment, ReadsTypesAndWaveform) {
    const Attachment a = Attachment::fromJson(parse(
        R"({"id":"a1","url":"u","file_type":"IMAGE","file_name":"p.png","waveform":[12.7,-3,250,"x"],
            "duration_ms":1500.9,"generated":"yes"})"));
    EXPECT_EQ(a.type, AttachmentType::image);
    EXPECT_EQ(a.fileSize, 0);
    // Four elements become two: 12.7 and "x" are dropped, -3 is raised to 0 and 250 is lowered to
    // 100.
    EXPECT_EQ(a.waveform, QList<int>({0, 100}));  // a fraction is no level
    // A duration may carry a fraction, which is cut off, while a fractional "file_size" fails the
    // whole read in the next test.
    EXPECT_EQ(a.durationMs, 1500);
    EXPECT_FALSE(a.generated);  // only an exact true counts

    EXPECT_EQ(attachmentTypeFromWire(QStringLiteral("document")), AttachmentType::file);
    EXPECT_EQ(attachmentTypeFromWire(QStringLiteral("Gif")), AttachmentType::gif);
}

TEST(Attachment, StrictKeysFailTheRead) {
    // Each entry breaks a single rule and is otherwise complete, so the throw can be pinned to
    // that key. 1e12 is a whole number but does not fit a 32-bit int.
    const char* bad[] = {
        R"({"url":"u","file_type":"image","file_name":"f"})",
        R"({"id":1,"url":"u","file_type":"image","file_name":"f"})",
        R"({"id":"a","url":"u","file_type":"image","file_name":"f","file_size":"12"})",
        R"({"id":"a","url":"u","file_type":"image","file_name":"f","file_size":1.5})",
        R"({"id":"a","url":"u","file_type":"image","file_name":"f","width":1e12})",
        R"({"id":"a","url":"u","file_type":"image","file_name":"f","is_animated":1})",
        R"({"id":"a","url":"u","file_type":"image","file_name":"f","waveform":"loud"})",
        R"({"id":"a","url":"u","file_type":"image","file_name":"f","thumbnail_url":3})",
    };
    for (const char* json : bad) {
        EXPECT_THROW(Attachment::fromJson(parse(json)), JsonTypeError) << json;
        EXPECT_FALSE(Attachment::tryFromJson(parse(json)).has_value()) << json;
    }
    // A huge duration is pinned, not undefined behaviour.
    const Attachment huge = Attachment::fromJson(
        parse(R"({"id":"a","url":"u","file_type":"audio","file_name":"f","duration_ms":1e300})"));
    EXPECT_EQ(huge.durationMs, std::numeric_limits<qint64>::max());
}

TEST(Attachment, WritesOnlyWhatIsSetAndReadsItBack) {
    Attachment plain;
    plain.id = QStringLiteral("a");
    plain.url = QStringLiteral("u");
    plain.fileName = QStringLiteral("f.txt");
    const QJsonObject json = plain.toJson();
    // QJsonObject::keys() is sorted, so this list is alphabetical. "file_size" is present although
    // it is 0: unlike the optional values, an unknown size is still written.
    EXPECT_EQ(json.keys(), QStringList({"file_name", "file_size", "file_type", "id", "url"}));

    const Attachment gif = Attachment::gif(
        QStringLiteral("g1"), QStringLiteral("https://g/1.gif"), QStringLiteral("Wave"), std::nullopt,
        QStringLiteral("https://g/p"), QStringLiteral("https://g/t"), 200, 100, QStringLiteral("klipy:g1"));
    EXPECT_TRUE(gif.isAnimated);
    EXPECT_EQ(gif.fileSize, 0);
    EXPECT_EQ(Attachment::fromJson(gif.toJson()), gif);

    Attachment voice = plain;
    voice.type = AttachmentType::audio;
    voice.durationMs = 3200;
    voice.waveform = QList<int>{0, 50, 100};
    voice.generated = true;
    // Covers the fields the GIF leaves unset: duration, waveform and the generated flag.
    EXPECT_EQ(Attachment::fromJson(voice.toJson()), voice);

    const Attachment sticker =
        Attachment::sticker(QStringLiteral("e1"), QStringLiteral("u"), QStringLiteral("smile"), 64, 64);
    EXPECT_EQ(sticker.type, AttachmentType::sticker);
    EXPECT_FALSE(sticker.toJson().contains(QStringLiteral("is_animated")));
}

TEST(AttachmentLimits, Checks) {
    // 30000000 bytes would fit the 50 MiB listed for archives but not the general cap, and the
    // result reports the cap as the limit.
    EXPECT_EQ(AttachmentLimits::check(QStringLiteral("application/zip"), 30000000),
              AttachmentCheck(AttachmentTooLarge{AttachmentKind::archive, 26214400, 30000000}));
    EXPECT_EQ(AttachmentLimits::check(QStringLiteral("video/mp4"), 30000000),
              AttachmentCheck(AttachmentOk{}));
    // 50 * 1024 * 1024 is 52428800, so this is one byte over the video limit.
    EXPECT_EQ(AttachmentLimits::check(QStringLiteral("video/mp4"), 52428801),
              AttachmentCheck(AttachmentTooLarge{AttachmentKind::video, 52428800, 52428801}));
    EXPECT_EQ(AttachmentLimits::check(QStringLiteral("image/png"), 10485760),
              AttachmentCheck(AttachmentOk{}));
    EXPECT_EQ(AttachmentLimits::check(QStringLiteral("image/JPEG"), 10),
              AttachmentCheck(AttachmentUnsupported{}));
    EXPECT_EQ(AttachmentLimits::check(QStringLiteral("image/png"), 0), AttachmentCheck(AttachmentEmpty{}));
    EXPECT_EQ(AttachmentLimits::limitFor(QStringLiteral("text/plain; charset=utf-8")), std::nullopt);
}

TEST(AttachmentLimits, FormatsSizes) {
    // Kilobytes round up with a minimum of 1: 1500 / 1024 is about 1.46 and shows as 2. Megabytes
    // round to one decimal and lose a trailing zero: 1100000 / 1048576 is about 1.05, just under,
    // and shows as 1, while 1200000 gives 1.14 and shows as 1.1.
    const std::pair<qint64, const char*> cases[] = {
        {0, "1 KB"},         {1500, "2 KB"},    {1048575, "1024 KB"}, {1048576, "1 MB"},
        {1572864, "1.5 MB"}, {1100000, "1 MB"}, {1200000, "1.1 MB"},  {26214400, "25 MB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(AttachmentLimits::formatBytes(bytes), QString::fromUtf8(text)) << bytes;
    }
}

TEST(AttachmentLimits, MimeForExtension) {
    EXPECT_EQ(AttachmentLimits::mimeForExtension(QStringLiteral("JPG")), QStringLiteral("image/jpeg"));
    EXPECT_EQ(AttachmentLimits::mimeForExtension(QStringLiteral("m4a")), QStringLiteral("audio/mp4"));
    // The check above accepts video/mp4, so the extension lookup covers less than the limits do.
    EXPECT_EQ(AttachmentLimits::mimeForExtension(QStringLiteral("mp4")), std::nullopt);
}

}  // namespace
}  // namespace zt
