#pragma once
// Raw voice PCM (16-bit signed little-endian, mono, 16,000 Hz) as a standard RIFF/WAVE file: a
// 44-byte header and the samples unchanged. The file is uploaded as "audio/wav", so the header is
// exact: every number little-endian, the format fields constant.

#include <QByteArray>

namespace zt {

// A trailing odd byte (half a sample) is dropped.
QByteArray wavFromPcm16(const QByteArray& pcm);

}  // namespace zt
