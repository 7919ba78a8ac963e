#pragma once
// Moves an MP4's index ("moov") in front of its media data ("mdat"), so that a player streaming the
// file can show the first frame without fetching its end. Every chunk offset that pointed into the
// moved stretch (from the start of "mdat" up to the old "moov") grows by the size of "moov".
//
//     const bool rewritten = co_await mp4FastStart(path);   // false: already fast, or left alone
//
// Nothing is written unless the whole rewrite succeeds in memory: a box list that does not tile the
// file, a malformed offset table or a 32-bit offset that would overflow leave the file as it was.
// The file rewrite runs on a QtConcurrent worker that takes the path and hands back a truth value;
// its read, write and rename errors reach the caller as a failure.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <optional>

namespace zt {

// The rewritten bytes, or none when nothing needs or can be done.
std::optional<QByteArray> mp4FastStartBytes(const QByteArray& bytes);
// Adds `shift` to every chunk offset in [from, to) of the "moov" box that `moovBox` holds (from its
// byte 0), in place; false when a table is malformed or a 32-bit offset would pass 4,294,967,295.
bool mp4ShiftChunkOffsets(QByteArray& moovBox, qint64 shift, qint64 from, qint64 to);
// The rewrite of one file in place, through "<path>.faststart"; throws std::runtime_error on a file
// error. Any thread.
bool fastStartFile(const QString& path);
QCoro::Task<bool> mp4FastStart(QString path);

}  // namespace zt
