#pragma once
// The first-run tour's final choice, which the main screen carries out.

namespace zt {

enum class TourAction { createCharacter, browseWorld, startChat, explore };

}  // namespace zt
