/*
 * Pairs a check box with a rich-text sentence whose two links open the legal pages. render()
 * rebuilds the sentence's markup and the box's error look from error_, the theme and the language,
 * so a change in one of these ends in a call to it. Links pass through linkTarget() and a
 * replaceable opener shared by all instances. In the signUp variant eventFilter() also lets a
 * click on the sentence toggle the box, using overLink_ to tell plain text from a link.
 */
#include "features/auth/presentation/widgets/terms_checkbox.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

namespace {
// Returns a reference to one function-local static, so setUrlOpener() can assign through it and
// each later click uses the new opener.
std::function<bool(const QUrl&)>& urlOpener() {
    static std::function<bool(const QUrl&)> opener = [](const QUrl& url) {
        return QDesktopServices::openUrl(url);
    };
    return opener;
}
}  // namespace

QUrl legalPageUrl(const QUrl& webBase, const QString& path, const QString& languageCode) {
    QUrl url = webBase;
    QString base = url.path();
    // `path` brings its own leading slash, so those at the end of the base go first: "/app/" with
    // "/terms" gives "/app/terms", and a bare "/" gives "/terms".
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    url.setPath(base + path);
    // setQuery replaces the whole query, so one already present on webBase is not carried over.
    url.setQuery(QStringLiteral("lang=") + QString::fromUtf8(QUrl::toPercentEncoding(languageCode)));
    return url;
}

void TermsCheckbox::setUrlOpener(std::function<bool(const QUrl&)> opener) {
    // An empty function restores the system browser, so the stored opener stays callable.
    urlOpener() = opener ? std::move(opener) : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

TermsCheckbox::TermsCheckbox(TermsVariant variant, QUrl webBase,
                             std::function<void(std::optional<bool>)> onChanged, QWidget* parent)
    : QWidget(parent), variant_(variant), webBase_(std::move(webBase)), onChanged_(std::move(onChanged)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    box_ = new QCheckBox(this);
    box_->setObjectName(QStringLiteral("terms-box"));
    box_->setFixedSize(24, 24);
    row->addWidget(box_, 0, Qt::AlignTop);
    sentence_ = new QLabel(this);
    sentence_->setObjectName(QStringLiteral("terms-sentence"));
    sentence_->setWordWrap(true);
    sentence_->setTextFormat(Qt::RichText);
    sentence_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With this off, QLabel emits linkActivated instead of opening the href itself; the hrefs are
    // just the keys "terms" and "privacy", which linkTarget() turns into addresses.
    sentence_->setOpenExternalLinks(false);
    sentence_->setMouseTracking(true);
    sentence_->installEventFilter(this);
    row->addWidget(sentence_, 1);
    connect(sentence_, &QLabel::linkActivated, this,
            [this](const QString& link) { urlOpener()(linkTarget(link)); });
    connect(sentence_, &QLabel::linkHovered, this, [this](const QString& link) {
        // QLabel sends an empty link when the pointer leaves one. The flag is kept for both
        // variants, but the cursor changes in signIn alone, since in signUp the whole sentence is
        // clickable.
        overLink_ = !link.isEmpty();
        if (variant_ == TermsVariant::signIn) {
            sentence_->setCursor(overLink_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
    });
    // toggled also fires for setChecked() and for clicks on the sentence, so onChanged_ hears of
    // those too, but not when the state stays the same.
    connect(box_, &QCheckBox::toggled, this, [this](bool ticked) {
        if (onChanged_) {
            onChanged_(ticked);
        }
    });
    if (variant_ == TermsVariant::signUp) {
        sentence_->setCursor(Qt::PointingHandCursor);
    }
    // The sentence is read again in each new language.
    followLanguage(
        this, [this](const AppLocalizations&) { render(); }, "sentence");
}

bool TermsCheckbox::isChecked() const {
    return box_->isChecked();
}

void TermsCheckbox::setChecked(bool checked) {
    box_->setChecked(checked);
}

void TermsCheckbox::setError(bool error) {
    if (error_ == error) {
        return;
    }
    error_ = error;
    render();
}

QUrl TermsCheckbox::linkTarget(const QString& link) const {
    // The language is read when the link is used, so the page opens in the one shown at that
    // moment.
    const QString language = AppLocalizations::of(this).localeName();
    return legalPageUrl(
        webBase_, link == QLatin1String("privacy") ? QStringLiteral("/privacy") : QStringLiteral("/terms"),
        language);
}

void TermsCheckbox::render() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    const QColor ink = error_ ? tokens.colors.danger : tokens.colors.inkMuted;
    const QString linkSize =
        variant_ == TermsVariant::signIn ? QStringLiteral("font-size: 12px;") : QString();
    const auto link = [&](const QString& target, const QString& text) {
        return QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: underline; %3\">%4</a>")
            .arg(target, tokens.colors.primary.name(), linkSize, text.toHtmlEscaped());
    };
    const QString lead =
        variant_ == TermsVariant::signIn ? texts.bySigningInAgree() : texts.byCreatingAccountAgree();
    sentence_->setText(
        QStringLiteral("<span style=\"color: %1;\">%2%3%4%5.<br>%6</span>")
            .arg(ink.name(), lead.toHtmlEscaped(), link(QStringLiteral("terms"), texts.termsOfService()),
                 texts.and_().toHtmlEscaped(), link(QStringLiteral("privacy"), texts.privacyPolicy()),
                 texts.termsNoTolerance().toHtmlEscaped()));
    QFont font = sentence_->font();
    font.setPixelSize(13);
    sentence_->setFont(font);
    box_->setProperty(ZtStyle::kError, error_);
    // Setting a dynamic property does not restyle a widget by itself; unpolish and polish make the
    // style take up the box again with the new value.
    box_->style()->unpolish(box_);
    box_->style()->polish(box_);
    box_->update();
}

void TermsCheckbox::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The sentence carries its colours in its markup: draw it again in the new theme.
    if (event->type() == QEvent::ApplicationPaletteChange) {
        render();
    }
}

bool TermsCheckbox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sentence_ && variant_ == TermsVariant::signUp &&
        event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A release over a link is passed on so that the label can activate it. Elsewhere the left
        // button flips the box, and returning true keeps the release from the label.
        if (mouse->button() == Qt::LeftButton && !overLink_) {
            box_->setChecked(!box_->isChecked());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zt
