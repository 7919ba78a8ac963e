/*
 * Gives an avatar size step its qualified name; the largest step leaves the switch, so a value
 * outside the enumerators would read as that one too.
 */
#include "core/widgets/avatar_size.h"

namespace zt {

QString toString(AvatarSize size) {
    switch (size) {
        case AvatarSize::small:
            return QStringLiteral("AvatarSize.small");
        case AvatarSize::medium:
            return QStringLiteral("AvatarSize.medium");
        case AvatarSize::large:
            return QStringLiteral("AvatarSize.large");
        case AvatarSize::extraLarge:
            break;
    }
    return QStringLiteral("AvatarSize.extraLarge");
}

}  // namespace zt
