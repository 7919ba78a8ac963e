/*
 * Writes the header fields in file order through one advancing pointer into a buffer sized
 * beforehand, then copies the samples behind them, so the order of the calls is the file layout.
 */
#include "features/chat/voice/wav_writer.h"

#include <QtEndian>
#include <cstring>

namespace zt {

QByteArray wavFromPcm16(const QByteArray& pcm) {
    // Clearing the lowest bit rounds down to whole samples: 3 bytes become 2.
    const auto dataLength = quint32(pcm.size() & ~qsizetype(1));
    QByteArray out(qsizetype(dataLength) + 44, Qt::Uninitialized);
    char* p = out.data();
    const auto u32 = [&p](quint32 v) {
        qToLittleEndian<quint32>(v, p);
        p += 4;
    };
    const auto u16 = [&p](quint16 v) {
        qToLittleEndian<quint16>(v, p);
        p += 2;
    };
    const auto tag = [&p](const char* four) {
        std::memcpy(p, four, 4);
        p += 4;
    };
    tag("RIFF");
    u32(dataLength + 36);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // integer PCM
    u16(1);  // mono
    u32(16'000);
    u32(32'000);  // bytes per second
    u16(2);       // block align
    u16(16);      // bits per sample
    tag("data");
    u32(dataLength);
    if (dataLength > 0)
        std::memcpy(p, pcm.constData(), dataLength);
    return out;
}

}  // namespace zt
