// The MP4 box reader: which sample entry it finds (sound track first, empty sample descriptions,
// 64-bit and open-ended boxes, files that are no MP4), and how little it reads: a moov behind a huge
// sparse mdat costs only the blocks holding headers, and a moov spread over more than 64 blocks is
// given up on.

#include "features/chat/video/mp4_boxes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>
#include <set>

#include "features/chat/video/mp4_test_files.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace zt::testing;

// A file of `length` bytes that holds `pieces` at their offsets and zeros elsewhere, counting reads.
class SparseSource final : public ByteSource {
public:
    qint64 size = 0;
    std::map<qint64, QByteArray> pieces;
    std::set<qint64> blocksRead;
    int reads = 0;

    qint64 length() override { return size; }
    QByteArray read(qint64 start, qint64 end) override {
        ++reads;
        blocksRead.insert(start / kMp4BlockSize);
        end = std::min(end, size);
        QByteArray out(std::max<qint64>(0, end - start), '\0');
        for (const auto& [at, bytes] : pieces) {
            for (qint64 i = std::max(at, start); i < std::min(at + bytes.size(), end); ++i) {
                out[i - start] = bytes[i - at];
            }
        }
        return out;
    }
    void put(qint64 at, const QByteArray& bytes) {
        pieces[at] = bytes;
        size = std::max(size, at + bytes.size());
    }
};

std::optional<QString> entryOf(const QByteArray& file) {
    SparseSource source;
    source.put(0, file);
    return await(mp4VideoSampleEntry(source));
}

TEST(Mp4BoxesTest, ReadsOnlyTheHeaderBlocksOfAMoovBehindAHugeMdat) {
    SparseSource source;
    const qint64 mdatSize = 200LL * 1024 * 1024;
    const QByteArray head = ftyp() + be32(quint32(mdatSize)) + QByteArray("mdat", 4);
    source.put(0, head);
    const qint64 moovAt = head.size() + mdatSize - 8;
    source.put(moovAt, moov({trak("vide", "avc1")}));

    EXPECT_EQ(await(mp4VideoSampleEntry(source)), QStringLiteral("avc1"));
    // The first block and the one holding the moov; none of the media data between them.
    EXPECT_EQ(source.blocksRead, (std::set<qint64>{0, moovAt / kMp4BlockSize}));
    EXPECT_EQ(source.reads, 2);
}

TEST(Mp4BoxesTest, FindsTheFirstVideoTracksEntry) {
    struct Case {
        const char* name;
        QByteArray file;
        std::optional<QString> entry;
    };
    const QByteArray mdat = box("mdat", QByteArray(100, 'x'));
    const Case cases[] = {
        {"sound track first", ftyp() + moov({trak("soun", "mp4a"), trak("vide", "hvc1")}) + mdat,
         QStringLiteral("hvc1")},
        {"empty sample description skipped",
         ftyp() + moov({trak("vide", "hev1", 0), trak("vide", "avc1")}) + mdat, QStringLiteral("avc1")},
        {"no video track", ftyp() + moov({trak("soun", "mp4a")}) + mdat, std::nullopt},
        {"no moov", ftyp() + mdat, std::nullopt},
        {"64-bit sizes",
         ftyp() + box("mdat", QByteArray(50, 'x'), true) +
             box("moov", moov({trak("vide", "dvh1")}).mid(8), true),
         QStringLiteral("dvh1")},
        {"open-ended moov at the end", ftyp() + mdat + openBox("moov", moov({trak("vide", "dvhe")}).mid(8)),
         QStringLiteral("dvhe")},
        {"not an MP4", QByteArray("<html><body>not a video</body></html>"), std::nullopt},
        {"truncated moov", QByteArray(ftyp() + moov({trak("vide", "avc1")})).chopped(95), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(entryOf(c.file), c.entry) << c.name;
    }
}

TEST(Mp4BoxesTest, HevcTypesAreTheFourHevcEntries) {
    for (const char* type : {"hvc1", "hev1", "dvh1", "dvhe"}) {
        EXPECT_TRUE(isHevcSampleEntry(QString::fromLatin1(type))) << type;
    }
    for (const char* type : {"avc1", "avc3", "mp4v", "HVC1"}) {
        EXPECT_FALSE(isHevcSampleEntry(QString::fromLatin1(type))) << type;
    }
    EXPECT_FALSE(isHevcSampleEntry(std::nullopt));
}

TEST(Mp4BoxesTest, GivesUpOnAMoovSpreadOverMoreThan64Blocks) {
    SparseSource source;
    QByteArray inner;
    // 70 padding boxes of one block each put the track 70 blocks in.
    const QByteArray pad = box("free", QByteArray(int(kMp4BlockSize) - 8, '\0'));
    for (int i = 0; i < 70; ++i) {
        inner += pad;
    }
    source.put(0, ftyp() + box("moov", inner + trak("vide", "hvc1")));
    EXPECT_EQ(await(mp4VideoSampleEntry(source)), std::nullopt);
    EXPECT_LE(source.blocksRead.size(), size_t(kMp4MaxBlocks));
}

TEST(Mp4BoxesTest, IsHevcVideoReadsAFileAndIsFalseWhenItCannot) {
    QTemporaryDir dir;
    const QString hevc = dir.filePath(QStringLiteral("hevc.mp4"));
    QFile f(hevc);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ftyp() + moov({trak("vide", "hvc1")}) + box("mdat", QByteArray(10, 'x')));
    f.close();
    EXPECT_TRUE(await(isHevcVideo(hevc)));
    EXPECT_FALSE(await(isHevcVideo(dir.filePath(QStringLiteral("missing.mp4")))));
}

}  // namespace
}  // namespace zt
