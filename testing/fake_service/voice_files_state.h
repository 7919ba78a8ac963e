#pragma once
// What the stand-in saw of voice recordings and videos being fetched: the Range header of every
// request under /files/voice/ and /files/video/ ("" when none), in order. Nothing here is made by a
// user: it is not saved.

#include <QStringList>

namespace zt::fake {

struct VoiceFilesState {
    QStringList ranges;
    int served = 0;
    QStringList videoRanges;
};

}  // namespace zt::fake
