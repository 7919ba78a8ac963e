#pragma once
// The seven sample screens of the first-run tour, one consistent story: the group chat "The Lantern
// Inn" (Elara, the user's own character, with Corin and Bram, Theo narrating and Mira playing) and a
// second public chat, "Winter at Hollow Keep". Four imitate screens (welcome card, character
// profile, a few lines of the chat, the World feed); three show a procedure in three numbered
// steps (adding a character, letting the AI write, filtering the World feed).
//
// Names, times and counts are fixed; the story's sentences come from the catalogue of the page's
// language. Every preview is painted (tour_stage.h), holds no state and takes no input.

#include <QString>
#include <memory>
#include <utility>

namespace zt {

class TourPreview;

enum class TourPreviewKind { welcome, character, chat, addCharacter, ai, world, worldFilters };

struct TourPreviewOptions {
    bool sessions = false;  // the World feed has its Upcoming tab (read when the preview is built)
    QString webHost;        // the host of the sample invitation link
};

std::shared_ptr<const TourPreview> tourPreview(TourPreviewKind kind, const TourPreviewOptions& options = {});

// The two language chips of the filters preview: the current language, and the first of en, es,
// pt, fr, de, it, ru, ja, ko, zh that differs from it.
std::pair<QString, QString> tourLanguageChips(const QString& currentCode);

// The sample pictures.
namespace tour_assets {
inline const QString lanternInn = QStringLiteral(":/assets/tour/lantern_inn.webp");
inline const QString hollowKeep = QStringLiteral(":/assets/tour/hollow_keep.webp");
inline const QString elara = QStringLiteral(":/assets/tour/elara.webp");
inline const QString corin = QStringLiteral(":/assets/tour/corin.webp");
inline const QString bram = QStringLiteral(":/assets/tour/bram.webp");
}  // namespace tour_assets

}  // namespace zt
