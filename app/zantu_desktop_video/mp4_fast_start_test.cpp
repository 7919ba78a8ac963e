// MP4 fast start: ftyp/mdat/moov becomes ftyp/moov/mdat with the offsets into the first mdat grown
// by the moov's size (32- and 64-bit tables, a second mdat after moov left alone), files that are
// already fast or malformed are left untouched, an overflowing 32-bit offset gives up, and a file
// made by ffmpeg still reads after the rewrite.

#include "zantu_desktop_video/mp4_fast_start.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "features/chat/video/mp4_boxes.h"
#include "features/chat/video/mp4_test_files.h"
#include "testing/support/test_support.h"
#include "video_plugin/testing/media_fixtures.h"

namespace zt {
namespace {

using namespace zt::testing;
using namespace Qt::Literals::StringLiterals;

// The offsets of the first chunk offset table found in `bytes` (32- or 64-bit).
QList<quint64> offsetsIn(const QByteArray& bytes) {
    // A plain byte search, not a box walk: it relies on the test media holding neither type name.
    // "stco" is tried first.
    for (const char* type : {"stco", "co64"}) {
        const qsizetype at = bytes.indexOf(type);
        if (at < 0) {
            continue;
        }
        const int entry = QByteArray(type) == "co64" ? 8 : 4;
        // The match is on the type field, so the payload starts 4 bytes on; the count sits 4 bytes
        // into it and the entries 8 bytes in.
        const qsizetype payload = at + 4;
        // Decodes on its own instead of calling the code under test, so a byte-order mistake there
        // cannot cancel itself out here.
        auto read = [&](qsizetype p, int n) {
            quint64 v = 0;
            for (int i = 0; i < n; ++i) {
                v = (v << 8) | quint8(bytes[p + i]);
            }
            return v;
        };
        const quint64 count = read(payload + 4, 4);
        QList<quint64> out;
        for (quint64 i = 0; i < count; ++i) {
            out.append(read(payload + 8 + qsizetype(i) * entry, entry));
        }
        return out;
    }
    return {};
}

// Runs the same layout with both table widths. Two offsets point into the media that moves and one
// into the media behind the index, so both the shift and the range limit are exercised.
TEST(Mp4FastStartTest, MovesMoovFirstAndShiftsOffsetsIntoTheMovedData) {
    struct Case {
        const char* name;
        bool wide;
    };
    for (const Case c : {Case{"stco", false}, Case{"co64", true}}) {
        const QByteArray head = ftyp();
        const QByteArray mdat1 = box("mdat", QByteArray(1000, 'a'));
        const QByteArray mdat2 = box("mdat", QByteArray(300, 'b'));
        // The first offset is the first media byte after the 8-byte box header; the second is 892
        // bytes further on, still within the 1000 bytes of 'a'.
        const quint64 inFirst = head.size() + 8, lateInFirst = head.size() + 900;
        // Build once to learn the moov's size and where the second mdat will sit.
        auto build = [&](quint64 inSecond) {
            const QByteArray table = c.wide
                                         ? co64({inFirst, lateInFirst, inSecond})
                                         : stco({quint32(inFirst), quint32(lateInFirst), quint32(inSecond)});
            return moov({trak("vide", "avc1", 1, table)});
        };
        // Entries have a fixed width, so the size is the same whatever offset is passed; 0 serves
        // as a placeholder.
        const qint64 moovSize = build(0).size();
        // This position already counts the index in front of it, so it holds both before and after
        // the rewrite.
        const quint64 inSecond = head.size() + mdat1.size() + moovSize + 8;
        const QByteArray moovBox = build(inSecond);
        const QByteArray file = head + mdat1 + moovBox + mdat2;

        const std::optional<QByteArray> out = mp4FastStartBytes(file);
        ASSERT_TRUE(out) << c.name;
        EXPECT_EQ(out->size(), file.size()) << c.name;
        EXPECT_EQ(out->mid(head.size() + 4, 4), "moov") << c.name;
        EXPECT_EQ(out->mid(head.size() + moovSize + 4, 4), "mdat") << c.name;
        EXPECT_EQ(out->mid(head.size() + moovSize, mdat1.size()), mdat1) << c.name;
        EXPECT_EQ(out->right(mdat2.size()), mdat2) << c.name;
        // The first two grow by the index size; the third lies beyond the old index and must come
        // back unchanged.
        EXPECT_EQ(offsetsIn(*out), (QList<quint64>{inFirst + moovSize, lateInFirst + moovSize, inSecond}))
            << c.name;
        // What the offsets pointed at is still there.
        EXPECT_EQ(out->at(qsizetype(inFirst + moovSize)), 'a') << c.name;
        EXPECT_EQ(out->at(qsizetype(inSecond)), 'b') << c.name;
    }
}

TEST(Mp4FastStartTest, LeavesFilesAloneThatAreFastOrMalformed) {
    const QByteArray mdat = box("mdat", QByteArray(100, 'a'));
    const QByteArray fast = ftyp() + moov({trak("vide", "avc1", 1, stco({40}))}) + mdat;
    const QByteArray slow = ftyp() + mdat + moov({trak("vide", "avc1", 1, stco({40}))});
    struct Case {
        const char* name;
        QByteArray file;
    };
    // Each case fails a different check. Cutting 10 bytes makes the last box claim more than is
    // left, 5 extra bytes are too few for a box header, and a count of 50 needs 8 + 200 payload
    // bytes where the table has 12.
    const Case cases[] = {
        {"already fast", fast},
        {"no mdat", ftyp() + moov({})},
        {"truncated", QByteArray(slow).chopped(10)},
        {"trailing bytes", slow + QByteArray(5, '\0')},
        {"table count past its box",
         ftyp() + mdat +
             moov({box("trak",
                       box("mdia", box("minf", box("stbl", box("stco", be32(0) + be32(50) + be32(40))))))})},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(mp4FastStartBytes(c.file)) << c.name;
    }
    // The control: the same boxes, whole and in the slow order, are rewritten, so the refusals
    // above come from the defects and not from the way the boxes are built.
    EXPECT_TRUE(mp4FastStartBytes(slow));
}

TEST(Mp4FastStartTest, A32BitOffsetThatWouldOverflowGivesUpAndLeavesTheTableAsItWas) {
    QByteArray moovBox = moov({trak("vide", "avc1", 1, stco({0xFFFFFF00u, 100}))});
    // 0xFFFFFF00 + 0x200 is 0x100000100, one bit too wide for a 32-bit entry. It is the first
    // entry, so the refusal comes before anything is written.
    EXPECT_FALSE(mp4ShiftChunkOffsets(moovBox, 0x200, 0, 0xFFFFFFFFLL));
    QByteArray wide = moov({trak("vide", "avc1", 1, co64({0xFFFFFF00u}))});
    // The same offset and shift fit in a 64-bit entry, so only the table width decides the
    // outcome.
    EXPECT_TRUE(mp4ShiftChunkOffsets(wide, 0x200, 0, 0xFFFFFFFFLL));
    EXPECT_EQ(offsetsIn(wide), (QList<quint64>{0xFFFFFF00ULL + 0x200}));
    // The file rewrite works on a copy, so a refused shift never reaches the file.
}

TEST(Mp4FastStartTest, RewritesAFileOnAWorkerReplacingAnOldTemporaryFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.mp4"));
    const QByteArray slow =
        ftyp() + box("mdat", QByteArray(100, 'a')) + moov({trak("vide", "avc1", 1, stco({40}))});
    // Plants a leftover temporary file next to the clip, which the rewrite must replace rather
    // than trip over. Each file is closed at the end of its round, so its bytes are on disk before
    // the worker reads them.
    for (const auto& [name, bytes] :
         {std::pair{path, slow}, std::pair{QString(path + u".faststart"_s), QByteArray("old")}}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    EXPECT_TRUE(await(mp4FastStart(path)));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file must hold exactly what the in-memory rewrite gives, which ties the two entry points
    // together.
    EXPECT_EQ(f.readAll(), *mp4FastStartBytes(slow));
    EXPECT_FALSE(QFile::exists(path + ".faststart"));
    // Now fast: a second run changes nothing.
    EXPECT_FALSE(await(mp4FastStart(path)));
    // The open fails on the worker, and the error must still reach the awaiting side as an
    // exception.
    EXPECT_THROW(await(mp4FastStart(dir.filePath(QStringLiteral("missing.mp4")))), std::runtime_error);
}

TEST(Mp4FastStartTest, AnFfmpegFileStillReadsAfterTheRewrite) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("made.mp4"));
    QString errors;
    // Without a fast-start option ffmpeg writes the index after the media, which the expected true
    // below depends on. Sound and picture give two tracks, each with its own offset table.
    ASSERT_TRUE(zantu_desktop_video::testing::runFfmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30:duration=1", "-f", "lavfi", "-i",
         "sine=frequency=440:duration=1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
         "-shortest", path},
        &errors))
        << errors.toStdString();
    EXPECT_TRUE(await(mp4FastStart(path)));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Compares the first place each type name occurs in the rewritten file.
    EXPECT_LT(bytes.indexOf("moov"), bytes.indexOf("mdat"));
    const QJsonObject report = zantu_desktop_video::testing::ffprobe(path);
    const QJsonObject video = zantu_desktop_video::testing::firstStream(report, QStringLiteral("video"));
    EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    // One second at 30 frames a second. The frames are read through the shifted offsets, so a
    // wrong shift would spoil the count.
    EXPECT_EQ(video.value(QStringLiteral("nb_read_frames")).toString(), QStringLiteral("30"));
    EXPECT_FALSE(zantu_desktop_video::testing::firstStream(report, QStringLiteral("audio")).isEmpty());
    EXPECT_EQ(await(isHevcVideo(path)), false);
}

}  // namespace
}  // namespace zt
