// review_sheet: prints one language's catalogue beside English, for review by a reader of both.
//
//   review_sheet de > de_review.txt
//
// Keys are grouped by screen area (the key's lower-case prefix: "chat", "world", "dice", …). A plain
// key shows its text; a message is called through the real catalogue class at the counts 0, 1, 2,
// 5, 21, 101 and 1000000 where it chooses by a count, and at each case value and an unknown one
// where it chooses by a case; text arguments read ‹1›, ‹2›, …. A line break shows as "\n" and a
// no-break space as "⍽", so that both can be checked by eye. Exit code 2 on an unknown language.

#include <QCoreApplication>
#include <QString>
#include <QTextStream>
#include <cstdio>
#include <exception>
#include <memory>

#include "l10n/app_localizations_review.h"
#include "l10n/localizations.h"

namespace {

QString area(const char* key) {
    QString prefix;
    for (const char* c = key; *c != '\0' && (*c < 'A' || *c > 'Z'); ++c) {
        prefix += QLatin1Char(*c);
    }
    return prefix;
}

QString shown(QString text) {
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QChar(0x00a0), QChar(0x237d));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: review_sheet <language code>\n";
        return 2;
    }
    const QString lang = QString::fromLocal8Bit(argv[1]);
    std::unique_ptr<zt::AppLocalizations> texts;
    try {
        texts = zt::lookupAppLocalizations(lang);
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return 2;
    }
    const auto english = zt::lookupAppLocalizations(u"en");
    const bool beside = texts->localeName() != english->localeName();
    const std::vector<zt::l10n::ReviewEntry> entries = zt::l10n::reviewEntries(*texts);
    const std::vector<zt::l10n::ReviewEntry> reference = zt::l10n::reviewEntries(*english);

    out << "Catalogue " << texts->localeName() << (beside ? " beside en" : "")
        << " (\\n is a line break, \u237d a no-break space)\n";
    QString currentArea;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const zt::l10n::ReviewEntry& entry = entries[i];
        if (area(entry.key) != currentArea) {
            currentArea = area(entry.key);
            out << "\n== " << currentArea << " ==\n";
        }
        out << "  " << entry.key << "\n";
        for (std::size_t c = 0; c < entry.calls.size(); ++c) {
            const QString& arguments = entry.calls[c].arguments;
            const QString indent = arguments.isEmpty() ? QStringLiteral("    ") : QStringLiteral("      ");
            if (!arguments.isEmpty()) {
                out << "    " << arguments << "\n";
            }
            if (beside) {
                out << indent << "en  " << shown(reference[i].calls[c].text) << "\n";
            }
            out << indent << texts->localeName() << "  " << shown(entry.calls[c].text) << "\n";
        }
    }
    out.flush();
    return 0;
}
