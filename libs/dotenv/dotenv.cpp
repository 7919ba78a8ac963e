/*
 * Turns environment-file text into a table of values and a list of warnings, and holds both for
 * readers. The text goes through parse, which works line by line and picks one of three value
 * parsers by the first non-blank character after the equals sign. Both ways of loading end in
 * adopt, which replaces the held table and warnings and sets the loaded flag. The key lookups test
 * that flag before they look, so a load has to come first.
 */
#include "libs/dotenv/dotenv.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>

Q_LOGGING_CATEGORY(lcDotenv, "zt.dotenv")

namespace zt::dotenv {

namespace {

// Compares plain ASCII ranges, so accented and other non-ASCII letters are refused in keys.
bool isKeyStart(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool isKeyChar(QChar c) {
    return isKeyStart(c) || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
}

bool isValidKey(const QString& key) {
    if (key.isEmpty() || !isKeyStart(key.front())) {
        return false;
    }
    for (QChar c : key) {
        if (!isKeyChar(c)) {
            return false;
        }
    }
    return true;
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// What follows a closing quote may only be blanks or a comment.
bool onlyCommentAfter(const QString& rest) {
    const QString tail = rest.trimmed();
    return tail.isEmpty() || tail.startsWith(u'#');
}

// Holds either a value or a problem. An empty string is still a value, so callers test the
// optional and not the text.
struct LineResult {
    std::optional<QString> value;
    QString problem;  // set when the line is skipped
};

// Expects raw to begin with the opening quote, hence the scan from index 1. An escaped quote is
// consumed together with its backslash, so it never reaches the closing-quote test.
LineResult parseDoubleQuoted(const QString& raw) {
    QString value;
    for (qsizetype i = 1; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == u'"') {
            if (!onlyCommentAfter(raw.mid(i + 1))) {
                return {std::nullopt, QStringLiteral("text after the closing double quote")};
            }
            return {value, {}};
        }
        // A backslash in last position has no partner to read; it is added as it stands and the
        // line then ends as unterminated.
        if (c == u'\\' && i + 1 < raw.size()) {
            const QChar next = raw.at(++i);
            switch (next.unicode()) {
                case 'n':
                    value += u'\n';
                    break;
                case 'r':
                    value += u'\r';
                    break;
                case 't':
                    value += u'\t';
                    break;
                case '"':
                case '\\':
                    value += next;
                    break;
                default:
                    // Unknown escapes stay as written (Windows paths, regular expressions).
                    value += u'\\';
                    value += next;
                    break;
            }
            continue;
        }
        value += c;
    }
    return {std::nullopt, QStringLiteral("unterminated double quote")};
}

// There are no escapes here, so the first quote after the opening one closes the value. For 'v' #c
// the closing quote is at index 2 and one character, v, is taken.
LineResult parseSingleQuoted(const QString& raw) {
    const qsizetype close = raw.indexOf(u'\'', 1);
    if (close < 0) {
        return {std::nullopt, QStringLiteral("unterminated single quote")};
    }
    if (!onlyCommentAfter(raw.mid(close + 1))) {
        return {std::nullopt, QStringLiteral("text after the closing single quote")};
    }
    return {raw.mid(1, close - 1), {}};
}

// Expects the text with its leading blanks still on. In " # note" the hash at index 1 follows a
// blank, so the result is empty; in "#x" the hash is at index 0, which the loop skips, so it
// stays.
QString parseUnquoted(const QString& raw) {
    for (qsizetype i = 1; i < raw.size(); ++i) {
        if (raw.at(i) == u'#' && isBlank(raw.at(i - 1))) {
            return raw.left(i).trimmed();
        }
    }
    return raw.trimmed();
}

}  // namespace

NotInitializedError::NotInitializedError()
    : std::logic_error("dotenv: the environment file has not been loaded yet") {}

LoadError::LoadError(const QString& path, const QString& reason)
    : std::runtime_error(QStringLiteral("dotenv: cannot read %1: %2").arg(path, reason).toStdString()),
      path_(path) {}

Parsed parse(const QString& text) {
    Parsed parsed;
    QString body = text;
    // Left in place, the mark would become part of the first line, whose key or comment sign would
    // no longer be recognised.
    if (body.startsWith(QChar(0xFEFF))) {
        body.remove(0, 1);
    }
    const QStringList lines = body.split(u'\n');
    // Blank and comment lines are counted too, so a warning's number matches the line in the file.
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const int lineNumber = static_cast<int>(index + 1);
        QString line = lines.at(index);
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        QString entry = line.trimmed();
        if (entry.isEmpty() || entry.startsWith(u'#')) {
            continue;
        }
        // The blank after the word separates the prefix from a key that merely begins with it,
        // such as exported=1. The size test keeps at(6) in range.
        if (entry.startsWith(QLatin1String("export")) && entry.size() > 6 && isBlank(entry.at(6))) {
            entry = entry.mid(7).trimmed();
        }
        // Only the first equals sign splits the line: KEY=a=b=c gives a=b=c.
        const qsizetype equals = entry.indexOf(u'=');
        if (equals < 0) {
            parsed.warnings.append({lineNumber, QStringLiteral("not a KEY=VALUE line")});
            continue;
        }
        const QString key = entry.left(equals).trimmed();
        if (!isValidKey(key)) {
            parsed.warnings.append({lineNumber, QStringLiteral("invalid key")});
            continue;
        }
        const QString afterEquals = entry.mid(equals + 1);
        QString raw = afterEquals;
        while (!raw.isEmpty() && isBlank(raw.front())) {
            raw.remove(0, 1);
        }
        LineResult result;
        if (raw.startsWith(u'"')) {
            result = parseDoubleQuoted(raw);
        } else if (raw.startsWith(u'\'')) {
            result = parseSingleQuoted(raw);
        } else {
            // Unstripped, so that `KEY= # note` reads as empty while `KEY=#x` keeps "#x".
            result.value = parseUnquoted(afterEquals);
        }
        if (!result.value) {
            parsed.warnings.append({lineNumber, result.problem + QStringLiteral(" in the value of ") + key});
            continue;
        }
        // The warning carries the number of the later line, the one whose value is kept.
        if (parsed.values.contains(key)) {
            parsed.warnings.append(
                {lineNumber, key + QStringLiteral(" is given again; the later value wins")});
        }
        parsed.values.insert(key, *result.value);
    }
    return parsed;
}

void DotEnv::load(const QString& path) {
    QFile file(path);
    if (QFileInfo(path).isDir()) {
        throw LoadError(path, QStringLiteral("it is a folder"));
    }
    // Each throw in this method comes before adopt, which is why a failed load leaves the earlier
    // state alone.
    if (!file.open(QIODevice::ReadOnly)) {
        throw LoadError(path, file.errorString());
    }
    const QByteArray bytes = file.readAll();
    // readAll cannot report a failure itself and may return part of the file, so the error state
    // is asked afterwards.
    if (file.error() != QFileDevice::NoError) {
        throw LoadError(path, file.errorString());
    }
    adopt(parse(QString::fromUtf8(bytes)), path);
}

void DotEnv::loadFromString(const QString& text) {
    adopt(parse(text), QStringLiteral("text"));
}

// Takes the result by value so that its containers can be moved into the members; the logging has
// to come before those moves.
void DotEnv::adopt(Parsed parsed, const QString& origin) {
    for (const Warning& warning : parsed.warnings) {
        qCWarning(lcDotenv).noquote() << origin << "line" << warning.line << ":" << warning.message;
    }
    qCDebug(lcDotenv).noquote() << "loaded" << parsed.values.size() << "keys from" << origin;
    values_ = std::move(parsed.values);
    warnings_ = std::move(parsed.warnings);
    loaded_ = true;
}

void DotEnv::requireLoaded() const {
    if (!loaded_) {
        throw NotInitializedError();
    }
}

// Returns a copy, so the caller's string stays valid after a reload or clear.
std::optional<QString> DotEnv::get(const QString& key) const {
    requireLoaded();
    const auto it = values_.constFind(key);
    if (it == values_.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

QString DotEnv::get(const QString& key, const QString& fallback) const {
    return get(key).value_or(fallback);
}

bool DotEnv::contains(const QString& key) const {
    requireLoaded();
    return values_.contains(key);
}

void DotEnv::clear() {
    loaded_ = false;
    values_.clear();
    warnings_.clear();
}

// Built on the first call, and C++ guarantees that this happens once even when threads race for
// it.
DotEnv& env() {
    static DotEnv instance;
    return instance;
}

}  // namespace zt::dotenv
