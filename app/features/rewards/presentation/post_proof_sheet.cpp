/*
 * Builds the sheet that collects proof of a social post, turns a picked picture into an
 * upload-ready JPEG and hands both to the rewards service. User actions enter through
 * pickScreenshot() and send(), which check busy_ and then start a detached coroutine. Those
 * coroutines change screenshot_ and busy_, and rebuild() derives the state of the controls from
 * these fields and the link text. A coroutine may outlive the widget, so each one holds a QPointer
 * and tests it, along with closed_, after its wait. finish() is the way out for both success and
 * cancel, and show() turns the route's answer into a bool.
 */
#include "features/rewards/presentation/post_proof_sheet.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/app_lock/app_lock.h"
#include "core/errors/app_exception.h"
#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/adaptive_button_row.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/rewards/presentation/earn_credits_screen.h"
#include "features/rewards/rewards_service.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcProofSheet, "zt.rewards.proof")

QByteArray screenshotJpeg(const QByteArray& picked) {
    // QImageReader is used instead of QImage::fromData because it can apply the orientation stored
    // in the picture. The size check below then measures the upright picture, so a phone photo
    // stored sideways is held to the right limits.
    QBuffer source;
    source.setData(picked);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    // Both limits hold at once because the aspect ratio is kept: 3200 × 3200 becomes 1600 × 1600,
    // and 1080 × 6400 becomes 540 × 3200. The test in front keeps a smaller picture from being
    // scaled up to the box.
    if (image.width() > 1600 || image.height() > 3200) {
        image = image.scaled(QSize(1600, 3200), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (image.hasAlphaChannel()) {
        // JPEG has no transparency: flatten onto white as a screenshot viewer would show it.
        QImage flat(image.size(), QImage::Format_RGB32);
        // A new QImage starts with uninitialised pixels, so the fill has to come before the
        // drawing.
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        // The painter must let go of flat before it is assigned to image; a QImage copied while
        // being painted would need a deep copy.
        painter.end();
        image = flat;
    }
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "JPEG", 85);
    return jpeg;
}

namespace {

// getOpenFileName runs its own event loop and returns once the dialog is closed, so this coroutine
// finishes without suspending. An empty path means the user cancelled. The QPointer is passed by
// value and so lives in the coroutine's own frame.
QCoro::Task<QString> askForPicture(QPointer<QWidget> parent) {
    co_return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                           u"*.png *.jpg *.jpeg *.webp *.gif *.bmp"_s);
}

}  // namespace

ScreenshotPicker fileScreenshotPicker() {
    // The lambda captures nothing, which matters for a coroutine: its frame would not keep
    // captures alive if the std::function were destroyed during the wait. Cancelling gives
    // nullopt, while an unreadable file or one that does not decode throws, so the caller can tell
    // the two apart.
    return [](QWidget* context) -> QCoro::Task<std::optional<QByteArray>> {
        QPointer<QWidget> parent(context);
        QCoro::Task<QString> asked = AppLock::trip([&] { return askForPicture(parent); });
        const QString path = co_await std::move(asked);
        if (path.isEmpty()) {
            co_return std::nullopt;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error(file.errorString().toStdString());
        }
        const QByteArray jpeg = screenshotJpeg(file.readAll());
        if (jpeg.isEmpty()) {
            throw std::runtime_error("not a picture");
        }
        co_return jpeg;
    };
}

namespace {

// Labels draw with WindowText and buttons with ButtonText; setting both lets one helper serve
// either kind of widget.
void setInk(QWidget* widget, const QColor& colour) {
    followRole(widget, QPalette::WindowText, colour);
    followRole(widget, QPalette::ButtonText, colour);
}

// Scales the picture to fit the given width and kPreviewMaxHeight, then draws it through a rounded
// clip. Bytes that do not decode give a null pixmap.
QPixmap roundedPreview(const QByteArray& bytes, int maxWidth, qreal radius) {
    QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        return {};
    }
    // The lower bound of 1 keeps the box valid for a zero or negative width. A 1600 × 3200 picture
    // in a 352 × 220 box gives 110 × 220.
    const QSize fit = image.size().scaled(QSize(std::max(1, maxWidth), PostProofSheet::kPreviewMaxHeight),
                                          Qt::KeepAspectRatio);
    // boundedTo stops enlargement: a 100 × 50 picture would fit as 352 × 176 but stays at 100 ×
    // 50.
    const QImage scaled =
        image.scaled(fit.boundedTo(image.size()), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap out(scaled.size());
    // The corners outside the clip are never painted, so they need this transparent fill to avoid
    // showing leftover memory.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), scaled.size()), radius, radius);
    painter.setClipPath(clip);
    painter.drawImage(0, 0, scaled);
    return out;
}

}  // namespace

// An empty picker is replaced by the file dialog. The service is held by reference and must
// outlive the sheet. The parameters platform and picker are moved from, so the body reads
// platform_ and picker_ instead.
PostProofSheet::PostProofSheet(int credits, QString platform, RewardsService& rewards,
                               ScreenshotPicker picker, QWidget* parent)
    : QWidget(parent),
      credits_(credits),
      platform_(std::move(platform)),
      rewards_(rewards),
      picker_(picker ? std::move(picker) : fileScreenshotPicker()) {
    setObjectName(u"post-proof-sheet"_s);
    const ZtTokens tokens = zt(parent ? parent : this);
    const QString name = platformName(platform_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 8, 0, 16);
    outer->setSpacing(12);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    // The sheet's panel shows through the scrolling part.
    QPalette clear = scroll->palette();
    // Turning off auto-fill is not enough: QScrollArea::setWidget switches it on again for the
    // content, which then paints its Window colour. With that colour transparent the fill has no
    // visible effect.
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    scroll->setPalette(clear);
    scroll->viewport()->setPalette(clear);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 8, 24, 8);
    column->setSpacing(12);
    auto* title = new QLabel(content);
    // The lambdas given to followText hold copies of the name and the credits, because they can
    // run again on a language change, long after this constructor has returned.
    followText(title, [a = name](const AppLocalizations& t) { return t.earnPostSheetTitle(a); });
    title->setObjectName(u"post-proof-title"_s);
    title->setWordWrap(true);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.35);
    big.setWeight(QFont::DemiBold);
    title->setFont(big);
    column->addWidget(title);
    auto* rules = new QLabel(content);
    followText(rules, [a = credits_](const AppLocalizations& t) { return t.earnPostRules(a); });
    rules->setWordWrap(true);
    setInk(rules, tokens.colors.inkMuted);
    column->addWidget(rules);
    column->addWidget(new DisclosureNote(content));

    auto* label = new QLabel(content);
    followText(label, [a = name](const AppLocalizations& t) { return t.earnPostLinkLabel(a); });
    setInk(label, tokens.colors.inkMuted);
    column->addWidget(label);
    link_ = new QLineEdit(content);
    link_->setObjectName(u"post-proof-link"_s);
    followAccessibleName(link_, [a = name](const AppLocalizations& t) { return t.earnPostLinkLabel(a); });
    link_->addAction(glyphIcon(Glyph::link, tokens.colors.inkMuted, 20), QLineEdit::LeadingPosition);
    link_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    link_->setMinimumHeight(44);
    // Each edit goes through rebuild() so that the send button follows ready(). Return calls
    // send() directly, without regard to the button's enabled state, which is why send() repeats
    // the checks.
    connect(link_, &QLineEdit::textChanged, this, &PostProofSheet::rebuild);
    connect(link_, &QLineEdit::returnPressed, this, &PostProofSheet::send);
    column->addWidget(link_);

    preview_ = new QLabel(content);
    preview_->setObjectName(u"post-proof-preview"_s);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->hide();
    column->addWidget(preview_);

    pick_ = new QPushButton(glyphIcon(Glyph::addPhoto, tokens.colors.primary, 20), QString(), content);
    setThemedIcon(pick_, Glyph::addPhoto, &ThemeColors::primary, 20);
    pick_->setObjectName(u"post-proof-screenshot"_s);
    pick_->setProperty(ZtStyle::kButtonKind, u"outlined"_s);
    pick_->setCursor(Qt::PointingHandCursor);
    connect(pick_, &QPushButton::clicked, this, &PostProofSheet::pickScreenshot);
    column->addWidget(pick_);
    column->addStretch(1);
    // The content already has its layout here; QScrollArea needs that to be in place before
    // setWidget for the content to be sized properly.
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto* buttons = new QWidget(this);
    auto* row = new AdaptiveButtonRow(12, 10, buttons);
    row->setContentsMargins(24, 0, 24, 0);
    cancel_ = new QPushButton(buttons);
    followText(cancel_, &AppLocalizations::cancel);
    cancel_->setObjectName(u"post-proof-cancel"_s);
    cancel_->setProperty(ZtStyle::kButtonKind, u"outlined"_s);
    cancel_->setCursor(Qt::PointingHandCursor);
    connect(cancel_, &QPushButton::clicked, this, [this] { finish(false); });
    row->addWidget(cancel_);
    send_ = new QPushButton(buttons);
    followText(send_, &AppLocalizations::earnPostSend);
    send_->setObjectName(u"post-proof-send"_s);
    send_->setProperty(ZtStyle::kButtonKind, u"filled"_s);
    send_->setCursor(Qt::PointingHandCursor);
    send_->setMinimumHeight(44);
    auto* inner = new QHBoxLayout(send_);
    inner->setContentsMargins(0, 0, 0, 0);
    spinner_ = new ProgressSpinner(18, 2, tokens.colors.onPrimary, send_);
    spinner_->hide();
    inner->addStretch(1);
    inner->addWidget(spinner_);
    inner->addStretch(1);
    connect(send_, &QPushButton::clicked, this, &PostProofSheet::send);
    row->addWidget(send_);
    outer->addWidget(buttons);
    // This must stay last, since rebuild() uses the link field, preview, spinner and all three
    // buttons without null checks. It also gives the screenshot button its first text.
    rebuild();
}

// Opens the sheet and waits for its route to end. The builder lambda keeps a pointer to the
// service and a guarded parent, as it may run after this call has suspended. The caller keeps the
// service alive until the answer arrives.
QCoro::Task<bool> PostProofSheet::show(QWidget* context, int credits, QString platform,
                                       RewardsService& rewards, ScreenshotPicker picker) {
    QPointer<QWidget> parent(context);
    RewardsService* service = &rewards;
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.showDragHandle = true;
    async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [credits, platform, service, picker, parent] {
            return new PostProofSheet(credits, platform, *service, picker, parent);
        },
        options, u"post-proof"_s);
    const QVariant answer = co_await shown;
    // A sheet dismissed without a result gives an invalid QVariant, which counts as not sent.
    co_return answer.isValid() && answer.toBool();
}

// Either proof is enough, and spaces alone do not count as a link. The link's form is not checked
// here; the server can refuse it with "bad_link".
bool PostProofSheet::ready() const {
    return !link_->text().trimmed().isEmpty() || screenshot_.has_value();
}

void PostProofSheet::pickScreenshot() {
    if (busy_) {
        return;
    }
    async::detach(pick(), u"PostProof"_s);
}

// Cancelling or failing leaves an earlier screenshot in place, and a failure is logged without a
// message to the user. Picking does not set busy_, which belongs to submissions.
QCoro::Task<void> PostProofSheet::pick() {
    QPointer<PostProofSheet> self(this);
    try {
        const std::optional<QByteArray> picked = co_await picker_(this);
        // The order matters: self must be tested before closed_ is read through it, because the
        // sheet may have been destroyed while the picker was open.
        if (!picked || !self || self->closed_) {
            co_return;
        }
        self->screenshot_ = *picked;
        self->rebuild();
    } catch (...) {
        const std::exception& e = caughtException();
        qCDebug(lcProofSheet).noquote() << u"Screenshot not picked: "_s + QString::fromUtf8(e.what());
    }
}

void PostProofSheet::send() {
    if (busy_ || !ready()) {
        return;
    }
    async::detach(submit(), u"PostProof"_s);
}

// QCoro tasks start running at once, so busy_ is already set when send() returns and a second
// press is turned away.
QCoro::Task<void> PostProofSheet::submit() {
    QPointer<PostProofSheet> self(this);
    busy_ = true;
    if (Route* route = Route::of(this)) {
        route->setDismissible(false);
    }
    rebuild();
    // A local copy, because the refusal text needs the platform after the wait, when members may
    // be read only through self.
    const QString platform = platform_;
    std::optional<QString> refused;
    try {
        // submitPost takes its arguments by value, so the upload does not depend on the sheet
        // staying alive. It reports network failures as a RewardsException with the reason
        // "offline", which is why this one catch handles them too.
        co_await rewards_.submitPost(platform, screenshot_, link_->text());
    } catch (const RewardsException& e) {
        refused = e.reason();
    }
    if (!self || self->closed_) {
        co_return;
    }
    // busy_ has to be cleared before finish(), which does nothing while it is set. The route is
    // likewise made dismissible again before the sheet tries to close.
    self->busy_ = false;
    if (Route* route = Route::of(self.data())) {
        route->setDismissible(true);
    }
    if (!refused) {
        self->finish(true);
        co_return;
    }
    self->rebuild();
    showTopErrorSnackBar(self.data(), rewardsRefusal(AppLocalizations::of(self.data()), *refused, platform));
    if (*refused == "month_used"_L1 || *refused == "duplicate_post"_L1) {
        self->finish(false);
    }
}

// closed_ is set only when closeRoute succeeds, so a close that did not happen can be tried again.
// Once set, it makes a second finish() harmless and tells a pending pick to drop its picture.
void PostProofSheet::finish(bool sent) {
    if (closed_ || busy_) {
        return;
    }
    if (closeRoute(this, sent)) {
        closed_ = true;
    }
}

// Brings the controls in line with busy_, screenshot_ and the link text. Call it after changing
// either field.
void PostProofSheet::rebuild() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    link_->setEnabled(!busy_);
    pick_->setEnabled(!busy_);
    cancel_->setEnabled(!busy_);
    pick_->setText(screenshot_ ? texts.earnPostChangeScreenshot() : texts.earnPostAddScreenshot());
    if (screenshot_) {
        // 48 is the content column's left and right margins, 24 each, so a 400 wide sheet gives a
        // 352 wide preview. The minimum of 120 covers the time before layout, when the width means
        // little.
        const int width = std::max(120, this->width() - 48);
        preview_->setPixmap(roundedPreview(*screenshot_, width, zt(this).borderRadius(12)));
    }
    preview_->setVisible(screenshot_.has_value());
    send_->setEnabled(!busy_ && ready());
    // The label is emptied while busy because the spinner sits in the middle of the same button.
    send_->setText(busy_ ? QString() : texts.earnPostSend());
    spinner_->setVisible(busy_);
}

}  // namespace zt
