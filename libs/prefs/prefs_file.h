#pragma once
// The preferences file format: JSON that names every value's type, in key order.
//
//   {"format": "zt.prefs", "version": 1,
//    "entries": [{"key": "low_end_build", "type": "bool", "value": true},
//                {"key": "credits_balance", "type": "int", "value": "9007199254740993"},
//                {"key": "scale", "type": "double", "value": "0.1"},
//                {"key": "app_locale", "type": "string", "value": "de"},
//                {"key": "recent", "type": "stringList", "value": ["a", "b"]}]}
//
// Integers and doubles are written as text so that every 64-bit integer and every double (NaN, infinities
// and -0 included) reads back exactly; JSON numbers would lose both.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "libs/prefs/value.h"

namespace zt::prefs::file {

struct Entry {
    QString key;
    Value value;
    bool operator==(const Entry&) const = default;
};

QByteArray encode(const std::vector<Entry>& entries);

struct Decoded {
    bool ok = false;             // false: the file as a whole is unusable (`error` says why)
    QString error;               // also set when `ok` but some entries were skipped
    std::vector<Entry> entries;  // in file order; a key given twice keeps its first place, later value
    int skipped = 0;             // entries that were malformed and left out
};

Decoded decode(const QByteArray& bytes);

// What can still be read of a file that does not parse (cut short by a full disk or a crash of the
// system, or damaged part of the way): the entries of the list that are complete, in file order, up
// to the first one that is not. `ok` when at least one was found; `error` then says how much was lost,
// and `lostKeys` names the keys still legible in what could not be read (values are never looked at).
struct Salvaged {
    bool ok = false;
    QString error;
    std::vector<Entry> entries;
    qsizetype lostBytes = 0;
    QStringList lostKeys;
};

Salvaged salvage(const QByteArray& bytes);

}  // namespace zt::prefs::file
