#pragma once
// The custom emojis the user chose by name in one composer, and the rewrite of their ":name:"
// tokens into emoji codes when a message is sent.
//
//     CustomEmojiCodes codes;
//     codes.put(u"cat"_s, u"e"_s, catId);
//     codes.rewrite(u"hi :cat:"_s);            // "hi :e:<catId>:"
//
// The rewrite is one left-to-right pass: emoji codes already in the text stay whole, and each
// ":name:" token between them is replaced once, so a replacement is never read again (an emoji
// named "e" cannot touch the ":e:<id>:" written for another). Entries live as long as the composer.

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>

namespace zt {

class CustomEmojiCodes {
public:
    struct Code {
        QString kind;  // "e" for custom emojis
        QString id;
        bool operator==(const Code&) const = default;
    };

    // Records (or updates, keeping its place) the code of a name.
    void put(const QString& name, const QString& kind, const QString& id);
    std::optional<Code> codeOf(QStringView name) const;
    bool isEmpty() const { return entries_.isEmpty(); }
    qsizetype size() const { return entries_.size(); }

    QString rewrite(const QString& text) const;

private:
    QList<std::pair<QString, Code>> entries_;  // in the order the names were first chosen
};

}  // namespace zt
