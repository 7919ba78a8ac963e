/*
 * Supplies the roles pages with shared parts: labels, a yes-or-no dialog, page app bars and a hint
 * text with glyphs set among its words. Both label kinds go through styleLabel(), so they treat
 * text and colour alike. ElidedLabel and InlineGlyphText keep the full text and work out from
 * their width what to draw. retireWidget() takes a discarded widget tree out of use before Qt
 * deletes it.
 */
#include "features/chat/roles/presentation/roles_ui.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVariant>

#include "core/navigation/navigator.h"
#include "core/navigation/overlays.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/theme_follow.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

namespace {

// Plain text format makes a role named "<b>x</b>" appear just as typed. An invalid colour leaves
// the label's palette alone.
void styleLabel(QLabel* label, int pixelSize, QFont::Weight weight, const QColor& colour) {
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    if (colour.isValid()) {
        followRole(label, QPalette::WindowText, colour);
    }
}

}  // namespace

QLabel* plainLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& colour,
                   QWidget* parent) {
    auto* label = new QLabel(parent);
    styleLabel(label, pixelSize, weight, colour);
    label->setText(text);
    return label;
}

// full_ keeps the whole text because elide() overwrites the label's own. The accessible name gets
// the whole text too, so a screen reader is not given the shortened one.
ElidedLabel::ElidedLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& colour,
                         QWidget* parent)
    : QLabel(parent), full_(text) {
    styleLabel(this, pixelSize, weight, colour);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setText(full_);
    setAccessibleName(full_);
}

void ElidedLabel::setFullText(const QString& text) {
    full_ = text;
    setAccessibleName(full_);
    elide();
    // sizeHint() depends on full_, which can change while the shortened text on show stays the
    // same, so the layout has to be told.
    updateGeometry();
}

// Zero width lets a layout shrink the label. QLabel's own minimum follows its text and would hold
// a long name at full width.
QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

// Measured from full_ and not from the text on show; otherwise a shortened label would ask for
// little room and stay short when space came back. A 100 px text without margins asks for 102.
QSize ElidedLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(full_) + m.left() + m.right() + 2,
            fontMetrics().height() + m.top() + m.bottom()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide() {
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, width()));
    // Skips setText() when nothing changes, as it makes QLabel update its geometry and this runs
    // on each resize.
    if (shown != text()) {
        setText(shown);
    }
}

QCoro::Task<bool> askToConfirm(QWidget* context, QString title, QString body, QString confirm, QString key,
                               QColor fill, QColor ink) {
    QPointer<QWidget> guard(context);
    async::SharedResult<QVariant> closed =
        showAppDialog(context, [guard, title, body, confirm, key, fill, ink]() {
            const AppLocalizations& texts = AppLocalizations::of(guard.data());
            const auto theme = ThemeScope::of(guard.data());
            auto* dialog = new AppAlertDialog;
            // Titles name roles and channels as their owners wrote them: never read as markup.
            dialog->titleLabel()->setTextFormat(Qt::PlainText);
            dialog->setTitle(title);
            if (!body.isEmpty()) {
                dialog->setContent(
                    new ClampedText(body, 12, 14, QFont::Normal, theme ? theme->scheme.onSurface : QColor()));
            }
            followMadeText(dialog->addAction(texts.cancel(), AppAlertDialog::Action::text,
                                             [dialog] { closeRoute(dialog, false); }),
                           &AppLocalizations::cancel);
            QPushButton* yes = dialog->addAction(confirm, AppAlertDialog::Action::filled,
                                                 [dialog] { closeRoute(dialog, true); });
            yes->setObjectName(key);
            // Without a valid fill the button keeps its usual look. With one, an invalid ink means
            // that the text colour is derived from the fill. The style sheet lambda holds face and
            // label by value, as both are locals of this block.
            if (fill.isValid()) {
                FollowedColour face;
                face.set(yes, fill, true);
                FollowedColour label;
                label.set(yes, ink.isValid() ? ink : ZtTokens::onColor(fill));
                setThemedStyleSheet(yes, [yes, face, label](const ZtTokens&) {
                    return QStringLiteral(
                               "QPushButton { background: %1; color: %2; border: none; "
                               "border-radius: 18px; padding: 8px 20px; }")
                        .arg(face.at(yes)->name(), label.at(yes)->name());
                });
                // Qt draws a style sheet's corners square once the radius passes half the height, so the
                // pill is kept at least twice its 18 px radius tall.
                yes->setMinimumHeight(36);
            }
            return static_cast<QWidget*>(dialog);
        });
    const QVariant answer = co_await closed;
    // Only the confirm button passes true. Cancel passes false, and a dialog closed without a
    // value gives an empty QVariant, which also reads as false.
    co_return answer.toBool();
}

// Hides the widget at once but leaves its deletion to the event loop, so this can be called from
// one of the widget's own signals. Names are cleared through the whole tree because a search by
// object name could otherwise find an old widget instead of its replacement.
void retireWidget(QWidget* widget) {
    if (!widget) {
        return;
    }
    widget->hide();
    widget->setObjectName(QString());
    for (QObject* child : widget->findChildren<QObject*>()) {
        child->setObjectName(QString());
    }
    widget->deleteLater();
}

QPushButton* kindButton(const QString& label, const char* kind, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    button->setProperty(ZtStyle::kButtonKind, QString::fromLatin1(kind));
    return button;
}

QWidget* pageAppBar(QWidget* page, const QString& titleText, QLabel** title, QWidget* actions,
                    std::function<void()> onBack) {
    const ZtTokens tokens = zt(page);
    auto* bar = new QWidget(page);
    bar->setObjectName(QStringLiteral("page-app-bar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 12, 8);
    row->setSpacing(8);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("page-back"));
    back->setAutoRaise(true);
    setThemedIcon(back, Glyph::arrowBack, &ThemeColors::ink, 24);
    followToolTip(back, &AppLocalizations::tourBack);
    back->setIconSize(QSize(24, 24));
    // With the 8 px margins above and below, the 40 px button makes the bar 56 px high.
    back->setFixedSize(40, 40);
    // With page as the context, the connection ends when the page is destroyed. The navigator is
    // looked up on the click, so none is needed while the bar is being built.
    QObject::connect(back, &QToolButton::clicked, page, [page, onBack] {
        if (onBack) {
            onBack();
        } else if (Navigator* navigator = Navigator::of(page)) {
            navigator->pop();
        }
    });
    row->addWidget(back);
    auto* label = new ElidedLabel(titleText, 20, QFont::DemiBold, tokens.colors.ink, bar);
    label->setObjectName(QStringLiteral("page-title"));
    row->addWidget(label, 1);
    if (actions) {
        row->addWidget(actions);
    }
    if (title) {
        *title = label;
    }
    Flash::setAppBar(page, bar);
    return bar;
}

// Builds the bar with the title in the current language, then lets followText() keep it up to
// date. That needs the label even when the caller passes a null title, hence the local pointer.
QWidget* pageAppBar(QWidget* page, const std::function<QString(const AppLocalizations&)>& titleText,
                    QLabel** title, QWidget* actions, std::function<void()> onBack) {
    QLabel* label = nullptr;
    QWidget* bar = pageAppBar(page, titleText(followedCatalogue(page)), &label, actions, std::move(onBack));
    followText(label, titleText);
    if (title) {
        *title = label;
    }
    return bar;
}

InlineGlyphText::InlineGlyphText(QString text, QChar marker, Glyph glyph, int pixelSize, QColor colour,
                                 QWidget* parent)
    : QWidget(parent),
      text_(std::move(text)),
      marker_(marker),
      glyph_(glyph),
      pixelSize_(pixelSize),
      colour_(std::move(colour)) {
    QFont f = font();
    f.setPixelSize(pixelSize_);
    setFont(f);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag layouts would not ask heightForWidth(), and a text that wraps could be cut
    // off.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    QString spoken = text_;
    // Removing the marker from "Drag ≡ to sort" leaves two spaces in a row, which simplified()
    // joins: "Drag to sort".
    spoken.remove(marker_);
    setAccessibleName(spoken.simplified());
}

int InlineGlyphText::glyphCount() const {
    return int(text_.count(marker_));
}

// Lays the words and glyphs out line by line; paints them when a painter is given. Answers the height.
int InlineGlyphText::flow(int width, QPainter* painter) const {
    const QFontMetrics metrics(font());
    // Glyphs stand slightly larger than the text: 12 px text gets 16 px glyphs, and a line is at
    // least that high.
    const int glyphSize = pixelSize_ + 4;
    const int lineHeight = std::max(metrics.height(), glyphSize);
    int x = 0;
    int y = 0;
    // Pieces: runs of text without spaces or markers, single spaces, and markers.
    QList<QString> pieces;
    // With ≡ as the marker, "Drag ≡ up" is cut into "Drag", a space, ≡, a space and "up". A line
    // can break before a marker even where no space stands.
    QString current;
    for (const QChar c : text_) {
        if (c == marker_ || c == u' ') {
            if (!current.isEmpty()) {
                pieces.append(current);
                current.clear();
            }
            pieces.append(QString(c));
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty()) {
        pieces.append(current);
    }
    for (const QString& piece : pieces) {
        const bool isGlyph = piece.size() == 1 && piece.front() == marker_;
        const int advance = isGlyph ? glyphSize : metrics.horizontalAdvance(piece);
        if (piece == QLatin1String(" ")) {
            // A space at the start of a line takes no room, so the text keeps a straight left
            // edge.
            if (x > 0) {
                x += advance;
            }
            continue;
        }
        // At width 100, a piece of 30 at x 80 would reach 110 and moves to the next line. The x >
        // 0 test lets a word wider than the whole line stay where it is and run over; without it
        // an empty line would come first.
        if (x > 0 && x + advance > width) {
            x = 0;
            y += lineHeight;
        }
        if (painter) {
            if (isGlyph) {
                paintGlyph(*painter, glyph_,
                           QRectF(x, y + (lineHeight - glyphSize) / 2.0, glyphSize, glyphSize), colour_);
            } else {
                painter->setPen(colour_);
                painter->drawText(QRect(x, y, advance + 1, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                                  piece);
            }
        }
        x += advance;
    }
    // y is the top of the last line, so that line's height is added. An empty text still counts as
    // one line.
    return y + lineHeight;
}

// Uses the same layout pass as painting, so the height asked for matches the lines drawn.
int InlineGlyphText::heightForWidth(int width) const {
    return flow(std::max(1, width), nullptr);
}

QSize InlineGlyphText::sizeHint() const {
    return {240, heightForWidth(240)};
}

void InlineGlyphText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    flow(width(), &painter);
}

}  // namespace zt
