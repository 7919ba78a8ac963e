// The manifest's reading rules: what refuses the whole document, and which entries and fonts are
// skipped alone.

#include "core/content/content_manifest.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/errors/format_exception.h"

namespace zt {
namespace {

// Has the shape the reader accepts for a hash: 64 lower-case hex digits. The table below varies
// its length, case and alphabet one at a time.
const QString kHash = QString(64, u'a');

// Each text breaks a different part of the rule: another version number, an array at the root, no
// version, the version as text, and bytes that are not JSON. They share one message, and an
// exception of another type would escape the catch and fail the test.
TEST(ContentManifestTest, OnlyAVersion1ObjectIsAManifest) {
    for (const char* text : {R"({"version": 2, "files": {}})", R"([{"version": 1}])", R"({"files": {}})",
                             R"({"version": "1"})", "not json"}) {
        try {
            ContentManifest::parse(QByteArray(text));
            ADD_FAILURE() << text;
        } catch (const FormatException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("not a version 1 manifest")) << text;
        }
    }
    // A "files" value of the wrong type does not refuse the document: it counts as no files, so
    // the result equals a default manifest.
    EXPECT_EQ(ContentManifest::parse(R"({"version": 1, "files": [1]})"), ContentManifest());
}

// Runs each row twice: alone through fileFrom, then together in one document through parse, so a
// row that is refused must also not harm its neighbours.
TEST(ContentManifestTest, EntryTable) {
    struct Case {
        QString path;
        QJsonValue entry;
        bool accepted;
    };
    const auto entry = [](const QJsonValue& sha, const QJsonValue& size) {
        return QJsonObject{{"sha256", sha}, {"size", size}};
    };
    // The size limit is inclusive: 33,554,432 passes and one byte more fails. 1e300 lies far
    // outside any 64-bit integer, and 10.5 is no whole number of bytes. The "slash" row has the
    // right length of 64, so only its last character can refuse it; the hash becomes a file name
    // in the store, where a slash would mean a folder.
    const Case cases[] = {
        {"assets/a.json", entry(kHash, 10), true},
        {"assets/big.bin", entry(kHash, 33'554'432), true},
        {"assets/too_big.bin", entry(kHash, 33'554'433), false},
        {"assets/huge.bin", entry(kHash, 1e300), false},
        {"assets/zero.bin", entry(kHash, 0), false},
        {"assets/negative.bin", entry(kHash, -5), false},
        {"assets/half.bin", entry(kHash, 10.5), false},
        {"assets/text_size.bin", entry(kHash, "10"), false},
        {"other/a.json", entry(kHash, 10), false},
        {"assets/../secret", entry(kHash, 10), false},
        {"assets/a/..", entry(kHash, 10), false},
        {"assets/upper.bin", entry(QString(64, u'A'), 10), false},
        {"assets/short.bin", entry(QString(63, u'a'), 10), false},
        {"assets/long.bin", entry(QString(65, u'a'), 10), false},
        {"assets/slash.bin", entry(QString(QString(63, u'a') + u'/'), 10), false},
        {"assets/not_object.bin", QJsonValue(3), false},
    };
    QJsonObject files;
    for (const Case& c : cases) {
        files.insert(c.path, c.entry);
        EXPECT_EQ(ContentManifest::fileFrom(c.path, c.entry).has_value(), c.accepted) << c.path.toStdString();
    }
    const ContentManifest manifest =
        ContentManifest::parse(QJsonDocument(QJsonObject{{"version", 1}, {"files", files}}).toJson());
    EXPECT_EQ(manifest.files.size(), 2) << "the bad entries are skipped, the rest stays";
    EXPECT_EQ(manifest.files.value("assets/big.bin").size, ContentManifest::kMaxFileSize);
}

TEST(ContentManifestTest, EagerOnlyWhenExactlyTrue) {
    const ContentManifest manifest = ContentManifest::parse(
        QJsonDocument(
            QJsonObject{
                {"version", 1},
                {"files",
                 QJsonObject{{"assets/a", QJsonObject{{"sha256", kHash}, {"size", 1}, {"eager", true}}},
                             {"assets/b", QJsonObject{{"sha256", kHash}, {"size", 1}, {"eager", "true"}}}}}})
            .toJson());
    EXPECT_TRUE(manifest.files.value("assets/a").eager);
    EXPECT_FALSE(manifest.files.value("assets/b").eager);
}

// "Good" loses only its non-text member 7 and keeps the order of the other two. "Partly" is
// dropped whole because one path is not among the files, the unnamed family because of its empty
// name, and "Empty" because nothing is left once the 3 is skipped.
TEST(ContentManifestTest, FontFamiliesNeedEveryPathListed) {
    const QJsonObject file{{"sha256", kHash}, {"size", 1}};
    const ContentManifest manifest = ContentManifest::parse(
        QJsonDocument(
            QJsonObject{{"version", 1},
                        {"files", QJsonObject{{"assets/fonts/a.ttf", file}, {"assets/fonts/b.ttf", file}}},
                        {"fonts",
                         QJsonObject{{"Good", QJsonArray{"assets/fonts/a.ttf", 7, "assets/fonts/b.ttf"}},
                                     {"Partly", QJsonArray{"assets/fonts/a.ttf", "assets/fonts/missing.ttf"}},
                                     {"", QJsonArray{"assets/fonts/a.ttf"}},
                                     {"Empty", QJsonArray{3}}}}})
            .toJson());
    // ASSERT rather than EXPECT, since front() on an empty list is undefined.
    ASSERT_EQ(manifest.fonts.size(), 1);
    EXPECT_EQ(manifest.fonts.front().first, QStringLiteral("Good"));
    EXPECT_EQ(manifest.fonts.front().second, (QStringList{"assets/fonts/a.ttf", "assets/fonts/b.ttf"}));
}

}  // namespace
}  // namespace zt
