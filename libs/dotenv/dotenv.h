#pragma once
// The environment-file loader: the configuration the application reads at start (service addresses,
// crash-reporting address, pool ids).
//
// File syntax, one entry per line:
//   KEY=value                 surrounding blanks are trimmed; `KEY=` gives the empty value
//   export KEY=value          the shell's `export ` prefix is accepted and ignored
//   # comment                 whole-line comment; blank lines are skipped
//   KEY=value # comment       a `#` after a blank ends an unquoted value (`a#b` keeps its `#`)
//   KEY="a\nb"                double quotes: \n \r \t \" \\ are escapes, a `#` inside is kept
//   KEY='a\nb'                single quotes: taken literally
// Keys are letters, digits, `_`, `.` and `-`, not starting with a digit. `$` is not expanded. Values span one
// line. A line that does not fit (no `=`, a bad key, an unterminated quote, text after the closing quote)
// is skipped and reported in `warnings()` with its line number; loading goes on. A key given twice keeps
// the later value (also reported). A UTF-8 byte-order mark and Windows line ends are accepted.
//
// Values may be secrets: nothing here logs or reports a value, only line numbers, reasons and key names.
//
// Reading a value before anything was loaded is a programming error of the start sequence and throws
// `NotInitializedError`. A file that cannot be read throws `LoadError` and leaves the loaded values as
// they were. Load on the UI thread before any reader runs; reading is const and may then happen anywhere.

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

namespace zt::dotenv {

// A line that was skipped or overrode an earlier one.
struct Warning {
    int line = 0;     // 1-based line number
    QString message;  // why, never the value
    bool operator==(const Warning&) const = default;
};

class NotInitializedError : public std::logic_error {
public:
    NotInitializedError();
};

class LoadError : public std::runtime_error {
public:
    LoadError(const QString& path, const QString& reason);
    const QString& path() const { return path_; }

private:
    QString path_;
};

struct Parsed {
    QHash<QString, QString> values;
    QList<Warning> warnings;
};

// Parses environment-file text without touching any loader.
Parsed parse(const QString& text);

class DotEnv {
public:
    // Reads and parses the file, replacing every value loaded before. Throws LoadError when the file cannot
    // be read (missing, a folder, no permission); the earlier values then stay.
    void load(const QString& path);

    // Parses `text` as the file's contents, replacing every value loaded before.
    void loadFromString(const QString& text);

    bool isLoaded() const { return loaded_; }

    // The value of `key`, or nothing when the key is absent. Throws NotInitializedError before a load.
    std::optional<QString> get(const QString& key) const;

    // The value of `key`, or `fallback` when the key is absent (an empty value is returned as it is).
    // Throws NotInitializedError before a load.
    QString get(const QString& key, const QString& fallback) const;

    // Throws NotInitializedError before a load.
    bool contains(const QString& key) const;

    // What the last load skipped or overrode.
    const QList<Warning>& warnings() const { return warnings_; }

    // Forgets everything; the loader reads as not loaded again (tests).
    void clear();

private:
    void adopt(Parsed parsed, const QString& origin);
    void requireLoaded() const;

    bool loaded_ = false;
    QHash<QString, QString> values_;
    QList<Warning> warnings_;
};

// The process-wide loader that start-up fills from ".env.prod".
DotEnv& env();

}  // namespace zt::dotenv
