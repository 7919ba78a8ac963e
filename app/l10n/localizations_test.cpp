/*
 * Checks how a language tag becomes a catalogue and how a widget finds the one that applies to it.
 * The table test feeds the same tags to isSupported and lookupAppLocalizations, so the two must
 * agree on what is supported. The tests after it cover tag canonicalisation, the choice of a
 * starting language, and LocalizationScope, which gives the widgets below it a catalogue and
 * signals a change of language. The scope tests build real widgets, so a QApplication must exist
 * when they run.
 */
#include "l10n/localizations.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWidget>
#include <stdexcept>

#include "l10n/locale_codes.h"

namespace zt {
namespace {

TEST(LookupAppLocalizations, LanguageCodeAloneChoosesTheClass) {
    const struct {
        const char16_t* tag;
        const char16_t* localeName;
    } table[] = {
        {u"pt-PT", u"pt"}, {u"pt_BR", u"pt"},        {u"zh-Hant-TW", u"zh"}, {u"zh_TW", u"zh"},
        {u"de-CH", u"de"}, {u"en-GB", u"en"},        {u"EN", u"en"},         {u"ja", u"ja"},
        {u"ko-KR", u"ko"}, {u"ru", u"ru"},           {u"es-419", u"es"},     {u"fr-CA", u"fr"},
        {u"it", u"it"},    {u"sr-Latn-RS", nullptr}, {u"iw", nullptr},       {u"he", nullptr},
        {u"pl", nullptr},  {u"", nullptr},
    };
    for (const auto& row : table) {
        const QString tag = QString::fromUtf16(row.tag);
        SCOPED_TRACE(tag.toStdString());
        // A null localeName marks a tag without a catalogue: isSupported must refuse it and the
        // lookup must throw.
        if (row.localeName == nullptr) {
            EXPECT_FALSE(AppLocalizationsDelegate::isSupported(tag));
            try {
                (void)lookupAppLocalizations(tag);
                ADD_FAILURE() << "an unsupported language must fail";
            } catch (const std::invalid_argument& e) {
                // Compares the start of the message up to the closing quote, so the wording after
                // the tag may change freely.
                EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
                    QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"") + tag +
                    u'"'))
                    << e.what();
            }
            continue;
        }
        EXPECT_TRUE(AppLocalizationsDelegate::isSupported(tag));
        EXPECT_EQ(lookupAppLocalizations(tag)->localeName(), QString::fromUtf16(row.localeName));
    }
    EXPECT_FALSE(AppLocalizationsDelegate::shouldReload());
}

TEST(LookupAppLocalizations, EveryCallMakesANewInstance) {
    auto a = lookupAppLocalizations(u"en");
    auto b = lookupAppLocalizations(u"en");
    // Both instances are still alive here, so different addresses prove different objects; a freed
    // one could have its address used again.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(lookupAppLocalizations(QLocale(QLocale::Portuguese, QLocale::Portugal))->localeName(), u"pt");
}

TEST(LocaleCodes, CanonicalLanguageAndRegion) {
    // Retired codes map to their present ones here, while the catalogue lookup above refuses both
    // "iw" and "he".
    EXPECT_EQ(l10n::canonicalLanguage(u"iw-IL"), u"he");
    EXPECT_EQ(l10n::canonicalLanguage(u"in"), u"id");
    EXPECT_EQ(l10n::canonicalLanguage(u"mo"), u"ro");
    EXPECT_EQ(l10n::canonicalRegion(u"zh-Hant-TW"), u"TW");
    EXPECT_EQ(l10n::canonicalRegion(u"pt_br"), u"BR");
    EXPECT_EQ(l10n::canonicalRegion(u"de-DD"), u"DE");
    EXPECT_EQ(l10n::canonicalRegion(u"es-419"), u"419");
    EXPECT_EQ(l10n::canonicalRegion(u"ja"), u"");
}

TEST(CatalogueLanguage, ChosenThenFirstSupportedDeviceLanguageThenEnglish) {
    // "pl-PL" has no catalogue and is passed over, so the second device language decides, without
    // its region.
    EXPECT_EQ(catalogueLanguage(std::nullopt, {u"pl-PL"_qs, u"fr-FR"_qs}), u"fr");
    EXPECT_EQ(catalogueLanguage(std::nullopt, {u"pl"_qs, u"iw"_qs}), u"en");
    EXPECT_EQ(catalogueLanguage(std::nullopt, {}), u"en");
    EXPECT_EQ(catalogueLanguage(u"de"_qs, {u"fr"_qs}), u"de");
    EXPECT_EQ(catalogueLanguage(std::nullopt, {u"zh-Hant-TW"_qs, u"en"_qs}), u"zh");
}

TEST(LocalizationScope, NearestScopeAboveAWidgetAnswers) {
    QWidget root;
    // The scope is a child of root, which deletes it, and a sibling of the child widget that is
    // answered through it.
    auto* scope = new LocalizationScope(u"en", &root);
    auto* child = new QWidget(&root);
    auto* grandChild = new QWidget(child);
    EXPECT_EQ(&AppLocalizations::of(grandChild), &scope->localizations());
    EXPECT_EQ(AppLocalizations::of(child).localeName(), u"en");

    QSignalSpy changed(scope, &LocalizationScope::changed);
    scope->setLanguage(u"en-GB");  // same language: nothing changes
    EXPECT_EQ(changed.count(), 0);
    scope->setLanguage(u"ja-JP");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(AppLocalizations::of(grandChild).localeName(), u"ja");

    QWidget orphan;
    // A widget with no scope above it gets an exception, not a default language.
    EXPECT_THROW((void)AppLocalizations::of(&orphan), std::logic_error);
}

TEST(LocalizationScope, ACatalogueHeldAcrossAWaitOutlivesItsScopeAndItsLanguage) {
    const AppLocalizations* held = nullptr;
    {
        QWidget window;
        auto* scope = new LocalizationScope(u"en", &window);
        held = &AppLocalizations::of(new QWidget(&window));  // read before a file dialog's wait
        QWidget other;
        const auto* second = new LocalizationScope(u"en-US", &other);
        EXPECT_EQ(&second->localizations(), held) << "one catalogue per language";
        scope->setLanguage(u"ja");
        EXPECT_EQ(AppLocalizations::of(&window).localeName(), u"ja");
    }  // and the window closed
    // Reads through the plain pointer after both windows and their scopes are gone, so the
    // catalogue must not belong to a scope.
    EXPECT_EQ(held->localeName(), u"en");
}

}  // namespace
}  // namespace zt
