/*
 * Builds the join request form in its constructor and then drives sends through it. The button and
 * Ctrl+Enter both end in send(), which locks the controls and detaches run(); run() awaits the
 * caller's onSend, then closes the route with true or unlocks for another try. sending_ is the
 * state these steps share, and setSending() changes it together with the controls and the route. A
 * finished send also sets outcome_, the shared bool that show() hands to the sheet, before it
 * closes.
 */
#include "features/world/presentation/join_request_sheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/content_filter/content_filter_service.h"
#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/text_rules.h"
#include "core/widgets/adaptive_button_row.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/floating_label_field.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/text_limit.h"
#include "features/world/presentation/world_sheet_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

JoinRequestSheet::JoinRequestSheet(DiscoverChat chat, OnSend onSend, ContentFilterService* filter,
                                   QWidget* parent)
    : QWidget(parent), chat_(std::move(chat)), onSend_(std::move(onSend)) {
    setObjectName(u"join-request-sheet"_s);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    const ZtTokens& tokens = zt(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 0, 20, 16);
    column->setSpacing(0);

    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    // The listing's round thumbnail (a globe in a circle without a picture), as the feed shows it.
    QWidget* thumbnail = worldPicture(chat_.thumbnail, 48, 48, 24, this);
    thumbnail->setObjectName(u"join-request-thumbnail"_s);
    head->addWidget(thumbnail, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(
        followMadeText(worldLabel(texts.worldRequestToJoin(), 22, QFont::Normal, tokens.colors.ink, this),
                       &AppLocalizations::worldRequestToJoin));
    // Without a filter the title is shown as it came; with one, the chat's mature mark is passed
    // along as an input of the filtering.
    const QString title = filter ? filter->filterForWorld(chat_.title, chat_.mature) : chat_.title;
    auto* titleText = new ClampedText(title, 2, 14, QFont::Normal, tokens.colors.inkMuted, this);
    titleText->setObjectName(u"join-request-title"_s);
    names->addWidget(titleText);
    head->addLayout(names, 1);
    column->addLayout(head);
    column->addSpacing(16);

    // Trimming serves only the test: a name of nothing but spaces gives the unknown user text,
    // while other names are shown untrimmed.
    const QString owner = chat_.ownerUsername.trimmed().isEmpty() ? texts.unknownUser() : chat_.ownerUsername;
    greeting_ =
        followMadeText(worldLabel(texts.joinRequestIntro(owner), 14, QFont::Normal, tokens.colors.ink, this),
                       [a = owner](const AppLocalizations& t) { return t.joinRequestIntro(a); });
    greeting_->setObjectName(u"join-request-intro"_s);
    column->addWidget(greeting_);
    column->addSpacing(12);

    // The outlined field: its label on the border once it floats, at the top with the hint at rest;
    // three to six lines high, then scrolling.
    box_ = new FloatingLabelField(texts.joinRequestMessageLabel(), 3, 6, this);
    box_->setObjectName(u"join-request-message-box"_s);
    followLanguage(
        box_,
        [box = box_](const AppLocalizations& t) {
            box->setLabel(t.joinRequestMessageLabel());
            box->setHint(t.joinRequestMessageHint());
        },
        "label");
    field_ = box_->textEdit();
    field_->setObjectName(u"join-request-message"_s);
    field_->setTabChangesFocus(true);
    column->addWidget(box_);
    counter_ = worldLabel(QString(), 12, QFont::Normal, tokens.colors.inkMuted, this);
    counter_->setObjectName(u"join-request-count"_s);
    counter_->setAlignment(Qt::AlignRight);
    column->addWidget(counter_);
    field_->installEventFilter(this);
    auto* limit = new PlainTextLimit(field_, kMaxLength);
    const auto count = [this](int n) { counter_->setText(u"%1/%2"_s.arg(n).arg(kMaxLength)); };
    connect(limit, &PlainTextLimit::counted, this, count);
    // The label was made empty and the connection cannot report a count from before it existed, so
    // the first value is written by hand.
    count(limit->count());
    column->addSpacing(8);

    auto* buttons = new AdaptiveButtonRow(12, 10);
    cancel_ =
        followMadeText(worldButton(texts.cancel(), WorldButton::outlined, this), &AppLocalizations::cancel);
    cancel_->setObjectName(u"join-request-cancel"_s);
    send_ = followMadeText(worldButton(texts.joinRequestSend(), WorldButton::filled, this),
                           &AppLocalizations::joinRequestSend);
    send_->setObjectName(u"join-request-send"_s);
    spinner_ = new ProgressSpinner(18, 2, tokens.colors.onPrimary, send_);
    spinner_->hide();
    buttons->addWidget(cancel_);
    buttons->addWidget(send_);
    column->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (!sending_) {
            closeRoute(this, false);
        }
    });
    connect(send_, &QPushButton::clicked, this, [this] { send(); });
}

QCoro::Task<bool> JoinRequestSheet::show(QWidget* context, DiscoverChat chat, OnSend onSend) {
    locator::Locator& registry = locator::locator();
    ContentFilterService* filter =
        registry.isRegistered<ContentFilterService>() ? &registry.get<ContentFilterService>() : nullptr;
    const bool finished = co_await show(context, std::move(chat), std::move(onSend), filter);
    co_return finished;
}

QCoro::Task<bool> JoinRequestSheet::show(QWidget* context, DiscoverChat chat, OnSend onSend,
                                         ContentFilterService* filter) {
    QPointer<QWidget> parent(context);
    // The builder moves chat and onSend out of its own captures, so it is mutable and good for one
    // sheet only; a second call would find them moved from.
    QCoro::Task<bool> shown = showOutcomeSheet<bool>(
        context, u"join-request-sheet"_s,
        [chat = std::move(chat), onSend = std::move(onSend), filter,
         parent](std::shared_ptr<bool> outcome) mutable {
            auto* sheet = new JoinRequestSheet(std::move(chat), std::move(onSend), filter, parent);
            // The constructor does not take the outcome, so a sheet built directly has a null
            // outcome_, which run() checks for.
            sheet->outcome_ = std::move(outcome);
            return sheet;
        });
    const bool finished = co_await std::move(shown);
    co_return finished;
}

void JoinRequestSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Focus is given on the first show only; a later hide and show leaves it where the user put
    // it.
    if (!focused_) {
        focused_ = true;
        field_->setFocus();
    }
}

bool JoinRequestSheet::eventFilter(QObject* watched, QEvent* event) {
    // The field's send key: Ctrl+Enter (a plain Enter starts a new line of the message).
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Return is the main key, Enter the keypad's. The modifier is tested as a bit, not by
        // equality, because the keypad key also carries KeypadModifier. Returning true keeps the
        // editor from acting on the key as well.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            send();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void JoinRequestSheet::setSending(bool sending) {
    sending_ = sending;
    field_->setReadOnly(sending);
    cancel_->setEnabled(!sending);
    send_->setEnabled(!sending);
    send_->setText(sending ? QString() : AppLocalizations::of(this).joinRequestSend());
    spinner_->setVisible(sending);
    if (sending) {
        // Centred anew for each send from the button's current size: an 18 px spinner in a 120 by
        // 40 button goes to (51, 11).
        spinner_->move((send_->width() - spinner_->width()) / 2, (send_->height() - spinner_->height()) / 2);
    }
    if (Route* route = Route::of(this)) {
        route->setDismissible(!sending);
    }
}

void JoinRequestSheet::send() {
    if (sending_) {
        return;
    }
    // The lock must come before run(), because a QCoro task runs at once up to its first
    // suspension. If onSend answered false without suspending, run() would unlock first and a
    // later lock would stay on for good.
    setSending(true);
    async::detach(run(), u"JoinRequestSheet"_s);
}

QCoro::Task<void> JoinRequestSheet::run() {
    QPointer<JoinRequestSheet> self(this);
    // The copy lives in the coroutine frame, so the callable and its captures outlast the sheet if
    // it is deleted during the await. A coroutine lambda reads its captures from that object.
    OnSend onSend = onSend_;
    bool finished = false;
    if (onSend) {
        QCoro::Task<bool> sent = onSend(field_->toPlainText());
        finished = co_await std::move(sent);
    }
    // The sheet may have been deleted during the await; no member may be touched before this test.
    if (!self) {
        co_return;
    }
    if (finished) {
        if (outcome_) {
            *outcome_ = true;
        }
        // Lifts the lock that setSending(true) put on the route. This path skips
        // setSending(false), so sending_ stays true and a further send() is ignored while the
        // sheet closes.
        if (Route* route = Route::of(this)) {
            route->setDismissible(true);
        }
        closeRoute(this, true);
        co_return;
    }
    // Reached on a false answer or without an onSend; the message is still in the field for
    // another try.
    setSending(false);
}

}  // namespace zt
