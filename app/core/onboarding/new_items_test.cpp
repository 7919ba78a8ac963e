// The new-items list (reading, signature, new first) and the new-item marks of feature discovery:
// who owns a release's items (fresh against existing install, another account), page visits and
// the dots of leads.

#include "core/onboarding/new_items.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/content/content_assets.h"
#include "core/errors/app_exception.h"
#include "core/services/feature_discovery_service.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using zt::testing::await;

NewItems parse(const char* json) {
    return NewItems::fromJson(QJsonDocument::fromJson(QByteArray(json)).object());
}

// The new-items file as the build or published content gives it.
class OneFile final : public AssetSource {
public:
    // Since this is a coroutine, the exception reaches the caller at its `co_await`, inside the
    // try block of `NewItems::load`. An unset `text` plays the missing file.
    QCoro::Task<QString> loadString(QString path, bool) override {
        if (path != NewItems::kPath || !text) {
            throw Exception(QStringLiteral("Unable to load asset"));
        }
        co_return *text;
    }
    std::optional<QString> text;
};

TEST(NewItemsTest, ReadingRulesAndSignature) {
    // One input for each reading rule: a number among the ids, a key with an underscore, a value
    // that is not an array, and an empty array.
    const NewItems items =
        parse(R"({"theme": ["b", 3, "a"], "_note": ["x"], "border": "nope", "dice_set": []})");
    EXPECT_EQ(items.of("theme"), (QStringList{"b", "a"}));
    EXPECT_FALSE(items.kinds().contains("_note"));
    EXPECT_FALSE(items.kinds().contains("border"));
    EXPECT_EQ(items.signature(items.kinds()), QStringLiteral("theme:a,b"));
    // The repeated "theme" counts once and "dice_set" adds nothing, having no ids.
    EXPECT_EQ(items.signature({"theme", "theme", "dice_set"}), QStringLiteral("theme:a,b"));
    EXPECT_EQ(parse(R"({"theme": ["a", "b"], "border": ["z"]})").signature({"theme", "border"}),
              parse(R"({"border": ["z"], "theme": ["b", "a"]})").signature({"border", "theme"}))
        << "order plays no part";
    EXPECT_TRUE(NewItems().signature({"theme"}).isEmpty());
    // Holds as long as the build has no extra items.
    EXPECT_EQ(items.plus(), items);

    const QList<QString> themes{"x", "a", "y", "b"};
    // The new ids a and b come out in the order of `themes`, not in the file's order b, a.
    EXPECT_EQ(items.newFirst("theme", themes, [](const QString& id) { return id; }),
              (QList<QString>{"a", "b", "x", "y"}));
    // "border" was skipped while reading, so nothing is new for it and the list comes back
    // unchanged.
    EXPECT_EQ(items.newFirst("border", themes, [](const QString& id) { return id; }), themes);
}

TEST(NewItemsTest, LoadNeverFails) {
    OneFile file;
    EXPECT_TRUE(await(NewItems::load(&file)).isEmpty());
    // Valid JSON, but an array at the top: this takes the branch for non-objects, whereas the
    // unset text above takes the catch.
    file.text = QStringLiteral("[1, 2]");
    EXPECT_TRUE(await(NewItems::load(&file)).isEmpty());
    file.text = QStringLiteral(R"({"theme": ["t"]})");
    EXPECT_EQ(await(NewItems::load(&file)).of("theme"), QStringList{"t"});
    // The build ships its own list.
    EXPECT_FALSE(await(NewItems::load(&ContentAssets::builtIn())).isEmpty());
}

// Runs the discovery service on preferences in a temporary folder and on a list held in memory, so
// a test can change the account or the list between two starts.
class NewItemMarksTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(QStringLiteral("prefs.json")));
        file_.text = QStringLiteral(R"({"border": ["b1", "b2"], "name_font": ["f1"], "theme": ["t1"]})");
    }

    // Each call stands for one run of the app: a new service over the same preferences and the
    // current `file_`. It destroys the previous service, so a reference from an earlier call must
    // not be used afterwards.
    FeatureDiscoveryService& start() {
        service_ = std::make_unique<FeatureDiscoveryService>(*prefs_);
        await(service_->initialize(&file_));
        return *service_;
    }
    void signedIn(const QString& user) { prefs_->setString(QStringLiteral("cached_user_id"), user); }

    // Members are destroyed in reverse order: the service goes before the preferences and the list
    // it was given, and the folder goes last.
    QTemporaryDir dir_;
    std::unique_ptr<prefs::Preferences> prefs_;
    OneFile file_;
    std::unique_ptr<FeatureDiscoveryService> service_;
};

TEST_F(NewItemMarksTest, AFreshInstallShowsNoNewItems) {
    signedIn("u1");
    FeatureDiscoveryService& service = start();
    EXPECT_TRUE(service.visitNewItems(FeatureDiscoveryService::customizePage()).isEmpty());
    EXPECT_FALSE(service.showsLead(FeatureDiscoveryService::nameFontsLead()));
    // No owner is stored for a fresh install, although an account is signed in.
    EXPECT_FALSE(prefs_->contains(FeatureDiscoveryService::kOwnerKey));
    // Its later runs: the same list stays taken into account.
    EXPECT_TRUE(start().visitNewItems(FeatureDiscoveryService::customizePage()).isEmpty());
}

TEST_F(NewItemMarksTest, AnExistingInstallGivesTheItemsToTheSignedInAccountOnly) {
    // A setting stored before the first start is what makes this an existing install; the
    // fresh-install test differs in lacking it.
    prefs_->setString(QStringLiteral("app_locale"), QStringLiteral("de"));
    signedIn("u1");
    FeatureDiscoveryService& service = start();
    for (const QString& id : FeatureDiscoveryService::knownFeatures()) {
        EXPECT_TRUE(service.isUnseen(id)) << id.toStdString();
    }
    EXPECT_EQ(prefs_->getString(FeatureDiscoveryService::kOwnerKey), QStringLiteral("u1"));

    // The account changes under the running service, without a new start, so the owner has to be
    // compared at the time of the visit.
    signedIn("u2");
    EXPECT_TRUE(service.visitNewItems(FeatureDiscoveryService::customizePage()).isEmpty())
        << "another account";
    EXPECT_FALSE(service.showsLead(FeatureDiscoveryService::nameFontsLead()));

    signedIn("u1");
    QSignalSpy changes(&service, &FeatureDiscoveryService::changed);
    // Only the border ids come back: the list's "f1" and "t1" are not part of this page's result.
    EXPECT_EQ(service.visitNewItems(FeatureDiscoveryService::customizePage()), (QSet<QString>{"b1", "b2"}));
    EXPECT_TRUE(service.visitNewItems(FeatureDiscoveryService::customizePage()).isEmpty()) << "consumed";
    // `wait` counts only signals that arrive while it runs, so `changed` has to come through the
    // event loop after the visit has returned.
    EXPECT_TRUE(changes.wait(1000));
    EXPECT_EQ(prefs_->getStringList(FeatureDiscoveryService::pageSeenKey("customize")),
              (QStringList{"b1", "b2"}));
}

TEST_F(NewItemMarksTest, AFollowedLeadStaysDarkUntilItsPagesListChanges) {
    prefs_->setString(QStringLiteral("app_locale"), QStringLiteral("de"));
    signedIn("u1");
    FeatureDiscoveryService& service = start();
    // The lead comes from a static function, not from the service object, and is used again after
    // `start` has replaced the service.
    const NewItemsLead& lead = FeatureDiscoveryService::nameFontsLead();
    // An assert, because following a lead that was never lit would prove nothing below.
    ASSERT_TRUE(service.showsLead(lead));
    service.followLead(lead);
    EXPECT_FALSE(service.showsLead(lead)) << "followed while its page still has unseen items";

    // A release that reorders the list changes nothing; one that adds a name font brings the dot back.
    file_.text = QStringLiteral(R"({"theme": ["t1"], "name_font": ["f1"], "border": ["b2", "b1"]})");
    // The name fonts are still just "f1"; only the order of kinds and of the border ids differs.
    EXPECT_FALSE(start().showsLead(lead));
    EXPECT_EQ(prefs_->getString(FeatureDiscoveryService::kOwnerKey), QStringLiteral("u1"));
    // "name_font" grows from "f1" to "f1", "f2", which changes its signature.
    file_.text = QStringLiteral(R"({"border": ["b1", "b2"], "name_font": ["f1", "f2"], "theme": ["t1"]})");
    EXPECT_TRUE(start().showsLead(lead));
}

}  // namespace
}  // namespace zt
