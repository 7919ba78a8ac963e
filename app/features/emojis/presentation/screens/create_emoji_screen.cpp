/*
 * Builds the emoji creation page and runs its three waiting jobs, picking, preview and upload, as
 * coroutines on the UI thread. User actions change the screen's fields first and then call
 * refresh(), which copies those fields into the widgets, so the widgets follow the fields. Preview
 * runs carry a number that is compared with newestRun_ after the wait, which is how a new pick or
 * switching off makes a running job's result void. An upload checks the picture and name, sets
 * busy_, prepares the file, and only then listens for the state holder's answer. Code that resumes
 * after a wait checks a QPointer before it touches the screen.
 */
#include "features/emojis/presentation/screens/create_emoji_screen.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include "core/errors/app_exception.h"
#include "core/layout/content_box.h"
#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/background_remover.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/floating_label_field.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/toggles.h"
#include "features/emojis/domain/emoji_name_rules.h"
#include "features/emojis/presentation/bloc/emoji_bloc.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/shared_result.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Plain text format keeps Qt from reading angle brackets in a translated string as rich text, and
// word wrap lets long translations grow downwards instead of widening the page.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

void tint(QWidget* widget, const QColor& colour) {
    followRole(widget, QPalette::WindowText, colour);
}

// Waits for the first state after now whose upload flag is off; none when the holder or `context`
// goes first.
QCoro::Task<std::optional<EmojiState>> settledUpload(EmojiBloc& bloc, QObject* context,
                                                     const std::function<void()>& start) {
    // Declared outside the block below so that the result and the connections outlive the local
    // completer pointer, which has to be released before the wait begins.
    async::SharedResult<std::optional<EmojiState>> result;
    QMetaObject::Connection heard;
    QMetaObject::Connection closed;
    {
        auto done = std::make_shared<async::Completer<std::optional<EmojiState>>>();
        result = done->result();
        // Listening starts before start() runs, so a state sent while the upload event is being
        // added is not missed. The completed check is needed because more settled states can
        // arrive before the disconnect below, and the result takes one value.
        heard = bloc.listen(context, [done](const EmojiState& state) {
            if (!state.isUploading && !done->isCompleted())
                done->complete(state);
        });
        // Without this a holder destroyed in mid-upload would send no further state; the empty
        // optional tells upload() that there is no outcome to report.
        closed = QObject::connect(&bloc, &QObject::destroyed, context, [done] {
            if (!done->isCompleted())
                done->complete(std::nullopt);
        });
    }
    // Only the two connections hold the completer: when `context` goes first they drop it, and the
    // abandoned result ends this wait instead of this frame keeping it waiting for ever.
    start();
    std::optional<EmojiState> state;
    try {
        state = co_await result;
    } catch (const async::AbandonedResult&) {
        state.reset();
    }
    // Dropping the connections also frees the completer their lambdas share. If the context or
    // holder has already gone, disconnecting a dead connection does nothing.
    QObject::disconnect(heard);
    QObject::disconnect(closed);
    co_return state;
}

}  // namespace

// The picture area: the picked picture (or the processed one) fitted inside, the dim layer and ring
// while a preview runs, the add-photo note without a picture. A click picks.
class CreateEmojiScreen::Preview : public QWidget {
public:
    explicit Preview(CreateEmojiScreen* screen) : QWidget(screen), screen_(screen) {
        setObjectName(u"create-emoji-image"_s);
        setFixedHeight(200);
        ring_ = new ProgressSpinner(28, 3, QColor(Qt::white), this);
        ring_->hide();
        auto* column = new QVBoxLayout(this);
        column->addStretch(1);
        icon_ = new GlyphIcon(Glyph::addPhoto, 48, std::nullopt, this);
        column->addWidget(icon_, 0, Qt::AlignHCenter);
        hint_ = new QLabel(AppLocalizations::of(screen).tapToSelectImage(), this);
        hint_->setAlignment(Qt::AlignCenter);
        column->addWidget(hint_);
        column->addStretch(1);
    }

    // Called on every refresh, so the bytes are compared with those last decoded and an unchanged
    // picture is not decoded again. Bytes that fail to decode leave both picture_ and shownBytes_
    // as they were, while a missing value clears both and brings the note back.
    void showBytes(const std::optional<QByteArray>& bytes, bool dimmed, bool enabled) {
        // A new result replaces the old one without a blank frame: the old picture stays until the
        // new one decoded.
        if (bytes && *bytes != shownBytes_) {
            const QImage next = QImage::fromData(*bytes);
            if (!next.isNull()) {
                picture_ = next;
                shownBytes_ = *bytes;
            }
        } else if (!bytes) {
            picture_ = {};
            shownBytes_.clear();
        }
        icon_->setVisible(picture_.isNull());
        hint_->setVisible(picture_.isNull());
        dimmed_ = dimmed;
        ring_->setVisible(dimmed);
        enabled_ = enabled;
        setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }

protected:
    // The ring is placed by hand, outside the layout: 14 is half its size of 28, so a 400 by 200
    // area puts its corner at 186, 86 and its middle at the centre.
    void resizeEvent(QResizeEvent*) override { ring_->move(width() / 2 - 14, height() / 2 - 14); }
    // The position check lets the user cancel by dragging out of the area before releasing. The
    // pick is detached because an event handler cannot wait for it.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (enabled_ && event->button() == Qt::LeftButton && rect().contains(event->pos()))
            async::detach(screen_->pickImage(), u"CreateEmoji"_s);
    }
    void paintEvent(QPaintEvent*) override {
        const ZtTokens tokens = zt(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const qreal radius = tokens.borderRadius(12);
        // The half-pixel inset puts the 1-pixel border on pixel centres, so it is drawn sharp and
        // its outer half is not cut off at the widget's edge.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath clip;
        clip.addRoundedRect(frame, radius, radius);
        painter.fillPath(clip, tokens.colors.surfaceMuted);
        painter.setClipPath(clip);
        if (!picture_.isNull()) {
            // Taking 16 off each dimension leaves at least 8 pixels of margin on every side. In a
            // 400 by 200 widget the frame is 399 by 199 and the room 383 by 183, so a square
            // picture of 512 is drawn at 183 by 183, centred.
            QSizeF size = QSizeF(picture_.size()).scaled(frame.size() - QSizeF(16, 16), Qt::KeepAspectRatio);
            const QRectF box(frame.center() - QPointF(size.width() / 2, size.height() / 2), size);
            painter.drawImage(box, picture_);
        }
        // Painted after the picture and under the same clip, so the layer darkens the picture and
        // still keeps the rounded corners. An alpha of 85 out of 255 is one third black.
        if (dimmed_)
            painter.fillRect(frame, QColor(0, 0, 0, 85));
        // Clipping ends before the border is drawn, since the clip runs along the middle of the
        // line and would cut away its outer half.
        painter.setClipping(false);
        painter.setPen(QPen(tokens.colors.line, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(clip);
    }

private:
    // Held separately from the parent, because adding this widget to the page's column makes the
    // scrolled body its parent.
    CreateEmojiScreen* screen_;
    ProgressSpinner* ring_;
    GlyphIcon* icon_;
    QLabel* hint_;
    QImage picture_;
    // The bytes picture_ was decoded from, kept to recognise a repeated call with the same
    // picture.
    QByteArray shownBytes_;
    bool dimmed_ = false;
    bool enabled_ = true;
};

CreateEmojiScreen::CreateEmojiScreen(EmojiScreenServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(u"create-emoji-screen"_s);
    setAutoFillBackground(true);
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    // Created once and restarted by setTolerance(). Using the services' clock rather than a QTimer
    // lets the delay be driven by a substituted clock.
    debounce_ = services_.clockOrDefault().createTimer(
        [this] { async::detach(updateBackgroundPreview(), u"CreateEmoji"_s); });

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* bar = followMadeText(new EmojiPageBar(l10n.createEmoji(), kMaxContentWidth, this),
                               &AppLocalizations::createEmoji);
    page->addWidget(bar->frame());
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(16);

    preview_ = new Preview(this);
    column->addWidget(preview_);

    // Holds the switch and the slider; refresh() shows it once a picture that is not a GIF has
    // been picked.
    section_ = new QWidget(body);
    section_->setObjectName(u"create-emoji-background"_s);
    auto* sectionColumn = new QVBoxLayout(section_);
    sectionColumn->setContentsMargins(0, 0, 0, 0);
    auto* switchRow = new QHBoxLayout;
    switchRow->addWidget(new GlyphIcon(Glyph::autoAwesome, 24, tokens.colors.primary, section_));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(followMadeText(plainLabel(l10n.removeWhiteBackground(), section_),
                                    &AppLocalizations::removeWhiteBackground));
    QLabel* subtitle = followMadeText(plainLabel(l10n.removeWhiteBackgroundHint(), section_),
                                      &AppLocalizations::removeWhiteBackgroundHint);
    tint(subtitle, tokens.colors.inkMuted);
    texts->addWidget(subtitle);
    switchRow->addLayout(texts, 1);
    switch_ = new ZtSwitch(section_);
    switch_->setObjectName(u"create-emoji-remove-background"_s);
    followAccessibleName(switch_, &AppLocalizations::removeWhiteBackground);
    // refresh() also calls setChecked(), which can emit this signal. removeBackground_ is already
    // set by then, so the comparison ends the echo instead of starting a second preview run.
    connect(switch_, &ZtSwitch::toggled, this, [this](bool on) {
        if (on != removeBackground_)
            setRemoveBackground(on);
    });
    switchRow->addWidget(switch_);
    sectionColumn->addLayout(switchRow);
    sliderRow_ = new QWidget(section_);
    auto* sliderLine = new QHBoxLayout(sliderRow_);
    sliderLine->setContentsMargins(0, 0, 0, 0);
    sliderLine->addWidget(new GlyphIcon(Glyph::circleOutline, 18, tokens.colors.inkMuted, sliderRow_));
    slider_ = new QSlider(Qt::Horizontal, sliderRow_);
    slider_->setObjectName(u"create-emoji-tolerance"_s);
    // QSlider holds integers, so the tolerance is stored in thousandths: 0.03 to 0.45 becomes 30
    // to 450, and the starting 0.15 becomes 150. The value is set before the signal is connected,
    // so building the page starts no debounce.
    slider_->setRange(int(kMinTolerance * 1000), int(kMaxTolerance * 1000));
    slider_->setValue(int(tolerance_ * 1000));
    connect(slider_, &QSlider::valueChanged, this, [this](int v) {
        if (std::abs(v / 1000.0 - tolerance_) > 1e-9)
            setTolerance(v / 1000.0);
    });
    sliderLine->addWidget(slider_, 1);
    sliderLine->addWidget(new GlyphIcon(Glyph::checkCircle, 18, tokens.colors.primary, sliderRow_));
    sectionColumn->addWidget(sliderRow_);
    column->addWidget(section_);

    name_ = followMadeText(new FloatingLabelField(l10n.emojiName(), body), &AppLocalizations::emojiName);
    name_->setObjectName(u"create-emoji-name"_s);
    setFocusHint(name_, l10n.emojiNameHint());
    // The limit of 32 is repeated in the counter text below, so both have to change together. The
    // counter uses QString::size(), which counts UTF-16 units, so an emoji typed into the field
    // usually counts as two or more.
    name_->lineEdit()->setMaxLength(32);
    name_->setHelperText(l10n.emojiSearchHelper());
    column->addWidget(name_);
    counter_ = new QLabel(u"0/32"_s, body);
    counter_->setAlignment(Qt::AlignRight);
    tint(counter_, tokens.colors.inkMuted);
    column->addWidget(counter_);
    connect(name_->lineEdit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { counter_->setText(u"%1/32"_s.arg(text.size())); });

    auto* info = new QWidget(body);
    info->setObjectName(u"create-emoji-info"_s);
    info->setAutoFillBackground(true);
    paintRole(info, QPalette::Window, &ThemeColors::primaryContainer);
    paintRole(info, QPalette::WindowText, &ThemeColors::onPrimaryContainer);
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(12, 12, 12, 12);
    infoRow->addWidget(new GlyphIcon(Glyph::infoOutline, 20, tokens.colors.onPrimaryContainer, info), 0,
                       Qt::AlignTop);
    QLabel* infoText =
        followMadeText(plainLabel(l10n.emojiInfoHint(), info), &AppLocalizations::emojiInfoHint);
    QFont small = infoText->font();
    small.setPointSizeF(12);
    infoText->setFont(small);
    infoRow->addWidget(infoText, 1);
    column->addWidget(info);

    upload_ = new QPushButton(body);
    upload_->setObjectName(u"create-emoji-upload"_s);
    upload_->setProperty(ZtStyle::kButtonKind, u"filled"_s);
    upload_->setMinimumHeight(48);
    uploadRing_ = new ProgressSpinner(20, 2, tokens.colors.onPrimary, upload_);
    // 14 centres the 20-pixel ring vertically at the button's minimum height of 48; it does not
    // move if the button grows taller.
    uploadRing_->move(16, 14);
    connect(upload_, &QPushButton::clicked, this, [this] { async::detach(upload(), u"CreateEmoji"_s); });
    column->addWidget(upload_);
    column->addStretch(1);

    // The body was made without a parent; setWidget() gives the scroll area ownership of the box
    // that wraps it.
    scroll->setWidget(new ContentBox(kMaxContentWidth, body));
    page->addWidget(scroll, 1);

    // A state change from the holder affects the button and whether the picture area is enabled,
    // so the narrower refreshButton() is enough here. Passing this as the context ties the
    // listener to the page's life.
    if (services_.bloc)
        services_.bloc->listen(this, [this](const EmojiState& state) { refreshButton(state); });
    refresh();
}

// Defined here because the header only forward-declares the timer, and destroying a unique_ptr
// needs the complete type.
CreateEmojiScreen::~CreateEmojiScreen() = default;

// The builder holds the context through a QPointer, so if that widget is destroyed before the page
// is built, the page gets a null parent rather than a dangling one.
void CreateEmojiScreen::open(QWidget* context, EmojiScreenServices services) {
    const QPointer<QWidget> from(context);
    NavigatorUtils::pushPage(context, kRouteName,
                             [services, from] { return new CreateEmojiScreen(services, from); });
}

// Copies the fields into the widgets and may be called at any time once the constructor has built
// them. The processed picture is used only while the switch is on; until the first run ends the
// picked bytes stay visible under the dim layer.
void CreateEmojiScreen::refresh() {
    const bool withPreview = removeBackground_ && processed_;
    preview_->showBytes(withPreview ? processed_ : bytes_, removeBackground_ && processing_,
                        !busy_ && !(services_.bloc && services_.bloc->state().isUploading));
    section_->setVisible(picked_.has_value() && !isGif_);
    switch_->setChecked(removeBackground_);
    switch_->setEnabled(!busy_);
    sliderRow_->setVisible(removeBackground_);
    slider_->setEnabled(!busy_);
    {
        // Signals are blocked because the slider rounds. A tolerance of 0.1234 is shown as 123,
        // and the handler would take that as a user change to 0.123, overwriting the finer value
        // and restarting the debounce.
        const QSignalBlocker still(slider_);
        slider_->setValue(int(std::lround(std::clamp(tolerance_, kMinTolerance, kMaxTolerance) * 1000)));
    }
    refreshButton(services_.bloc ? services_.bloc->state() : EmojiState{});
}

void CreateEmojiScreen::refreshButton(const EmojiState& state) {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    // busy_ covers the time when upload() is still removing the background and the holder does not
    // yet report an upload. Either flag alone would leave a gap in which the button could be
    // pressed again.
    const bool uploading = state.isUploading || busy_;
    upload_->setEnabled(!uploading);
    upload_->setText(uploading ? l10n.uploading() : l10n.uploadEmoji());
    upload_->setIcon(uploading ? QIcon() : glyphIcon(Glyph::send, zt(this).colors.onPrimary, 20));
    uploadRing_->setVisible(uploading);
    preview_->setEnabled(!uploading);
}

// The page can be closed while the picker is open, so self is tested before any member is used. An
// empty result changes nothing, and the earlier picture stays.
QCoro::Task<void> CreateEmojiScreen::pickImage() {
    const QPointer<CreateEmojiScreen> self(this);
    QCoro::Task<std::optional<PickedFile>> picking = services_.pick(this);
    const std::optional<PickedFile> file = co_await std::move(picking);
    if (!self || !file)
        co_return;
    QCoro::Task<void> taking = takePicked(*file);
    co_await std::move(taking);
}

QCoro::Task<void> CreateEmojiScreen::takePicked(PickedFile file) {
    const QString name = file.name();
    // The type is judged by the name's ending alone, ignoring case: "cat.GIF" gives "gif". Without
    // a dot lastIndexOf() returns -1, so the whole name is compared.
    const bool gif = name.mid(name.lastIndexOf(u'.') + 1).toLower() == "gif"_L1;
    QByteArray bytes;
    try {
        // Read before any field changes, so a file that cannot be read leaves the previous
        // picture, its switch and its preview untouched.
        bytes = file.readAsBytes();
    } catch (...) {
        const std::exception& e = caughtException();
        showTopErrorSnackBar(this, failureText(e));
        co_return;
    }
    // A new pick always starts with the switch off.
    picked_ = std::move(file);
    isGif_ = gif;
    bytes_ = std::move(bytes);
    removeBackground_ = false;
    processed_.reset();
    ++newestRun_;  // a run still going belongs to the old picture
    processing_ = false;
    // A debounce started for the old picture would otherwise fire after the pick.
    debounce_->cancel();
    refresh();
}

// Switching on starts a preview at once, without the slider's delay. Switching off discards the
// result and raises the run number, so a worker that finishes later cannot put its picture back.
void CreateEmojiScreen::setRemoveBackground(bool on) {
    removeBackground_ = on;
    if (!on) {
        processed_.reset();
        ++newestRun_;
        processing_ = false;
        debounce_->cancel();
    }
    refresh();
    if (on)
        async::detach(updateBackgroundPreview(), u"CreateEmoji"_s);
}

// Each change restarts the wait, so slider moves at 0, 100 and 200 ms lead to one run at about 380
// ms. If the switch is off when the timer fires, the run returns at its first check.
void CreateEmojiScreen::setTolerance(double value) {
    tolerance_ = std::clamp(value, kMinTolerance, kMaxTolerance);
    refresh();
    debounce_->startSingleShot(kDebounceMs);
}

QCoro::Task<void> CreateEmojiScreen::updateBackgroundPreview() {
    if (!bytes_ || !removeBackground_)
        co_return;
    const QPointer<CreateEmojiScreen> self(this);
    // The number identifies this run. If run 1 at tolerance 0.15 ends after run 2 at 0.20 has
    // started, 1 no longer equals newestRun_ and its result is dropped; processing_ is left alone
    // because it now belongs to run 2.
    const int run = ++newestRun_;
    ++runsStarted_;
    processing_ = true;
    refresh();
    try {
        QCoro::Task<QByteArray> removing = removeWhiteBackgroundInBackground({*bytes_, tolerance_, 512});
        QByteArray png = co_await std::move(removing);
        if (!self || run != newestRun_)
            co_return;  // gone, or a newer run (or pick) took over
        processed_ = std::move(png);
        processing_ = false;
        refresh();
    } catch (...) {
        // An outdated run fails silently, since its error concerns settings the user has left. A
        // current failure keeps processed_, so an earlier result stays on view once the dim layer
        // is lifted.
        if (!self || run != newestRun_)
            co_return;
        processing_ = false;
        refresh();
        showTopErrorSnackBar(
            this, AppLocalizations::of(this).removeWhiteBackground() + u": "_s + caughtFailureText());
    }
}

// Checks come first and leave the page editable when they fail: a missing picture gives a notice,
// a bad name marks the field. From busy_ onwards, each path that ends with the page alive has to
// clear busy_ and refresh, or the controls would stay disabled.
QCoro::Task<void> CreateEmojiScreen::upload() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    if (!picked_) {
        TopSnackBarOptions options;
        options.backgroundColor = zt(this).colors.warning;
        options.icon = glyphIcon(Glyph::errorOutline, zt(this).onWarning(), 20);
        showTopSnackBar(this, l10n.pleaseSelectImageFirst(), options);
        co_return;
    }
    const QString problem = emojiNameError(l10n, name_->text());
    // Set even when there is no problem, so the message of an earlier attempt does not remain.
    name_->setErrorText(problem);
    if (!problem.isEmpty() || !services_.bloc)
        co_return;
    const QPointer<CreateEmojiScreen> self(this);
    busy_ = true;
    refresh();
    // The name is fixed here, before the first wait, because the name field stays editable while
    // the upload runs.
    const QString name = EmojiNameRules::tidy(name_->text());
    PickedFile file = *picked_;
    if (removeBackground_ && bytes_) {
        try {
            // Computed afresh instead of using processed_, which may be absent or belong to an
            // earlier tolerance if the user pressed upload during the debounce or a running
            // preview.
            QCoro::Task<QByteArray> removing = removeWhiteBackgroundInBackground({*bytes_, tolerance_, 512});
            const QByteArray png = co_await std::move(removing);
            file = PickedFile::fromBytes(png, u"nobg_%1.png"_s.arg(services_.clockOrDefault().nowMs()),
                                         u"image/png"_s);
        } catch (...) {
            // The same notice as a failed preview, rather than nothing at all.
            if (self) {
                busy_ = false;
                refresh();
                showTopErrorSnackBar(
                    this, AppLocalizations::of(this).removeWhiteBackground() + u": "_s + caughtFailureText());
            }
            co_return;
        }
        if (!self)
            co_return;
    }
    EmojiBloc* bloc = services_.bloc;
    // The event is handed over as a callback so that settledUpload() can connect its listeners
    // before adding it. The lambda holds its own copies of the file and name.
    QCoro::Task<std::optional<EmojiState>> waiting = settledUpload(*bloc, this, [bloc, file, name] {
        bloc->add(UploadEmoji{file, name});
    });
    const std::optional<EmojiState> settled = co_await std::move(waiting);
    if (!self)
        co_return;
    busy_ = false;
    refresh();
    // No state means the holder went away before answering, so success is unknown: the page stays
    // open, usable again and without a message.
    if (!settled)
        co_return;
    if (!settled->errorMessage) {
        NavigatorUtils::popIfCurrent(this);
        co_return;
    }
    showTopErrorSnackBar(this, *settled->errorMessage);
}

}  // namespace zt
