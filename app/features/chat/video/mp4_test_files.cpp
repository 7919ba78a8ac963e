/*
 * Builds MP4 boxes as byte strings from the inside out: each helper returns a complete box that
 * serves as payload for the next. box() derives the size word from the finished payload, so
 * children must be complete before they are wrapped. The contents are mostly zeros, with real
 * values mainly where a reader looks.
 */
#include "features/chat/video/mp4_test_files.h"

namespace zt::testing {

QByteArray be32(quint32 v) {
    QByteArray b(4, '\0');
    // Fills from the last byte back, giving big-endian order: 512 becomes 00 00 02 00.
    for (int i = 3; i >= 0; --i) {
        b[i] = char(v & 0xff);
        v >>= 8;
    }
    return b;
}

QByteArray be64(quint64 v) {
    return be32(quint32(v >> 32)) + be32(quint32(v));
}

QByteArray box(const char* type, const QByteArray& payload, bool large) {
    if (large) {
        // A size word of 1 announces the 64-bit size after the type; both sizes count the header,
        // so 50 payload bytes give 66.
        return be32(1) + QByteArray(type, 4) + be64(16 + payload.size()) + payload;
    }
    return be32(quint32(8 + payload.size())) + QByteArray(type, 4) + payload;
}

QByteArray openBox(const char* type, const QByteArray& payload) {
    return be32(0) + QByteArray(type, 4) + payload;
}

QByteArray ftyp() {
    return box("ftyp", QByteArray("isom") + be32(512) + QByteArray("isomavc1"));
}

QByteArray trak(const char* handler, const char* format, quint32 entries, const QByteArray& chunkOffsets) {
    // Two zero words put the handler at payload offset 8, where the box reader looks for it.
    const QByteArray hdlr = box("hdlr", be32(0) + be32(0) + QByteArray(handler, 4) + QByteArray(12, '\0'));
    QByteArray stsdPayload = be32(0) + be32(entries);
    // Any count above 0 still writes a single entry; 0 writes none, which makes the reader skip
    // the track.
    if (entries > 0) {
        stsdPayload += box(format, QByteArray(78, '\0'));
    }
    const QByteArray stbl = box("stbl", box("stsd", stsdPayload) + chunkOffsets);
    const QByteArray minf = box("minf", box("vmhd", be32(1) + QByteArray(8, '\0')) + stbl);
    const QByteArray mdia = box("mdia", box("mdhd", QByteArray(24, '\0')) + hdlr + minf);
    return box("trak", box("tkhd", QByteArray(84, '\0')) + mdia);
}

QByteArray stco(const QList<quint32>& offsets) {
    QByteArray p = be32(0) + be32(quint32(offsets.size()));
    for (quint32 o : offsets) {
        p += be32(o);
    }
    return box("stco", p);
}

QByteArray co64(const QList<quint64>& offsets) {
    QByteArray p = be32(0) + be32(quint32(offsets.size()));
    for (quint64 o : offsets) {
        p += be64(o);
    }
    return box("co64", p);
}

QByteArray moov(const QList<QByteArray>& children) {
    QByteArray p = box("mvhd", QByteArray(100, '\0'));
    for (const QByteArray& c : children) {
        p += c;
    }
    return box("moov", p);
}

}  // namespace zt::testing
