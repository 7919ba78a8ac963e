/*
 * Builds a page's bar as a row with a back button and a title, wraps it in a width-capped
 * ContentAppBar, registers that with Flash as the page's app bar and returns it.
 */
#include "features/chat_list/presentation/list_page_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QWidget>

#include "core/layout/content_box.h"
#include "core/navigation/navigator.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

QWidget* listPageBar(QWidget* page, const QString& title, const QString& name, double maxWidth,
                     const QWidget* themeFrom) {
    const ZtTokens tokens = zt(themeFrom ? themeFrom : page);
    auto* bar = new QWidget(page);
    bar->setObjectName(name + QStringLiteral("-app-bar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 16, 8);
    row->setSpacing(8);
    auto* back = new QToolButton(bar);
    back->setObjectName(name + QStringLiteral("-back"));
    back->setAutoRaise(true);
    setThemedIcon(back, Glyph::arrowBack, &ThemeColors::ink, 24);
    followToolTip(back, &AppLocalizations::tourBack);
    back->setIconSize(QSize(24, 24));
    back->setFixedSize(40, 40);
    // With `page` as the connection's context, Qt drops the connection when the page is destroyed,
    // so the lambda never sees a dangling pointer. The navigator is looked up at the click, so the
    // page may be placed under one after the bar is built.
    QObject::connect(back, &QToolButton::clicked, page, [page] {
        if (Navigator* navigator = Navigator::of(page)) {
            navigator->pop();
        }
    });
    row->addWidget(back);
    auto* label = new QLabel(title, bar);
    label->setObjectName(name + QStringLiteral("-title"));
    // Without this QLabel guesses the format, and a title containing tags could be rendered as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(20);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    paintRole(label, QPalette::WindowText, &ThemeColors::ink);
    // The stretch gives the title all the width the fixed button leaves.
    row->addWidget(label, 1);
    auto* capped = new ContentAppBar(maxWidth, bar, std::nullopt, page);
    Flash::setAppBar(page, capped);
    return capped;
}

}  // namespace zt
