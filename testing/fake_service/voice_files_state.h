#pragma once
// What the stand-in saw of voice recordings being fetched: the Range header of every request under
// /files/voice/ ("" when none), in order. Nothing here is made by a user: it is not saved.

#include <QStringList>

namespace zt::fake {

struct VoiceFilesState {
    QStringList ranges;
    int served = 0;
};

}  // namespace zt::fake
