#pragma once
// Synthetic MP4 boxes for the box reader and fast-start tests.

#include <QByteArray>
#include <QList>

namespace zt::testing {

QByteArray be32(quint32 v);
QByteArray be64(quint64 v);
// A box with an 8-byte header (or a 16-byte one when `large`).
QByteArray box(const char* type, const QByteArray& payload, bool large = false);
// A box whose size word is 0 (it runs to its parent's end).
QByteArray openBox(const char* type, const QByteArray& payload);
QByteArray ftyp();
// A track: handler "vide" or "soun", a sample description with `entries` entries of `format`.
QByteArray trak(const char* handler, const char* format, quint32 entries = 1,
                const QByteArray& chunkOffsets = {});
QByteArray stco(const QList<quint32>& offsets);
QByteArray co64(const QList<quint64>& offsets);
QByteArray moov(const QList<QByteArray>& children);

}  // namespace zt::testing
