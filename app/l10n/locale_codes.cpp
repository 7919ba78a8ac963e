/*
 * Splits a locale tag into views of its parts and picks the language and region out of them,
 * replacing withdrawn codes. Both lookups trim the tag and fix the case before consulting their
 * tables, so "IW" and " iw" both give "he". Support is judged on the canonical language alone;
 * script and region don't count.
 */
#include "l10n/locale_codes.h"

#include <array>
#include <utility>

namespace zt::l10n {
namespace {

QList<QStringView> subtags(QStringView tag) {
    QList<QStringView> parts;
    qsizetype start = 0;
    // Runs one step past the end so that the last part is closed like the others. An empty tag
    // therefore gives one empty part, not an empty list. The views point into the caller's text.
    for (qsizetype i = 0; i <= tag.size(); ++i) {
        if (i == tag.size() || tag[i] == u'-' || tag[i] == u'_') {
            parts.append(tag.mid(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

bool isAsciiLetters(QStringView s) {
    for (const QChar c : s) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) {
            return false;
        }
    }
    return !s.isEmpty();
}

bool isDigits(QStringView s) {
    for (const QChar c : s) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return !s.isEmpty();
}

}  // namespace

const QStringList& supportedLanguages() {
    // Each code here needs a branch in lookupAppLocalizations; without one, a tag reported as
    // supported would throw when loaded.
    static const QStringList languages{u"de"_qs, u"en"_qs, u"es"_qs, u"fr"_qs, u"it"_qs,
                                       u"ja"_qs, u"ko"_qs, u"pt"_qs, u"ru"_qs, u"zh"_qs};
    return languages;
}

QString canonicalLanguage(QStringView tag) {
    static constexpr std::array<std::pair<QStringView, QStringView>, 5> deprecated{{
        {u"in", u"id"},
        {u"iw", u"he"},
        {u"ji", u"yi"},
        {u"jw", u"jv"},
        {u"mo", u"ro"},
    }};
    const QList<QStringView> parts = subtags(tag.trimmed());
    if (parts.isEmpty()) {
        return {};
    }
    const QString language = parts.first().toString().toLower();
    for (const auto& [old, preferred] : deprecated) {
        if (language == old) {
            return preferred.toString();
        }
    }
    return language;
}

QString canonicalRegion(QStringView tag) {
    static constexpr std::array<std::pair<QStringView, QStringView>, 6> deprecated{{
        {u"BU", u"MM"},
        {u"DD", u"DE"},
        {u"FX", u"FR"},
        {u"TP", u"TL"},
        {u"YD", u"YE"},
        {u"ZR", u"CD"},
    }};
    const QList<QStringView> parts = subtags(tag.trimmed());
    // After the language come an optional script (four letters), then the region.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QStringView part = parts[i];
        // For "zh_Hant_TW", "Hant" is skipped here and the next part, "TW", is returned.
        if (part.size() == 4 && isAsciiLetters(part)) {
            continue;
        }
        if ((part.size() == 2 && isAsciiLetters(part)) || (part.size() == 3 && isDigits(part))) {
            const QString region = part.toString().toUpper();
            for (const auto& [old, preferred] : deprecated) {
                if (region == old) {
                    return preferred.toString();
                }
            }
            return region;
        }
        // Any other part ends the search, so "de-1996-AT" has no region.
        break;
    }
    return {};
}

bool isSupportedLanguage(QStringView tag) {
    return supportedLanguages().contains(canonicalLanguage(tag));
}

}  // namespace zt::l10n
