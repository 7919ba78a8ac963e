/*
 * Builds two screens: one sends bug reports and opens a mail to support, the other shows the app's
 * version, a note on its maker and the legal links. In both, open reads a services struct from the
 * locator and pushes a route, and the constructor fills in a missing mail opener or browser
 * launcher. Slow work runs in detached coroutines that hold a copy of alive_ and check it after a
 * wait, before they touch the screen. Small local widgets supply the shared look, and texts are
 * wrapped in the follow helpers so that a language change reaches them.
 */
#include "features/profile/presentation/help_about_screens.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "core/errors/app_exception.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/services/ad_reward_service.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/auth/presentation/widgets/terms_checkbox.h"
#include "features/profile/data/bug_report_service.h"
#include "features/profile/presentation/credits_page.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/sleep.h"
#include "libs/dotenv/dotenv.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

constexpr int kInset = 24;

// A rounded panel on the surface colour holding `content`'s layout.
class Card : public QWidget {
public:
    // Content goes in through column(), with the card as its parent. The card paints just the
    // panel behind it.
    explicit Card(QWidget* parent) : QWidget(parent) {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(16, 16, 16, 16);
        layout_->setSpacing(12);
    }
    QVBoxLayout* column() const { return layout_; }

protected:
    void paintEvent(QPaintEvent*) override {
        const ZtTokens tokens = zt(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(tokens.colors.line, 1));
        painter.setBrush(tokens.colors.surface);
        const qreal r = tokens.borderRadius(12);
        // A pen one pixel wide is centred on its path, so the rectangle is pulled in by half a
        // pixel. On a card 100 wide the line runs from 0.5 to 99.5 and fills whole pixels; at 0 to
        // 100 half of it would be cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    }

private:
    QVBoxLayout* layout_;
};

// A glyph drawn at `size` in `colour`.
class GlyphMark : public QWidget {
public:
    GlyphMark(Glyph glyph, int size, QColor colour, QWidget* parent)
        : QWidget(parent), glyph_(glyph), colour_(std::move(colour)) {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintGlyph(painter, glyph_, QRectF(rect()), colour_);
    }

private:
    Glyph glyph_;
    QColor colour_;
};

QLabel* textLabel(const QString& text, QWidget* parent, const QColor& colour, double scale = 1.0,
                  bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    followRole(label, QPalette::WindowText, colour);
    QFont f = label->font();
    // Scales the size the label already has and does not set a fixed one: 10 points at a scale of
    // 1.2 become 12.
    f.setPointSizeF(f.pointSizeF() * scale);
    f.setBold(bold);
    label->setFont(f);
    return label;
}

QLabel* heading(const QString& text, QWidget* parent) {
    return textLabel(text, parent, zt(parent).colors.ink, 1.1, true);
}

// A tappable row: a leading glyph, a title (and an optional subtitle), a trailing glyph.
class LinkRow : public QWidget {
public:
    // An empty subtitle adds no label at all, so the title stays centred against the glyphs. The
    // callback runs for as long as the row exists, so what it captures must live that long too.
    LinkRow(Glyph leading, const QString& title, const QString& subtitle, Glyph trailing,
            std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), onTap_(std::move(onTap)) {
        const ZtTokens tokens = zt(parent);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 6, 0, 6);
        row->setSpacing(16);
        row->addWidget(new GlyphMark(leading, 24, tokens.colors.inkMuted, this));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(textLabel(title, this, tokens.colors.ink));
        if (!subtitle.isEmpty()) {
            texts->addWidget(textLabel(subtitle, this, tokens.colors.inkMuted, 0.9));
        }
        row->addLayout(texts, 1);
        row->addWidget(new GlyphMark(trailing, 20, tokens.colors.inkMuted, this));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acts on release, and only while the pointer is still inside the row, so dragging away
        // before letting go cancels the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
            onTap_();
        }
    }

private:
    std::function<void()> onTap_;
};

QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // The line has no paint code of its own: what shows is the widget's background in the Window
    // colour, so without this flag it would be invisible.
    line->setAutoFillBackground(true);
    followRole(line, QPalette::Window, zt(parent).colors.line);
    return line;
}

// The page body: a scrolling column with the standard inset.
QVBoxLayout* scrollingColumn(CreditsPageFrame* frame) {
    // Returns the column and not the page. Callers get the page back through
    // column->parentWidget(), which works because the layout is installed on it, and use it as the
    // parent of what they add.
    auto* scroll = new QScrollArea(frame);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(16);
    scroll->setWidget(page);
    // With the page and the viewport both left unpainted, the frame's own background shows
    // through.
    scroll->viewport()->setAutoFillBackground(false);
    frame->setBody(scroll);
    return column;
}

}  // namespace

// ---- Help & Feedback ----

HelpFeedbackServices HelpFeedbackServices::fromLocator() {
    // When no report service is registered submitReport stays empty, and runSubmit treats that as
    // a failed submission. The lambda keeps a plain pointer, so the service has to outlive the
    // screen. openMail is left for the constructor to fill.
    HelpFeedbackServices services;
    locator::Locator& registry = locator::locator();
    if (registry.isRegistered<BugReportService>()) {
        BugReportService* reports = &registry.get<BugReportService>();
        services.submitReport = [reports](QString description, QString languageTag) {
            return reports->submitBugReport(std::move(description), std::move(languageTag));
        };
    }
    return services;
}

QUrl feedbackMailUrl(const QString& supportAddress) {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // In a mailto URL the address is the path, with no host part. The space in the subject is
    // percent-encoded when the URL is written out, giving subject=Zantux%20Feedback.
    url.setPath(supportAddress);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Zantux Feedback"));
    url.setQuery(query);
    return url;
}

// Creates the widgets from top to bottom and calls updateSubmit near the end, because that reads
// report_, counter_, submit_ and spinner_, which have to exist by then.
HelpFeedbackScreen::HelpFeedbackScreen(HelpFeedbackServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("help-feedback-screen"));
    // Filled in only when empty, so a caller can pass its own opener and keep the desktop's mail
    // program out of it.
    if (!services_.openMail) {
        services_.openMail = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    }
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    const ZtTokens tokens = zt(parent ? parent : this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    frame_ = followMadeText(new CreditsPageFrame(l10n.helpFeedback(), this), &AppLocalizations::helpFeedback);
    outer->addWidget(frame_);
    QVBoxLayout* column = scrollingColumn(frame_);
    QWidget* page = column->parentWidget();

    auto* hello = new Card(page);
    auto* greeting = new QHBoxLayout;
    greeting->setSpacing(12);
    greeting->addWidget(new GlyphMark(Glyph::wavingHand, 28, tokens.colors.primary, hello));
    greeting->addWidget(followMadeText(textLabel(l10n.heyThere(), hello, tokens.colors.ink, 1.2, true),
                                       &AppLocalizations::heyThere),
                        1);
    hello->column()->addLayout(greeting);
    QLabel* message = textLabel(QString(), hello, tokens.colors.ink);
    message->setTextFormat(Qt::RichText);
    // Paragraphs at a line height of 1.5.
    QString html;
    // A blank line separates paragraphs, so \"A\\n\\nB\" becomes two p elements. Each piece is
    // escaped because the label reads rich text, where a raw < or & in a translation would be
    // taken as markup.
    for (const QString& paragraph : l10n.feedbackMessage().split(QStringLiteral("\n\n"))) {
        html += QStringLiteral("<p style=\"line-height:150%\">") + paragraph.toHtmlEscaped() +
                QStringLiteral("</p>");
    }
    message->setText(html);
    hello->column()->addWidget(message);
    column->addWidget(hello);

    column->addWidget(followMadeText(heading(l10n.reportABug(), page), &AppLocalizations::reportABug));
    auto* reportCard = new Card(page);
    reportCard->column()->addWidget(
        followMadeText(textLabel(l10n.bugReportInstructions(), reportCard, tokens.colors.inkMuted, 0.95),
                       &AppLocalizations::bugReportInstructions));
    report_ = new QPlainTextEdit(reportCard);
    report_->setObjectName(QStringLiteral("bug-report-field"));
    followPlaceholder(report_, &AppLocalizations::bugReportHint);
    // Tab moves on to the next control and is not typed into the report, so the field can be left
    // with the keyboard.
    report_->setTabChangesFocus(true);
    const int lineHeight = report_->fontMetrics().lineSpacing();
    // Room for five lines of the field's own font plus 20 pixels: with a line spacing of 16 that
    // is 100. Longer reports scroll inside the field.
    report_->setFixedHeight(lineHeight * 5 + 20);
    reportCard->column()->addWidget(report_);
    counter_ = textLabel(QString(), reportCard, tokens.colors.inkMuted, 0.85);
    counter_->setAlignment(Qt::AlignRight);
    reportCard->column()->addWidget(counter_);
    submit_ =
        new QPushButton(glyphIcon(Glyph::send, tokens.colors.onPrimary, 18), l10n.submitReport(), reportCard);
    setThemedIcon(submit_, Glyph::send, &ThemeColors::onPrimary, 18);
    submit_->setObjectName(QStringLiteral("bug-report-submit"));
    submit_->setProperty(ZtStyle::kButtonKind, QStringLiteral("filled"));
    submit_->setMinimumHeight(44);
    // Puts the spinner at the left of the button's face. updateSubmit takes the icon away while it
    // turns.
    auto* busy = new QHBoxLayout(submit_);
    busy->setContentsMargins(16, 0, 0, 0);
    spinner_ = new ProgressSpinner(16, 2, tokens.colors.onPrimary, submit_);
    spinner_->hide();
    busy->addWidget(spinner_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    busy->addStretch(1);
    reportCard->column()->addWidget(submit_);
    column->addWidget(reportCard);
    connect(report_, &QPlainTextEdit::textChanged, this, [this] {
        // Has to come first: updateSubmit then reads the text that has already been cut to the
        // limit.
        limitReport();
        updateSubmit();
    });
    connect(submit_, &QPushButton::clicked, this, &HelpFeedbackScreen::submit);

    column->addWidget(followMadeText(heading(l10n.contact(), page), &AppLocalizations::contact));
    auto* contactCard = new Card(page);
    // Wrapped twice because the row carries two translated texts, the title and the support
    // address, and each wrap names one of them.
    contactCard->column()->addWidget(
        followMadeText(followMadeText(new LinkRow(
                                          Glyph::mail, l10n.emailUs(), l10n.supportAddress(),
                                          Glyph::openInNew, [this] { sendEmail(); }, contactCard),
                                      &AppLocalizations::emailUs),
                       &AppLocalizations::supportAddress));
    column->addWidget(contactCard);
    column->addStretch(1);
    updateSubmit();
    // The button's label depends on submitting_ as well as on the language, so following one fixed
    // text would not do. The whole state is worked out again instead.
    followLanguageChanges(
        this, [this] { updateSubmit(); }, "submit");
}

// A report still under way keeps its own reference to the flag, finds it false after the wait and
// returns.
HelpFeedbackScreen::~HelpFeedbackScreen() {
    *alive_ = false;
}

// Completes when the route is left, and at once when the context has no navigator above it.
QCoro::Task<void> HelpFeedbackScreen::open(QWidget* context) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        co_return;
    }
    HelpFeedbackServices services = HelpFeedbackServices::fromLocator();
    // Built in the context so that it reads the context's catalogue and theme from the start.
    QPointer<QWidget> parent(context);
    async::SharedResult<QVariant> left = navigator->push(std::make_unique<PageRoute>(
        RouteSettings{QStringLiteral("help_feedback"), {}},
        [services, parent] { return new HelpFeedbackScreen(services, parent.data()); }));
    co_await left;
}

// Sizes count UTF-16 units, as QString does, so a character outside the basic plane, such as many
// emoji, uses up two of the allowed number.
void HelpFeedbackScreen::limitReport() {
    const QString text = report_->toPlainText();
    if (text.size() > kMaxReportLength) {
        // Typing or pasting past the limit keeps the first 2000 characters, as a length-capped field.
        const QSignalBlocker block(report_);
        // With 2100 characters the last 100 go. The field's signals are blocked meanwhile, as
        // setPlainText would otherwise emit textChanged and enter this slot again from within. It
        // also puts the cursor at the start, hence the move to the end.
        report_->setPlainText(text.left(kMaxReportLength));
        report_->moveCursor(QTextCursor::End);
    }
    counter_->setText(QStringLiteral("%1/%2").arg(report_->toPlainText().size()).arg(kMaxReportLength));
}

// Works out the button, spinner and counter afresh from submitting_ and the text, so it can be
// called at any time after construction and must be called when submitting_ changes. A report made
// of spaces alone keeps the button disabled.
void HelpFeedbackScreen::updateSubmit() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    submit_->setEnabled(!submitting_ && !report_->toPlainText().trimmed().isEmpty());
    submit_->setText(submitting_ ? l10n.submitting() : l10n.submitReport());
    if (submitting_) {
        // The icon is released from the theme before it is emptied; otherwise a theme change
        // during the submission could bring it back beside the spinner.
        unfollowTheme(submit_, "icon");
        submit_->setIcon(QIcon());
    } else {
        setThemedIcon(submit_, Glyph::send, &ThemeColors::onPrimary, 18);
    }
    spinner_->setVisible(submitting_);
    counter_->setText(QStringLiteral("%1/%2").arg(report_->toPlainText().size()).arg(kMaxReportLength));
}

void HelpFeedbackScreen::submit() {
    const QString text = report_->toPlainText().trimmed();
    // The same conditions as the button's enabled state, tested again so that a direct call cannot
    // send an empty report or a second one in parallel.
    if (text.isEmpty() || submitting_) {
        return;
    }
    async::detach(runSubmit(text), QStringLiteral("HelpFeedback"));
}

QCoro::Task<void> HelpFeedbackScreen::runSubmit(QString text) {
    // Set before the first wait, so submit turns away further calls from here until the end of
    // this coroutine.
    submitting_ = true;
    updateSubmit();
    const std::shared_ptr<bool> alive = alive_;
    // Read before the wait, while the screen certainly exists, and sent along with the report.
    const QString language = AppLocalizations::of(this).localeName();
    bool sent = false;
    try {
        if (!services_.submitReport) {
            // Thrown so that a missing service takes the same way as a failed one: the handler
            // below catches it and the error snackbar follows.
            throw std::runtime_error("bug reports are not available");
        }
        co_await services_.submitReport(text, language);
        sent = true;
    } catch (...) {
        // The reason is dropped and only the outcome kept, so the check on alive and the clean-up
        // below are written once for both results.
        sent = false;
    }
    if (!*alive) {
        co_return;  // the screen was left: no snackbar
    }
    // Looked up after the wait, so the message uses the language in force now, which may differ
    // from the one sent with the report.
    const AppLocalizations& l10n = AppLocalizations::of(this);
    if (sent) {
        // Clearing emits textChanged while submitting_ is still true, so the button keeps its busy
        // look until the last two lines. A failed report is not cleared and can be sent again as
        // it stands.
        report_->clear();
        showTopSuccessSnackBar(this, l10n.bugReportSubmittedThankYou());
    } else {
        showTopErrorSnackBar(this, l10n.failedToSubmitReport());
    }
    submitting_ = false;
    updateSubmit();
}

void HelpFeedbackScreen::sendEmail() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    // The opener answers false when the URL could not be handed over, and the user is then told
    // instead of seeing nothing happen.
    if (!services_.openMail(feedbackMailUrl(l10n.supportAddress()))) {
        showTopInfoSnackBar(this, l10n.noEmailAppFoundEmail());
    }
}

// ---- About ----

AboutServices AboutServices::fromLocator() {
    AboutServices services;
    locator::Locator& registry = locator::locator();
    // Without the ad service both privacy callbacks stay empty; loadPrivacyOptions then returns at
    // once and the privacy row stays hidden.
    if (registry.isRegistered<AdRewardService>()) {
        AdRewardService* ads = &registry.get<AdRewardService>();
        services.privacyOptionsRequired = [ads] { return ads->isPrivacyOptionsRequired(); };
        services.showPrivacyOptions = [ads](QWidget*) {
            async::detach(ads->showPrivacyOptionsForm(), QStringLiteral("About"));
        };
    }
    // An unset WEB_APP_URL leaves the base empty, and openLegal checks the finished address before
    // it launches anything. The company name falls back to the product's.
    services.webBase = QUrl(dotenv::env().get(QStringLiteral("WEB_APP_URL"), QString()));
    services.companyName = dotenv::env().get(QStringLiteral("COMPANY_NAME"), QStringLiteral("Zantux"));
    return services;
}

// Builds the page with the version line and the privacy row hidden, then starts the two coroutines
// that may reveal them.
AboutScreen::AboutScreen(AboutServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("about-screen"));
    if (!services_.launcher) {
        services_.launcher = externalBrowserLauncher();
    }
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    const ZtTokens tokens = zt(parent ? parent : this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = followMadeText(new CreditsPageFrame(l10n.about(), this), &AppLocalizations::about);
    outer->addWidget(frame);
    QVBoxLayout* column = scrollingColumn(frame);
    QWidget* page = column->parentWidget();

    // The product: a book in a rounded square, the name, the version once known.
    class ProductMark : public QWidget {
    public:
        explicit ProductMark(QWidget* parent) : QWidget(parent) { setFixedSize(80, 80); }

    protected:
        void paintEvent(QPaintEvent*) override {
            const ZtTokens t = zt(this);
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(t.colors.primaryContainer);
            painter.drawRoundedRect(QRectF(rect()), 20, 20);
            // The glyph takes 40 of the 80 pixels, with 20 left free on each side.
            paintGlyph(painter, Glyph::menuBook, QRectF(20, 20, 40, 40), t.colors.onPrimaryContainer);
        }
    };
    column->addWidget(new ProductMark(page), 0, Qt::AlignHCenter);
    QLabel* name = textLabel(QStringLiteral("Zantux"), page, tokens.colors.ink, 1.5, true);
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    version_ = textLabel(QString(), page, tokens.colors.inkMuted);
    version_->setObjectName(QStringLiteral("about-version"));
    version_->setAlignment(Qt::AlignCenter);
    // Stays hidden until loadPackageInfo has a text for it, so a failed lookup leaves no empty
    // line. versionText relies on this state.
    version_->hide();
    column->addWidget(version_);

    auto* maker = new Card(page);
    auto* makerTitle = new QHBoxLayout;
    makerTitle->setSpacing(10);
    makerTitle->addWidget(new GlyphMark(Glyph::favorite, 22, tokens.colors.danger, maker));
    makerTitle->addWidget(
        followMadeText(textLabel(l10n.madeBySoloDeveloper(), maker, tokens.colors.ink, 1.05, true),
                       &AppLocalizations::madeBySoloDeveloper),
        1);
    maker->column()->addLayout(makerTitle);
    maker->column()->addWidget(
        followMadeText(textLabel(l10n.aboutDescription(), maker, tokens.colors.inkMuted),
                       &AppLocalizations::aboutDescription));
    column->addWidget(maker);

    column->addWidget(followMadeText(heading(l10n.legal(), page), &AppLocalizations::legal));
    auto* legal = new Card(page);
    legal->column()->setSpacing(4);
    legal->column()->addWidget(
        followMadeText(new LinkRow(
                           Glyph::description, l10n.termsOfService(), QString(), Glyph::openInNew,
                           [this] { openLegal(QStringLiteral("terms")); }, legal),
                       &AppLocalizations::termsOfService));
    legal->column()->addWidget(divider(legal));
    legal->column()->addWidget(
        followMadeText(new LinkRow(
                           Glyph::shield, l10n.privacyPolicy(), QString(), Glyph::openInNew,
                           [this] { openLegal(QStringLiteral("privacy")); }, legal),
                       &AppLocalizations::privacyPolicy));
    privacyDivider_ = divider(legal);
    // The divider belongs to the row below it. loadPrivacyOptions shows the two together; a
    // divider on its own would leave a stray line at the bottom of the card.
    privacyDivider_->hide();
    legal->column()->addWidget(privacyDivider_);
    privacyRow_ = followMadeText(new LinkRow(
                                     Glyph::tune, l10n.managePrivacyChoices(), QString(), Glyph::chevronRight,
                                     [this] {
                                         if (services_.showPrivacyOptions) {
                                             services_.showPrivacyOptions(this);
                                         }
                                     },
                                     legal),
                                 &AppLocalizations::managePrivacyChoices);
    privacyRow_->setObjectName(QStringLiteral("about-privacy-choices"));
    privacyRow_->hide();
    legal->column()->addWidget(privacyRow_);
    column->addWidget(legal);

    QLabel* copyright =
        textLabel(QStringLiteral("© ") + services_.companyName, page, tokens.colors.inkMuted, 0.85);
    copyright->setAlignment(Qt::AlignCenter);
    column->addWidget(copyright);
    column->addStretch(1);

    // Started last because a coroutine runs up to its first real wait right here. With no
    // packageInfo service the version label is already filled before the constructor returns, so
    // the widgets both coroutines touch must exist.
    async::detach(loadPackageInfo(), QStringLiteral("About"));
    async::detach(loadPrivacyOptions(), QStringLiteral("About"));
}

// Matters most for loadPrivacyOptions, which can still be pausing between two queries when the
// screen is left.
AboutScreen::~AboutScreen() {
    *alive_ = false;
}

QCoro::Task<void> AboutScreen::open(QWidget* context) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        co_return;
    }
    AboutServices services = AboutServices::fromLocator();
    QPointer<QWidget> parent(context);
    // The services are read before the push and copied into the builder, so the screen works with
    // what was registered when it was opened.
    async::SharedResult<QVariant> left = navigator->push(
        std::make_unique<PageRoute>(RouteSettings{QStringLiteral("about"), {}},
                                    [services, parent] { return new AboutScreen(services, parent.data()); }));
    co_await left;
}

QString AboutScreen::versionText() const {
    // isHidden reports whether the label itself was hidden, whatever its parents do. isVisible
    // would also be false while the screen as a whole is not on display, and the version would
    // then read as empty.
    return version_->isHidden() ? QString() : version_->text();
}

bool AboutScreen::privacyRowShown() const {
    // Asks isHidden for the same reason as versionText.
    return !privacyRow_->isHidden();
}

QUrl AboutScreen::legalUrl(const QString& page) const {
    // The slash is added here, so callers pass a bare name: \"terms\" becomes \"/terms\" and is
    // combined with the web base and the current locale.
    return legalPageUrl(services_.webBase, QLatin1Char('/') + page, AppLocalizations::of(this).localeName());
}

void AboutScreen::openLegal(const QString& page) {
    const QUrl url = legalUrl(page);
    // Both tests are needed: a URL that is just a path counts as valid for QUrl although it has no
    // scheme, and a browser could not open it.
    if (!url.isValid() || url.scheme().isEmpty()) {
        return;  // no web site configured: nothing to open
    }
    async::detach(services_.launcher(url), QStringLiteral("About"));
}

QCoro::Task<void> AboutScreen::loadPackageInfo() {
    const std::shared_ptr<bool> alive = alive_;
    // Used as it is when no packageInfo service is set; otherwise the service's answer replaces
    // it.
    AppVersion info = AppVersion::current();
    if (services_.packageInfo) {
        try {
            info = co_await services_.packageInfo();
        } catch (...) {
            // Returning here touches no member, so it needs no look at alive.
            co_return;  // no version line
        }
    }
    if (!*alive) {
        co_return;
    }
    version_->setText(AppLocalizations::of(this).versionInfo(info.version, info.build));
    version_->show();
}

// Asks up to kPrivacyQueries times with a pause of kPrivacyQueryGapMs after each no, since one no
// is not taken as final. The first yes shows the row and ends the polling; if none comes, the row
// stays hidden.
QCoro::Task<void> AboutScreen::loadPrivacyOptions() {
    if (!services_.privacyOptionsRequired) {
        co_return;
    }
    const std::shared_ptr<bool> alive = alive_;
    // A clock in the services replaces the default one, so the pauses need not run on real time.
    async::Clock& clock = services_.clock ? *services_.clock : async::defaultClock();
    for (int query = 0; query < kPrivacyQueries; ++query) {
        bool required = false;
        try {
            required = co_await services_.privacyOptionsRequired();
        } catch (...) {
            // A failed query counts as a no, so one error does not end the polling.
            required = false;
        }
        // Checked after the handler, so that it covers an answer and a failure alike before the
        // row is touched.
        if (!*alive) {
            co_return;
        }
        if (required) {
            privacyDivider_->show();
            privacyRow_->show();
            co_return;
        }
        co_await async::sleep(clock, kPrivacyQueryGapMs);
        // The screen can be left during the pause as well, and the next round would read services_
        // again.
        if (!*alive) {
            co_return;
        }
    }
}

}  // namespace zt
