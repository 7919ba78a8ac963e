// program: dice_material
// The dice material program. Its shading runs on the processor (DiceMaterialProgram); this asset
// names it and declares its inputs in the order the painter sets them by position: 53 floats,
// then 3 samplers. Without this asset the dice are baked on the painter's plain textured path.
#version 460 core

uniform float uPerX;  // 0
uniform float vPerX;  // 1
uniform float uPerY;  // 2
uniform float vPerY;  // 3
uniform float uOffset;  // 4
uniform float vOffset;  // 5
uniform float normalX;  // 6
uniform float normalY;  // 7
uniform float normalZ;  // 8
uniform float rightX;  // 9
uniform float rightY;  // 10
uniform float rightZ;  // 11
uniform float upX;  // 12
uniform float upY;  // 13
uniform float upZ;  // 14
uniform float lightX;  // 15
uniform float lightY;  // 16
uniform float lightZ;  // 17
uniform float bodyR;  // 18
uniform float bodyG;  // 19
uniform float bodyB;  // 20
uniform float bodyA;  // 21
uniform float bodyAltR;  // 22
uniform float bodyAltG;  // 23
uniform float bodyAltB;  // 24
uniform float bodyAltA;  // 25
uniform float pipR;  // 26
uniform float pipG;  // 27
uniform float pipB;  // 28
uniform float pipA;  // 29
uniform float edgeR;  // 30
uniform float edgeG;  // 31
uniform float edgeB;  // 32
uniform float edgeA;  // 33
uniform float finish;  // 34
uniform float time;  // 35
uniform float one;  // 36
uniform float centreX;  // 37
uniform float centreY;  // 38
uniform float centreZ;  // 39
uniform float artOffsetX;  // 40
uniform float artOffsetY;  // 41
uniform float modelPerUv;  // 42
uniform float viewDistance;  // 43
uniform float glyphCellU;  // 44
uniform float glyphCellV;  // 45
uniform float glyphCellWidth;  // 46
uniform float glyphCellHeight;  // 47
uniform float innerRadius;  // 48
uniform float hasGlyphAtlas;  // 49
uniform float hasArtwork;  // 50
uniform float bakeMode;  // 51
uniform float darkInk;  // 52
uniform sampler2D materialMap;  // 0: normal and height map at the face's level
uniform sampler2D glyphRelief;  // 1: label relief atlas (ink in blue), or the material
uniform sampler2D artworkColor;  // 2: the artwork's colour level, or the material
