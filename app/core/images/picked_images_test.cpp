// Picked pictures: the picker's result as a PickedFile (path wins, bytes typed by name and content,
// neither gives none), the centre-square crop, and the byte sniffing of picture types and animation
// (GIF of one and two frames, a truncated descriptor, a 20-byte WebP, the VP8X flag, acTL after IDAT,
// JPEG bytes named .png).

#include "core/images/picked_images.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include "core/utils/animated_picture.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

QByteArray encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The high quality keeps JPEG colours close enough to the originals for the colour checks
    // below; for PNG the number affects only compression, not the pixels.
    image.save(&buffer, format, 95);
    return bytes;
}

// The left half is red and the right half blue, so a pixel's colour tells where a crop was taken.
// An odd width gives the extra column to blue: at 201, columns 0 to 99 are red. The alpha format
// is not premultiplied, so a half-transparent red still reads back as 255.
QImage halves(int width, int height, bool alpha) {
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? QColor(0, 0, 255, 128) : QColor(Qt::blue));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width / 2; ++x) {
            image.setPixelColor(x, y, alpha ? QColor(255, 0, 0, 128) : QColor(Qt::red));
        }
    }
    return image;
}

// The lengths are passed explicitly because the data holds zero bytes, at which a plain C string
// would end. With `truncateLast`, the last frame keeps only the first 5 of its 15 descriptor bytes
// and the closing semicolon is left out, so the data stops in the middle of a frame.
QByteArray gif(int frames, bool truncateLast = false) {
    QByteArray bytes("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00", 19);
    for (int i = 0; i < frames; ++i) {
        bytes += QByteArray("!\xf9\x04\x04\x0a\x00\x00\x00", 8);
        const QByteArray descriptor(",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00", 15);
        bytes += (truncateLast && i == frames - 1) ? descriptor.left(5) : descriptor;
    }
    return truncateLast ? bytes : bytes + ';';
}

// The length is written with its highest byte first, as PNG requires: 13 bytes of data give 0, 0,
// 0, 13. Four zero bytes stand where the checksum belongs, so these chunks suit only code that
// walks them without checking it.
QByteArray pngChunk(const char* type, const QByteArray& data = {}) {
    QByteArray chunk;
    const quint32 n = static_cast<quint32>(data.size());
    chunk += char(n >> 24);
    chunk += char(n >> 16);
    chunk += char(n >> 8);
    chunk += char(n);
    return chunk + QByteArray(type, 4) + data + QByteArray(4, '\0');
}

// The flags byte lands at offset 20, after 12 + 4 + 4 bytes. A `size` of 20 therefore cuts it off
// again, while 30 keeps it and pads the rest with zeros.
QByteArray webp(const char* kind, quint8 flags, int size) {
    QByteArray bytes = QByteArray("RIFF\x00\x00\x00\x00WEBP", 12) + QByteArray(kind, 4);
    bytes += QByteArray(4, '\0');
    bytes += char(flags);
    bytes.resize(size, '\0');
    return bytes;
}

TEST(PickedFileTest, APathWinsBytesAreTypedByNameAndContentAndNeitherGivesNone) {
    // Path and bytes are both given, so this shows which one wins. Only the path and the name are
    // looked at, so no such file has to exist.
    const std::optional<PickedFile> onDisk =
        xFileFromPicked({QStringLiteral("a.png"), QStringLiteral("/tmp/a.png"), QByteArray("bytes"), 5});
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->path(), QStringLiteral("/tmp/a.png"));
    EXPECT_FALSE(onDisk->inMemory());
    EXPECT_EQ(onDisk->name(), QStringLiteral("a.png"));

    const QByteArray jpeg = encode(halves(4, 4, false), "JPEG");
    // The reported size of 1234 differs from the real byte count on purpose, so that
    // reportedLength() and length() cannot be mistaken for each other.
    const std::optional<PickedFile> inMemory =
        xFileFromPicked({QStringLiteral("photo.jpg"), std::nullopt, jpeg, 1234});
    ASSERT_TRUE(inMemory);
    EXPECT_EQ(inMemory->mimeType(), QStringLiteral("image/jpeg"));
    EXPECT_EQ(inMemory->reportedLength(), 1234);
    EXPECT_EQ(inMemory->readAsBytes(), jpeg);
    EXPECT_EQ(inMemory->length(), jpeg.size());
    EXPECT_EQ(inMemory->name(), QStringLiteral("photo.jpg"));

    EXPECT_FALSE(xFileFromPicked({QStringLiteral("x"), std::nullopt, std::nullopt, 0}));
}

TEST(SquareFromCentreTest, CutsTheCentreSquareInTheRightFormatAndKeepsTheRest) {
    const QByteArray notAPicture("hello");
    EXPECT_EQ(squareFromCentre(notAPicture), notAPicture);
    // Comparing the bytes, not just the picture, shows that a square input is returned as it is
    // and not encoded again.
    const QByteArray square = encode(halves(50, 50, false), "PNG");
    EXPECT_EQ(squareFromCentre(square), square);

    // The cut starts at x = (300 - 200) / 2 = 50 and red ends at source column 149, so columns 0
    // to 99 of the cut are red. The probes stay about ten columns from that edge and ask only for
    // more than 200, because JPEG blurs edges and shifts colours.
    const QByteArray wide = squareFromCentre(encode(halves(300, 200, false), "JPEG"));
    EXPECT_EQ(sniffPictureType(wide), QStringLiteral("image/jpeg"));
    QImage cut;
    ASSERT_TRUE(cut.loadFromData(wide));
    EXPECT_EQ(cut.size(), QSize(200, 200));
    EXPECT_GT(cut.pixelColor(90, 100).red(), 200);  // x 50 + 90 = 140: the red half
    EXPECT_GT(cut.pixelColor(110, 100).blue(), 200);

    // The odd width pins the rounding: the left edge is 101 / 2 = 50. Rounded up to 51, column 49
    // of the cut would be source column 100, which is blue. PNG is lossless, so neighbouring
    // columns can be checked for exact values.
    const QByteArray seeThrough = squareFromCentre(encode(halves(201, 100, true), "PNG"));
    EXPECT_EQ(sniffPictureType(seeThrough), QStringLiteral("image/png"));
    ASSERT_TRUE(cut.loadFromData(seeThrough));
    EXPECT_EQ(cut.size(), QSize(100, 100));
    EXPECT_EQ(cut.pixelColor(49, 50).red(), 255);  // x 50 + 49 = 99: the last red column
    EXPECT_EQ(cut.pixelColor(50, 50).blue(), 255);
}

TEST(AnimatedPictureTest, SniffsTypesByTheirBytes) {
    // Several inputs sit at the shortest length that matters: six bytes are enough for a GIF,
    // while a RIFF header of 11 bytes, one short of its full 12, and the first two bytes of a JPEG
    // give no type.
    struct Case {
        QByteArray bytes;
        std::optional<QString> type;
    } cases[] = {
        {gif(1), QStringLiteral("image/gif")},
        {QByteArray("GIF87a"), QStringLiteral("image/gif")},
        {webp("VP8 ", 0, 20), QStringLiteral("image/webp")},
        {QByteArray("RIFF\x00\x00\x00\x00WEB", 11), std::nullopt},
        {encode(halves(2, 2, false), "PNG"), QStringLiteral("image/png")},
        {encode(halves(2, 2, false), "JPEG"), QStringLiteral("image/jpeg")},
        {QByteArray("\xff\xd8", 2), std::nullopt},
        {QByteArray("plain text"), std::nullopt},
        {QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sniffPictureType(c.bytes), c.type) << c.bytes.left(8).toHex().toStdString();
    }
}

TEST(AnimatedPictureTest, TellsMovingPicturesFromStillOnes) {
    const QByteArray png = encode(halves(2, 2, false), "PNG");
    // The first eight bytes of a real PNG are its signature, which lets the chunk lists below
    // start like a genuine file.
    const QByteArray signature = png.left(8);
    // The start of a second frame is enough to count a GIF as moving, even when its descriptor is
    // cut short. The same 0x02 flag counts in a VP8X file but not in a simple one, and an acTL
    // chunk counts only when it comes before IDAT.
    struct Case {
        const char* what;
        QByteArray bytes;
        bool animated;
    } cases[] = {
        {"GIF of one frame", gif(1), false},
        {"GIF of two frames", gif(2), true},
        {"GIF whose second descriptor is cut short", gif(2, true), true},
        {"GIF header only", QByteArray("GIF89a"), false},
        {"WebP of 20 bytes", webp("VP8X", 0x02, 20), false},
        {"animated WebP", webp("VP8X", 0x02, 30), true},
        {"extended still WebP", webp("VP8X", 0x10, 30), false},
        {"simple WebP", webp("VP8 ", 0x02, 30), false},
        {"PNG", png, false},
        {"acTL before IDAT",
         signature + pngChunk("IHDR", QByteArray(13, '\0')) + pngChunk("acTL", QByteArray(8, '\0')) +
             pngChunk("IDAT"),
         true},
        {"acTL after IDAT",
         signature + pngChunk("IHDR", QByteArray(13, '\0')) + pngChunk("IDAT") + pngChunk("acTL"), false},
        {"JPEG", encode(halves(2, 2, false), "JPEG"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isAnimatedPicture(c.bytes), c.animated) << c.what;
    }
}

TEST(AnimatedPictureTest, APictureIsTypedByItsBytesNotItsName) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("named.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encode(halves(4, 4, false), "JPEG"));
    // Closing writes out what is still buffered, so the inspection below reads the whole picture
    // from disk.
    file.close();
    const InspectedPicture inspected = testing::await(inspectPicture(PickedFile(path)));
    EXPECT_EQ(inspected.mimeType, QStringLiteral("image/jpeg"));
    EXPECT_FALSE(inspected.animated);

    // Nothing recognisable and no type of its own: a still JPEG.
    const std::optional<ConfirmedPicture> unknown = testing::await(
        confirmPickedPicture(nullptr, PickedFile::fromBytes(QByteArray("??"), QStringLiteral("x"))));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->mimeType, QStringLiteral("image/jpeg"));
    // The fallback type has to be on the returned file too, not only on the result, so that both
    // give the same answer.
    EXPECT_EQ(unknown->file.mimeType(), QStringLiteral("image/jpeg"));
    EXPECT_FALSE(unknown->animated);
}

}  // namespace
}  // namespace zt
