#pragma once
// The drawing caches of the dice in a chat: face atlases, glyph reliefs, material textures and the
// material program. Warming them builds what the first roll of a theme needs, so it draws at once.
//
//     async::detach(DiceFaceAtlasCache::instance().warm(resolveDiceTheme({})), u"DiceWarm"_s);
//
// Views that draw dice ask the face atlas cache first: `peek` for an atlas at hand (never bakes),
// `atlasFor` to wait for one. Every cache is one process-wide instance that owns what it hands out.

#include "features/dice/presentation/painting/dice_face_atlas.h"
#include "features/dice/presentation/painting/dice_glyph_atlas.h"
#include "features/dice/presentation/painting/dice_shader.h"
#include "features/dice/presentation/painting/dice_texture.h"
