/*
 * Paints a placeholder page for one tab without child widgets. The constructor picks the title and
 * body by tab and stores them, and paintEvent measures them again on each paint to centre the
 * block of glyph, title and body. An empty body is a valid state that both the accessible name and
 * the layout allow for.
 */
#include "features/home/tab_empty_state.h"

#include <QPainter>
#include <QTextLayout>

#include "core/theme/theme_scope.h"
#include "core/widgets/glyphs.h"
#include "l10n/app_localizations.h"

namespace zt {

namespace {

// The switch has no default, so a compiler can warn when a new tab is left out. The profile tab
// breaks out to the final return, which also gives other values a glyph.
Glyph glyphOf(AppTab tab) {
    switch (tab) {
        case AppTab::chats:
            return Glyph::chatBubbleOutline;
        case AppTab::world:
            return Glyph::publicOutline;
        case AppTab::friends:
            return Glyph::groupOutline;
        case AppTab::characters:
            return Glyph::peopleOutline;
        case AppTab::profile:
            break;
    }
    return Glyph::personOutline;
}

}  // namespace

TabEmptyState::TabEmptyState(AppTab tab, const QWidget* context, QWidget* parent)
    : QWidget(parent), tab_(tab) {
    setObjectName(QStringLiteral("tab-empty-state"));
    const AppLocalizations& l10n = AppLocalizations::of(context);
    switch (tab) {
        case AppTab::chats:
            title_ = l10n.chatsEmptyTitle();
            body_ = l10n.chatsEmptyBody(l10n.world());
            break;
        case AppTab::world:
            title_ = l10n.worldEmptyTitle();
            body_ = l10n.worldEmptySubtitle();
            break;
        case AppTab::friends:
            title_ = l10n.noFriendsYet();
            body_ = l10n.dmEmptyBody();
            break;
        case AppTab::characters:
            title_ = l10n.noCharactersYet();
            body_ = l10n.createFirstCharacter();
            break;
        // The profile tab sets no body, so body_ stays empty.
        case AppTab::profile:
            title_ = l10n.profile();
            break;
    }
    // The text is painted rather than held in labels, so assistive tools can read it only through
    // this name.
    setAccessibleName(body_.isEmpty() ? title_ : title_ + QStringLiteral(". ") + body_);
}

void TabEmptyState::paintEvent(QPaintEvent*) {
    const auto theme = ThemeScope::of(this);
    QPainter painter(this);
    painter.fillRect(rect(),
                     theme->scaffoldBackground.isValid() ? theme->scaffoldBackground : theme->scheme.surface);
    // Keeps 24 pixels free on each side up to a text width of 420: a 400 pixel page gives width
    // 352 and left 24, a 1000 pixel page gives 420 and 290.
    const int width = std::min(this->width() - 48, 420);
    const int left = (this->width() - width) / 2;

    QFont titleFont = font();
    titleFont.setPixelSize(22);
    titleFont.setWeight(QFont::DemiBold);
    QFont bodyFont = font();
    bodyFont.setPixelSize(14);
    const QFontMetrics tm(titleFont);
    const QFontMetrics bm(bodyFont);
    // The body is measured with the same width and wrapping as it is drawn with; the 1000 only
    // leaves room for the lines to wrap into.
    const QRect bodyBox =
        bm.boundingRect(QRect(0, 0, width, 1000), Qt::AlignHCenter | Qt::TextWordWrap, body_);
    // With a title 27 high and a body 34 high the total is 56 + 16 + 27 + 8 + 34 = 141, so on a
    // page 601 high the glyph starts at y = 230. These gaps must match the steps added to y below.
    const int total = 56 + 16 + tm.height() + (body_.isEmpty() ? 0 : 8 + bodyBox.height());
    int y = (height() - total) / 2;

    QColor muted = theme->scheme.onSurfaceVariant;
    paintGlyph(painter, glyphOf(tab_), QRectF((this->width() - 56) / 2.0, y, 56, 56), muted);
    y += 56 + 16;
    painter.setFont(titleFont);
    painter.setPen(theme->scheme.onSurface);
    painter.drawText(QRect(left, y, width, tm.height()), Qt::AlignHCenter | Qt::AlignVCenter,
                     tm.elidedText(title_, Qt::ElideRight, width));
    y += tm.height() + 8;
    if (!body_.isEmpty()) {
        painter.setFont(bodyFont);
        painter.setPen(muted);
        painter.drawText(QRect(left, y, width, bodyBox.height()), Qt::AlignHCenter | Qt::TextWordWrap, body_);
    }
}

}  // namespace zt
