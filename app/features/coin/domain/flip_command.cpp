/*
 * Tells whether a text, after leading white space, begins with a slash and one of three words in
 * any letter case; what follows the word is ignored.
 */
#include "features/coin/domain/flip_command.h"

#include <QString>

using namespace Qt::Literals::StringLiterals;

namespace zt {

bool isFlipCommand(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) {
        ++i;
    }
    if (i == text.size() || text[i] != u'/') {
        return false;
    }
    ++i;
    qsizetype end = i;
    while (end < text.size() && !text[end].isSpace()) {
        ++end;
    }
    const QString word = text.mid(i, end - i).toString().toLower();
    return word == u"flip"_s || word == u"coin"_s || word == u"toss"_s;
}

}  // namespace zt
