// The stand-in's dice, coin and game commands of the realtime "command" action (dice_state.h).

#include <QDateTime>
#include <QStringList>

#include "testing/fake_service/dice_state.h"
#include "testing/fake_service/fake_service.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// Turns the text after a roll or flip command into a result object, with values computed from
// counters in DiceState instead of drawn at random. diceCommand picks the handler by name and
// passes it the shared state; roll first has parseRoll split the text into notation and label. A
// handler answers with the result object, or with an empty one and an error text when the notation
// is refused.
struct Group {
    int count;
    int sides;
};

// Groups keep the order they were written in, while constants are summed into the modifier. "2d6 +
// 3 sneak" gives notation "2d6+3", one group of 2 dice with 6 sides, modifier 3 and label "sneak".
struct Parsed {
    QString notation;  // compacted, lower case
    QList<Group> groups;
    int modifier = 0;
    QString label;
};

// Looks at the characters only, not at their order, so "d" or "--" passes here and is refused
// later by parseRoll.
bool notationWord(const QString& word) {
    for (QChar c : word) {
        if (!c.isDigit() && c != u'd' && c != u'D' && c != u'+' && c != u'-') {
            return false;
        }
    }
    return true;
}

// Up to four groups and constants with 20 dice at most, like the hosted service's limits.
std::optional<Parsed> parseRoll(const QString& args) {
    const QStringList words = args.simplified().split(u' ', Qt::SkipEmptyParts);
    Parsed p;
    qsizetype n = 0;
    while (n < words.size() && notationWord(words[n])) {
        p.notation += words[n].toLower();
        ++n;
    }
    p.label = words.mid(n).join(u' ');
    if (p.notation.isEmpty()) {
        return std::nullopt;
    }
    // One leading plus is dropped so that it doesn't close an empty first term. A leading minus
    // stays and gets the notation refused.
    QString text = p.notation.startsWith(u'+') ? p.notation.mid(1) : p.notation;
    int dice = 0;
    int sign = 1;
    qsizetype start = 0;
    // Runs one step past the end so that the last term is closed like the others. In "2d6-1", i =
    // 3 closes "2d6" and turns the sign, and i = 5 closes "1", which makes the modifier -1.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'+' && text[i] != u'-') {
            continue;
        }
        const QString term = text.mid(start, i - start);
        // An empty term comes from a doubled or trailing sign.
        if (term.isEmpty() || term.size() > 6) {
            return std::nullopt;
        }
        const qsizetype d = term.indexOf(u'd');
        bool ok = true;
        if (d < 0) {
            p.modifier += sign * term.toInt(&ok);
        } else {
            // A missing count means one die, so "d20" is 1d20.
            const int count = d == 0 ? 1 : term.left(d).toInt(&ok);
            bool sidesOk = false;
            const int sides = term.mid(d + 1).toInt(&sidesOk);
            // Dice can only be added, so "10-1d4" is refused although "10" and "1d4" are fine
            // alone.
            if (!ok || !sidesOk || sign < 0 || count < 1 || sides < 2 || sides > 1000) {
                return std::nullopt;
            }
            p.groups.append({count, sides});
            dice += count;
        }
        if (!ok) {
            return std::nullopt;
        }
        if (i < text.size()) {
            sign = text[i] == u'+' ? 1 : -1;
        }
        start = i + 1;
    }
    if (p.groups.isEmpty() || p.groups.size() > 4 || dice > 20) {
        return std::nullopt;
    }
    return p;
}

// Built-in themes are searched first and win over a custom one with the same id. No match gives an
// empty object.
QJsonObject themeObject(const DiceState& s, const QString& id) {
    for (const QJsonArray* list : {&s.builtin, &s.custom}) {
        for (const QJsonValue& t : *list) {
            if (t.toObject().value("id"_L1).toString() == id) {
                return t.toObject();
            }
        }
    }
    return {};
}

DiceCommandResult roll(DiceState& s, const QString& args, const QJsonObject& frame) {
    const std::optional<Parsed> p = parseRoll(args);
    if (!p) {
        return {{}, u"Invalid dice notation"_s};
    }
    // Counted only after the notation has parsed, so a refused roll doesn't shift the values of
    // later ones.
    ++s.rolls;
    QJsonArray dice;
    qint64 total = p->modifier;
    int position = 0;
    for (const Group& g : p->groups) {
        for (int i = 0; i < g.count; ++i, ++position) {
            // The position runs on across groups, so dice differ within a roll. With rolls at 1,
            // 2d6 gives 1 + 7 % 6 = 2 and 1 + 10 % 6 = 5.
            const int value = 1 + (s.rolls * 7 + position * 3) % g.sides;  // repeatable
            total += value;
            dice.append(QJsonObject{{"sides"_L1, g.sides}, {"value"_L1, value}});
        }
    }
    // A forced seed replaces only the reported seed; the dice values don't depend on it.
    QJsonObject r{{"notation"_L1, p->notation},
                  {"dice"_L1, dice},
                  {"modifier"_L1, p->modifier},
                  {"total"_L1, total},
                  {"seed"_L1, s.forcedSeed.isNull() ? QJsonValue(s.rolls * 104729) : s.forcedSeed}};
    if (!p->label.isEmpty()) {
        r.insert("label"_L1, p->label);
    }
    const QString themeId = frame.value("theme_id"_L1).toString();
    if (!themeId.isEmpty()) {
        r.insert("theme_id"_L1, themeId);
        const QJsonObject snapshot = themeObject(s, themeId);
        // An unknown theme keeps its id in the result but gets no snapshot.
        if (!snapshot.isEmpty()) {
            r.insert("theme"_L1, snapshot);
        }
    }
    return {{{"dice_roll"_L1, r}}, {}};
}

DiceCommandResult flip(DiceState& s, const QString& args) {
    ++s.flips;
    // Odd flips are heads and even ones tails, so the sides alternate.
    QJsonObject f{{"side"_L1, s.flips % 2 == 1 ? u"heads"_s : u"tails"_s}};
    if (!args.trimmed().isEmpty()) {
        f.insert("label"_L1, args.trimmed());
    }
    f.insert("seed"_L1, s.forcedSeed.isNull() ? QJsonValue(s.flips) : s.forcedSeed);
    return {{{"coin_flip"_L1, f}}, {}};
}

}  // namespace

// No value means the name is neither command, which differs from a result that carries an error.
std::optional<DiceCommandResult> diceCommand(FakeService& service, const QString& name, const QString& args,
                                             const QJsonObject& frame, const QString& /*userId*/) {
    DiceState& s = service.state<DiceState>();
    if (name == u"roll"_s) {
        return roll(s, args, frame);
    }
    if (name == u"flip"_s) {
        return flip(s, args);
    }
    return std::nullopt;
}

}  // namespace zt::fake
