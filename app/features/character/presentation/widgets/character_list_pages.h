#pragma once
// The pages the characters tab and the character selection show in place of their list: the spinner
// of a first load, the failure with its text and Retry, the "no characters yet" texts under a person
// glyph, and the search that found nothing. The callers place them in their own page stacks, name
// them and add what only they have (a pull to refresh, a create button).
//
//     CharacterFailurePage failure = characterFailurePage(pages, tokens, texts.retry(), u"x-failure-text"_s);
//     connect(failure.retry, &QPushButton::clicked, this, [this] { refresh(); });
//     failure.text->setText(message);
//
// Texts are plain text. UI thread only.

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace zt {

struct ZtTokens;

// A centred, word-wrapped plain-text label at `px` in `colour`.
QLabel* centredPageLabel(QWidget* parent, const QString& text, int px, QFont::Weight weight,
                         const QColor& colour);

// A spinner in the middle.
QWidget* characterLoadingPage(QWidget* parent);

struct CharacterFailurePage {
    QWidget* page = nullptr;
    QLabel* text = nullptr;  // named `textName`
    QPushButton* retry = nullptr;
};
// The error glyph, the text (set by the caller) and the Retry button, centred.
CharacterFailurePage characterFailurePage(QWidget* parent, const ZtTokens& tokens, const QString& retryText,
                                          const QString& textName);

// Adds the faint person glyph, `noCharactersYet` and `createFirstCharacter` to `column`; the labels are
// named `namePrefix` + "-title" and "-body" when a prefix is given.
void addNoCharactersTexts(QVBoxLayout* column, QWidget* parent, const ZtTokens& tokens, const QString& title,
                          const QString& body, const QString& namePrefix = {});

// The faint search-off glyph over `text`, a little above the middle.
QWidget* characterNoResultsPage(QWidget* parent, const ZtTokens& tokens, const QString& text,
                                const QString& textName = {});

}  // namespace zt
