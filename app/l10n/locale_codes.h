#pragma once
// Language and region codes of locale tags ("pt-PT", "zh_Hant_TW", "iw"), in their canonical form.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace zt::l10n {

// The catalogue's languages in lookup order.
const QStringList& supportedLanguages();

// The primary language subtag of a tag ("zh" of "zh-Hant-TW", "pt" of "pt_BR"), lower case, with
// the deprecated codes replaced by their preferred values ("iw" → "he", "in" → "id", "ji" → "yi",
// "jw" → "jv", "mo" → "ro"). Empty for an empty tag.
QString canonicalLanguage(QStringView tag);

// The region subtag of a tag (two letters or three digits), upper case, with the deprecated codes
// replaced (BU → MM, DD → DE, FX → FR, TP → TL, YD → YE, ZR → CD). Empty when the tag has none.
QString canonicalRegion(QStringView tag);

// Whether the tag's canonical language is one of the catalogue's ten.
bool isSupportedLanguage(QStringView tag);

}  // namespace zt::l10n
