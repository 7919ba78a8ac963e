#pragma once
// The size steps of the avatar widgets, each with its diameter in logical pixels.

#include <QString>

namespace zt {

enum class AvatarSize { small, medium, large, extraLarge };

// 32, 48, 72 and 112 logical pixels.
constexpr double diameterOf(AvatarSize size) {
    switch (size) {
        case AvatarSize::small:
            return 32;
        case AvatarSize::medium:
            return 48;
        case AvatarSize::large:
            return 72;
        case AvatarSize::extraLarge:
            break;
    }
    return 112;
}

// "AvatarSize." followed by the value's name.
QString toString(AvatarSize size);

}  // namespace zt
