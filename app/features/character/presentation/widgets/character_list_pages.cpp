/*
 * Builds the widgets that stand in for a character list while it loads, after it fails, or when it
 * has nothing to show. Widgets are made as children of the parent passed in, so Qt's parent chain
 * frees them and the returned pointers own nothing. Label text goes through one shared label
 * builder, and stretches in a vertical layout decide how high the content sits. No state is kept
 * and no signal is connected here, so the caller wires Retry and fills in the failure text.
 */
#include "features/character/presentation/widgets/character_list_pages.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/label_face.h"
#include "core/widgets/progress_spinner.h"

namespace zt {

namespace {

QColor faint(const ZtTokens& tokens) {
    // Works on a copy, so the alpha of 0.3 does not reach the ink in the shared tokens.
    QColor colour = tokens.colors.ink;
    colour.setAlphaF(0.3);
    return colour;
}

}  // namespace

QLabel* centredPageLabel(QWidget* parent, const QString& text, int px, QFont::Weight weight,
                         const QColor& colour) {
    auto* label = new QLabel(parent);
    // Left to itself, QLabel guesses the format, and a name or message that looks like markup
    // would be drawn as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    setLabelFace(label, px, weight, colour);
    return label;
}

QWidget* characterLoadingPage(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(new ProgressSpinner(32, 3, std::nullopt, page), 0, Qt::AlignCenter);
    column->addStretch(1);
    return page;
}

CharacterFailurePage characterFailurePage(QWidget* parent, const ZtTokens& tokens, const QString& retryText,
                                          const QString& textName) {
    CharacterFailurePage failure;
    failure.page = new QWidget(parent);
    auto* column = new QVBoxLayout(failure.page);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(new GlyphIcon(Glyph::errorOutline, 64, tokens.colors.danger, failure.page), 0,
                      Qt::AlignCenter);
    failure.text = centredPageLabel(failure.page, QString(), 15, QFont::Normal, tokens.colors.ink);
    failure.text->setObjectName(textName);
    column->addWidget(failure.text);
    failure.retry = new QPushButton(retryText, failure.page);
    column->addWidget(failure.retry, 0, Qt::AlignCenter);
    column->addStretch(1);
    return failure;
}

// Adds no stretches of its own, so the caller's column decides where the group sits.
void addNoCharactersTexts(QVBoxLayout* column, QWidget* parent, const ZtTokens& tokens, const QString& title,
                          const QString& body, const QString& namePrefix) {
    column->addWidget(new GlyphIcon(Glyph::person, 64, faint(tokens), parent), 0, Qt::AlignCenter);
    QLabel* titleLabel = centredPageLabel(parent, title, 18, QFont::DemiBold, tokens.colors.ink);
    QLabel* bodyLabel = centredPageLabel(parent, body, 14, QFont::Normal, tokens.colors.inkMuted);
    if (!namePrefix.isEmpty()) {
        titleLabel->setObjectName(namePrefix + QStringLiteral("-title"));
        bodyLabel->setObjectName(namePrefix + QStringLiteral("-body"));
    }
    column->addWidget(titleLabel);
    column->addWidget(bodyLabel);
}

QWidget* characterNoResultsPage(QWidget* parent, const ZtTokens& tokens, const QString& text,
                                const QString& textName) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(new GlyphIcon(Glyph::searchOff, 56, faint(tokens), page), 0, Qt::AlignCenter);
    QLabel* label = centredPageLabel(page, text, 15, QFont::Normal, tokens.colors.inkMuted);
    if (!textName.isEmpty()) {
        label->setObjectName(textName);
    }
    column->addWidget(label);
    // One part of the spare height goes above and two below: with 300 pixels to spare, the glyph
    // starts about 100 down.
    column->addStretch(2);
    return page;
}

}  // namespace zt
