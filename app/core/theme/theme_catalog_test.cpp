/*
 * Checks how the theme catalogue loads, orders, finds and filters themes, and what it does with
 * broken files. Helpers fill an in-memory source that maps paths to texts with a good set of
 * files, which the tests then alter before loading. Passing one source twice makes a failure reach
 * the test, while two different ones bring the fallback into play. The shipped files and the
 * process-wide content front are covered as well, and the test that installs content there removes
 * it again.
 */
#include "core/theme/theme_catalog.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include "core/content/content_assets.h"
#include "core/content/remote_content.h"
#include "core/content/testing/memory_content_store.h"
#include "core/errors/format_exception.h"
#include "core/onboarding/new_items.h"
#include "core/theme/theme_test_support.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using testing::MapAssetSource;
using testing::text;
using testing::themeJson;

QString path(const QString& id) {
    return QStringLiteral("assets/themes/") + id + QStringLiteral(".json");
}

// Replaces the index alone. The theme files are separate entries, so a test can list an id without
// a file or keep a file that is not listed.
void putIndex(MapAssetSource& source, const QStringList& ids) {
    source.texts.insert(ThemeCatalog::kIndexPath,
                        text(QJsonObject{{"themes", QJsonArray::fromStringList(ids)}}));
}

// An id ending in "dark" makes a dark theme, any other a light one.
void putTheme(MapAssetSource& source, const QString& id, double price = 0, const QString& name = {}) {
    QJsonObject json =
        themeJson(id, id.endsWith(u"dark") ? QStringLiteral("dark") : QStringLiteral("light"), price);
    // Without a name the one from themeJson stays, "zantux" for the id "zantux"; the fallback test
    // tells the two light themes apart by it.
    if (!name.isEmpty()) {
        json["name"] = name;
    }
    source.texts.insert(path(id), text(json));
}

// A build with "zantux", "zantux_dark" and one paid theme.
MapAssetSource buildAssets() {
    MapAssetSource assets;
    putIndex(assets, {"zantux", "zantux_dark", "ember"});
    putTheme(assets, "zantux");
    putTheme(assets, "zantux_dark");
    putTheme(assets, "ember", 150);
    return assets;
}

QStringList ids(const QList<ThemeSpec>& specs) {
    QStringList out;
    for (const ThemeSpec& spec : specs) {
        out.append(spec.id);
    }
    return out;
}

using MemoryStore = testing::MemoryContentStore;

TEST(ThemeCatalogTest, TheShippedThemesLoadWithBothBuiltIns) {
    // The same source twice, so that a fault in the shipped files throws instead of being covered
    // by a second attempt.
    const ThemeCatalog catalog =
        zt::testing::await(ThemeCatalog::load(ContentAssets::builtIn(), ContentAssets::builtIn()));
    EXPECT_EQ(catalog.light().id, u"zantux");
    EXPECT_FALSE(catalog.light().isDark());
    EXPECT_EQ(catalog.dark().id, u"zantux_dark");
    EXPECT_TRUE(catalog.dark().isDark());
    EXPECT_GE(catalog.all().size(), 2);
    // Beyond the two built-in ids no theme is named, so shipped themes can come and go as long as
    // one paid theme remains.
    EXPECT_FALSE(catalog.paid().isEmpty());
    for (const ThemeSpec& spec : catalog.all()) {
        EXPECT_GE(spec.brand.size(), 2) << spec.id.toStdString();
    }
}

TEST(ThemeCatalogTest, KeepsIndexOrderDuplicatesAndTheLaterOfTwoEqualIds) {
    MapAssetSource assets = buildAssets();
    putIndex(assets, {"zantux", "ember", "zantux_dark", "ember", "ember_copy"});
    // A second file carrying the id "ember": byId finds the later one.
    QJsonObject copy = themeJson("ember", "light", 300);
    copy["name"] = "Ember again";
    assets.texts.insert(path("ember_copy"), text(copy));

    const ThemeCatalog catalog = zt::testing::await(ThemeCatalog::load(assets, assets));
    // The last "ember" is the file listed as "ember_copy", which goes by the id inside it. The id
    // is stored for positions 1, 3 and 4 in turn, so byId answers with position 4.
    EXPECT_EQ(ids(catalog.all()), (QStringList{"zantux", "ember", "zantux_dark", "ember", "ember"}));
    // Their prices are 150, 150 and 300: the filter looks at each entry and does not merge equal
    // ids.
    EXPECT_EQ(ids(catalog.paid()), (QStringList{"ember", "ember", "ember"}));
    EXPECT_EQ(ids(catalog.free()), (QStringList{"zantux", "zantux_dark"}));
    ASSERT_NE(catalog.byId("ember"), nullptr);
    EXPECT_EQ(catalog.byId("ember")->name, u"Ember again");
    EXPECT_EQ(catalog.byId("missing"), nullptr);
}

TEST(ThemeCatalogTest, NewThemesComeFirstInOrderedOnly) {
    MapAssetSource assets = buildAssets();
    // Only the list under "theme" moves themes. "zantux_dark" stands under another kind and keeps
    // its place from the index.
    assets.texts.insert(NewItems::kPath, text(QJsonObject{{"theme", QJsonArray{"ember"}},
                                                          {"_comment", QJsonArray{"zantux"}},
                                                          {"border", QJsonArray{"zantux_dark"}}}));
    const ThemeCatalog catalog = zt::testing::await(ThemeCatalog::load(assets, assets));
    EXPECT_EQ(ids(catalog.all()), (QStringList{"zantux", "zantux_dark", "ember"}));
    EXPECT_EQ(ids(catalog.ordered()), (QStringList{"ember", "zantux", "zantux_dark"}));
}

TEST(ThemeCatalogTest, TheBuildsOwnFailuresReachTheCaller) {
    struct Case {
        const char* name;
        std::function<void(MapAssetSource&)> breakIt;
    };
    // The cases stop at different steps: reading a file, parsing its colours, the object check,
    // the string check, the check for both built-ins and the JSON parser. Each starts from a good
    // set, so a replacement that found nothing to replace would load and fail its case.
    const Case cases[] = {
        {"missing theme file", [](MapAssetSource& a) { a.texts.remove(path("ember")); }},
        {"bad colour", [](MapAssetSource& a) { a.texts[path("ember")].replace("#C62828", "#C62"); }},
        {"index not an object", [](MapAssetSource& a) { a.texts[ThemeCatalog::kIndexPath] = "[1]"; }},
        {"index of numbers",
         [](MapAssetSource& a) {
             putIndex(a, {});
             a.texts[ThemeCatalog::kIndexPath] = R"({"themes":[1]})";
         }},
        {"no dark theme",
         [](MapAssetSource& a) {
             // The dark theme's file is still there; only its index entry is gone, and that alone
             // decides what is loaded.
             putIndex(a, {"zantux", "ember"});
         }},
        {"broken JSON", [](MapAssetSource& a) { a.texts[path("zantux")] = "{"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapAssetSource assets = buildAssets();
        c.breakIt(assets);
        // The cases throw different types, so the base class is expected here. The block below
        // checks one exact type and message.
        EXPECT_THROW(zt::testing::await(ThemeCatalog::load(assets, assets)), Exception);
    }
    MapAssetSource noDark = buildAssets();
    putIndex(noDark, {"zantux"});
    // Written out because the message is checked as well; a load that does not throw has to be
    // reported by hand.
    try {
        zt::testing::await(ThemeCatalog::load(noDark, noDark));
        ADD_FAILURE() << "loaded without zantux_dark";
    } catch (const StateException& failure) {
        EXPECT_EQ(failure.message(), u"Theme catalog is missing zantux or zantux_dark");
    }
}

TEST(ThemeCatalogTest, BrokenPublishedThemesFallBackWholeToTheBuildsOwn) {
    MapAssetSource build = buildAssets();
    for (const char* breakage : {"no dark", "bad file", "missing file"}) {
        SCOPED_TRACE(breakage);
        MapAssetSource published;
        // "fresh" exists only in the published set and "ember" only in the build, so the ids show
        // which source the catalogue came from.
        putIndex(published, {"zantux", "zantux_dark", "fresh"});
        putTheme(published, "zantux", 0, "Published light");
        putTheme(published, "zantux_dark");
        putTheme(published, "fresh", 50);
        if (QLatin1String(breakage) == QLatin1String("no dark")) {
            // Every file listed here can be read and parsed; the set fails only at the check for
            // both built-in themes.
            putIndex(published, {"zantux", "fresh"});
        } else if (QLatin1String(breakage) == QLatin1String("bad file")) {
            // Valid JSON that is refused when the spec is built from it, not by the parser.
            published.texts[path("fresh")] = R"({"id":"fresh","colors":{}})";
        } else {
            published.texts.remove(path("fresh"));
        }
        const ThemeCatalog catalog = zt::testing::await(ThemeCatalog::load(published, build));
        EXPECT_EQ(ids(catalog.all()), (QStringList{"zantux", "zantux_dark", "ember"}));
        EXPECT_EQ(catalog.light().name, u"zantux");  // nothing of the published light theme
    }
    // The same ids without a breakage load as published, which shows that the breakages caused the
    // fallbacks above.
    MapAssetSource good;
    putIndex(good, {"zantux", "zantux_dark", "fresh"});
    putTheme(good, "zantux");
    putTheme(good, "zantux_dark");
    putTheme(good, "fresh", 50);
    EXPECT_EQ(ids(zt::testing::await(ThemeCatalog::load(good, build)).all()),
              (QStringList{"zantux", "zantux_dark", "fresh"}));
}

TEST(ThemeCatalogTest, PublishedContentServesOnlyThePathsItLists) {
    MapAssetSource build = buildAssets();
    // The manifest lists the index and a new theme, not the built-in themes.
    auto store = std::make_shared<MemoryStore>();
    // The manifest gives each path a key, here 64 equal letters, and the store holds the text
    // under that key.
    ContentManifest manifest;
    manifest.files.insert(ThemeCatalog::kIndexPath, ContentFile{QString(64, u'a'), 10, false});
    manifest.files.insert(path("fresh"), ContentFile{QString(64, u'b'), 10, false});
    store->files.insert(QString(64, u'a'),
                        text(QJsonObject{{"themes", QJsonArray{"zantux", "zantux_dark", "fresh"}}}).toUtf8());
    store->files.insert(QString(64, u'b'), text(themeJson("fresh", "dark", 75)).toUtf8());
    auto content = std::make_shared<RemoteContent>(manifest, store);
    ContentBundle bundle(content, build, false);

    const ThemeCatalog catalog = zt::testing::await(ThemeCatalog::load(bundle, build));
    // One catalogue mixes both sources: the bundle takes single files from the build. Had the
    // whole set fallen back, "ember" would stand in place of "fresh".
    EXPECT_EQ(ids(catalog.all()), (QStringList{"zantux", "zantux_dark", "fresh"}));
    EXPECT_EQ(catalog.byId("fresh")->price, 75);
    EXPECT_TRUE(build.reads.contains(path("zantux")));  // not listed: the build's own file
    // A whole fallback would have read the build's index, so this shows that the first attempt
    // succeeded.
    EXPECT_FALSE(build.reads.contains(ThemeCatalog::kIndexPath));

    // A listed file that was never stored comes from the build as well.
    store->files.remove(QString(64, u'b'));
    // The price tells the sources apart, 10 from the build and 75 from the store. The build's
    // index does not list "fresh", so it can only be found if that one file is replaced and not
    // the whole set.
    putTheme(build, "fresh", 10);
    EXPECT_EQ(zt::testing::await(ThemeCatalog::load(bundle, build)).byId("fresh")->price, 10);
}

TEST(ThemeCatalogTest, TheContentFrontIsTheBuildWithNothingInstalled) {
    // The installed content is shared by the whole process, so the test clears it first and does
    // not depend on what ran before.
    ContentAssets::use(nullptr);
    EXPECT_FALSE(ContentAssets::has(ThemeCatalog::kIndexPath));
    EXPECT_EQ(&ContentAssets::startup(), &ContentAssets::builtIn());

    ContentManifest manifest;
    manifest.files.insert(ThemeCatalog::kIndexPath, ContentFile{QString(64, u'c'), 1, false});
    ContentAssets::use(std::make_shared<RemoteContent>(manifest, std::make_shared<MemoryStore>()));
    EXPECT_TRUE(ContentAssets::has(ThemeCatalog::kIndexPath));
    // Two different sources, so the load below takes the path with a published attempt.
    EXPECT_NE(&ContentAssets::startup(), &ContentAssets::builtIn());
    // Listed but not stored: the packaged index is read.
    const ThemeCatalog catalog = zt::testing::await(ThemeCatalog::load());
    EXPECT_EQ(catalog.light().id, u"zantux");
    // Content left installed would change what startup() gives to later tests.
    ContentAssets::use(nullptr);
}

}  // namespace
}  // namespace zt
