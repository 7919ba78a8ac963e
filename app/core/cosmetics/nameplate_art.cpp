#include "core/cosmetics/nameplate_art.h"

#include <QHash>

namespace zt {

namespace {
QHash<QString, std::shared_ptr<const NameplateArt>>& registry() {
    static QHash<QString, std::shared_ptr<const NameplateArt>> painters;
    return painters;
}
}  // namespace

NameplateArt::~NameplateArt() = default;

const NameplateArt* nameplateArtFor(const QString& id) {
    const auto found = registry().constFind(id);
    return found == registry().constEnd() ? nullptr : found->get();
}

void registerNameplateArt(const QString& id, std::shared_ptr<const NameplateArt> art) {
    if (art) {
        registry().insert(id, std::move(art));
    } else {
        registry().remove(id);
    }
}

}  // namespace zt
