/*
 * Supplies what the emoji pages have in common: a bundle of services with fallbacks, the texts for
 * name errors, a framed picture, a hint tied to focus and the top bar. In the bundle, a clock,
 * picker or slot check set by the caller takes precedence, and otherwise the app-wide one is used.
 * The widgets and helper objects made here belong to Qt parents, so callers do not delete them.
 */
#include "features/emojis/presentation/screens/emoji_screen_parts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_lock/app_lock.h"
#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/images/picture_picker.h"
#include "core/layout/content_box.h"
#include "core/navigation/navigator.h"
#include "core/purchases/slot_gate.h"
#include "core/services/emoji_service.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/floating_label_field.h"
#include "core/widgets/theme_follow.h"
#include "features/emojis/domain/emoji_name_rules.h"
#include "features/emojis/presentation/bloc/emoji_bloc.h"
#include "l10n/app_localizations.h"
#include "libs/async/clock.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

// A service that is not registered leaves its field at the default, which is why code using bloc
// or emojis tests them first. The clock and the two hooks are not filled in here.
EmojiScreenServices EmojiScreenServices::fromLocator() {
    EmojiScreenServices services;
    locator::Locator& registry = locator::locator();
    if (registry.isRegistered<EmojiBloc>())
        services.bloc = &registry.get<EmojiBloc>();
    if (registry.isRegistered<EmojiService>())
        services.emojis = &registry.get<EmojiService>();
    return services;
}

// Returns a reference that widgets keep, so a clock set by the caller must outlive them.
async::Clock& EmojiScreenServices::clockOrDefault() const {
    return clock ? *clock : async::defaultClock();
}

QCoro::Task<std::optional<PickedFile>> EmojiScreenServices::pick(QWidget* context) const {
    // The member hook has the same name as the free function and hides it inside this struct,
    // hence the zt:: qualifier in the fallback below.
    if (pickPicture) {
        QCoro::Task<std::optional<PickedFile>> picking = pickPicture(context);
        co_return co_await std::move(picking);
    }
    // Returning from the system's file dialog must not count as leaving the app.
    QCoro::Task<std::optional<PickedFile>> picking =
        AppLock::trip([context] { return zt::pickPicture(context); });
    co_return co_await std::move(picking);
}

// Tries three answers in order: the caller's own check, a plain yes when there is no emoji
// service, and finally the shared slot gate. A false result means that the caller should not go on
// to create.
QCoro::Task<bool> EmojiScreenServices::slotFree(QWidget* context) const {
    if (ensureSlot) {
        QCoro::Task<bool> asking = ensureSlot(context);
        const bool free = co_await std::move(asking);
        co_return free;
    }
    if (!emojis)
        co_return true;  // nothing to ask: the service has the last word
    // The callbacks capture this local pointer instead of this, so they do not need the services
    // bundle, which lives inside a page, while the question is open.
    EmojiService* service = emojis;
    QCoro::Task<bool> asking = ensureFreeSlot(
        context, emojiSlotCopy(), [service] { return service->getEmojiSlots(); },
        [service](int expectedCost, int packs) { return service->purchaseEmojiSlots(expectedCost, packs); });
    const bool free = co_await std::move(asking);
    co_return free;
}

// An empty result means that the name is acceptable. An empty name gets its own message, and the
// remaining problems share one.
QString emojiNameError(const AppLocalizations& l10n, const QString& text) {
    const std::optional<EmojiNameProblem> problem = EmojiNameRules::problemWith(text);
    if (!problem)
        return {};
    return *problem == EmojiNameProblem::empty ? l10n.pleaseEnterAName() : l10n.emojiNameValidation();
}

// The parent also provides the theme colours. The frame is fixed at side by side with margins of
// 8, so a side of 200 leaves 184 for the picture.
QWidget* emojiPictureBox(const CustomEmoji& emoji, int side, QWidget* parent) {
    const ZtTokens tokens = zt(parent);
    auto* frame = new QWidget(parent);
    frame->setObjectName(u"emoji-picture"_s);
    frame->setFixedSize(side, side);
    frame->setAutoFillBackground(true);
    paintRole(frame, QPalette::Window, &ThemeColors::surfaceMuted);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(8, 8, 8, 8);
    InstantImageOptions options;
    options.fit = ImageFit::contain;
    auto* picture = new InstantImage(AppImages::emoji(emoji.url, true), options, frame);
    // Copied into both painters, because they run long after the local tokens are gone.
    const QColor muted = tokens.colors.inkMuted;
    picture->setPlaceholder([muted](QPainter& painter, const QRectF& box) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(muted, 2, Qt::SolidLine, Qt::RoundCap));
        // Three quarters of a circle, clockwise from the top, in sixteenths of a degree.
        painter.drawArc(QRectF(box.center() - QPointF(10, 10), QSizeF(20, 20)), 90 * 16, -270 * 16);
        painter.restore();
    });
    picture->setErrorPainter([muted](QPainter& painter, const QRectF& box) {
        paintGlyph(painter, Glyph::brokenImage, QRectF(box.center() - QPointF(24, 24), QSizeF(48, 48)),
                   muted);
    });
    column->addWidget(picture);
    return frame;
}

namespace {

// Shows a line edit's placeholder while it has focus and clears it when focus leaves. It is a
// child of the edit it watches, so its raw pointer cannot outlive the edit.
class FocusHint : public QObject {
public:
    FocusHint(QLineEdit* edit, QString hint) : QObject(edit), edit_(edit), hint_(std::move(hint)) {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == edit_ && event->type() == QEvent::FocusIn)
            edit_->setPlaceholderText(hint_);
        else if (watched == edit_ && event->type() == QEvent::FocusOut)
            edit_->setPlaceholderText({});
        // The event is observed, not consumed: returning true would keep the edit from handling
        // its own focus change.
        return false;
    }

private:
    QLineEdit* edit_;
    QString hint_;
};

}  // namespace

// Meant to be called once per field. A second call adds another filter, and since Qt runs the
// newest filter first, the older hint would be written last and win.
void setFocusHint(FloatingLabelField* field, const QString& hint) {
    new FocusHint(field->lineEdit(), hint);
    // A field that already has focus gets no FocusIn event, so its hint is set directly.
    if (field->lineEdit()->hasFocus())
        field->lineEdit()->setPlaceholderText(hint);
}

EmojiPageBar::EmojiPageBar(const QString& title, double maxWidth, QWidget* page) : QWidget(page) {
    const ZtTokens tokens = zt(page);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    auto* back = new QToolButton(this);
    back->setObjectName(QStringLiteral("emoji-page-back"));
    back->setAutoRaise(true);
    setThemedIcon(back, Glyph::arrowBack, &ThemeColors::ink, 24);
    back->setIconSize(QSize(24, 24));
    back->setFixedSize(40, 40);
    connect(back, &QToolButton::clicked, page, [page] {
        // A page that is not inside a navigator gives null here, and the button then does nothing.
        if (Navigator* n = Navigator::of(page))
            n->pop();
    });
    row->addWidget(back);
    title_ = new QLabel(title, this);
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    QFont font = title_->font();
    font.setPixelSize(20);
    font.setWeight(QFont::DemiBold);
    title_->setFont(font);
    row->addWidget(title_, 1);
    auto* end = new QWidget(this);
    trailing_ = new QHBoxLayout(end);
    trailing_->setContentsMargins(0, 0, 0, 0);
    trailing_->setSpacing(4);
    // A minimum and not a fixed width: two actions take 40 + 4 + 40 = 84 px, which moves the
    // title's centre 22 px to the left.
    end->setMinimumWidth(40);  // the title stays centred against the back button
    row->addWidget(end);
    // The frame takes the bar as its content and is itself a child of the page, so a page adds
    // frame() to its layout.
    frame_ = new ContentAppBar(maxWidth, this, std::nullopt, page);
}

// The button shows just an icon, so the tooltip doubles as its name for screen readers. onPressed
// must hold a function, since calling an empty one throws. The button is returned so that the
// caller can name it.
QToolButton* EmojiPageBar::addAction(Glyph glyph, const QString& tooltip, std::function<void()> onPressed) {
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    setThemedIcon(button, glyph, &ThemeColors::ink, 24);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(40, 40);
    connect(button, &QToolButton::clicked, this, [onPressed = std::move(onPressed)] { onPressed(); });
    trailing_->addWidget(button);
    return button;
}

void EmojiPageBar::addTrailing(QWidget* widget) {
    // The layout moves the widget under the bar's end area, after whatever was added before.
    trailing_->addWidget(widget);
}

}  // namespace zt
