// The threads section's choosers: the add-people sheet, the add-to sheet and the name dialog.

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "core/images/instant_image.h"
#include "core/navigation/overlays.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/text_rules.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/glyphs.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/chat/presentation/settings/chat_settings_parts.h"
#include "features/chat/presentation/settings/chat_threads_section.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

namespace {

// One choice of a sheet: leading view, the label over an optional muted subtitle, a trailing glyph;
// a choice that cannot be taken is drawn at half strength and does nothing.
class SheetChoice : public TapArea {
public:
    // An empty onTap is the whole of the disabled state: it goes to TapArea as it is, turns the
    // widget off and picks the faded colours. It is copied to the base rather than moved, so the
    // tests of it in this body still see the caller's function.
    SheetChoice(const QString& key, QWidget* leading, const QString& label, const QString& subtitle,
                Glyph trailing, std::function<void()> onTap, QWidget* parent)
        : TapArea(onTap, parent) {
        setObjectName(key);
        setAccessibleName(label);
        // The cast is needed because std::function converts to bool only explicitly.
        setEnabled(static_cast<bool>(onTap));
        const ZtTokens tokens = zt(parent);
        QColor ink = tokens.colors.ink;
        QColor accent = tokens.colors.primary;
        if (!onTap) {
            ink.setAlphaF(0.5);
            // A choice that can be taken shows its trailing glyph in the primary colour; otherwise
            // the glyph falls back to the muted ink at half alpha, while the label keeps the
            // normal ink at half alpha.
            accent = tokens.colors.inkMuted;
            accent.setAlphaF(0.5);
        }
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 8, 16, 8);
        row->setSpacing(12);
        if (leading) {
            // Callers build the leading view with no parent, so this is where it gets an owner.
            leading->setParent(this);
            row->addWidget(leading, 0, Qt::AlignVCenter);
        }
        auto* words = new QVBoxLayout;
        words->setSpacing(0);
        words->addWidget(new ElidedLabel(label, 15, QFont::DemiBold, ink, this));
        // Without a subtitle no second label is made, so the name alone is centred in the row
        // instead of sitting above a blank line.
        if (!subtitle.isEmpty()) {
            QLabel* below = plainLabel(subtitle, 12, QFont::Normal, tokens.colors.inkMuted, this);
            below->setObjectName(key + QStringLiteral("-subtitle"));
            words->addWidget(below);
        }
        // The stretch gives the words all the spare width, which keeps the trailing glyph at the
        // right edge and lets a long label elide.
        row->addLayout(words, 1);
        row->addWidget(new GlyphIcon(trailing, 20, accent, this), 0, Qt::AlignVCenter);
    }
};

// A sheet's body: the title, then the rows (scrolling past 80 % of the window's height).
QWidget* sheetBody(const QString& key, const QString& title, const QList<QWidget*>& rows, QWidget* context) {
    // Takes over the rows: they arrive in display order, parented to the context or to nothing,
    // and end up owned by the list inside the scroll area. The height limits are worked out once,
    // from the window's height at this moment, so the rows must be complete before the call.
    const ZtTokens tokens = zt(context);
    auto* body = new QWidget(context);
    body->setObjectName(key);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 4, 0, 16);
    column->setSpacing(4);
    QLabel* heading = plainLabel(title, 17, QFont::DemiBold, tokens.colors.ink, body);
    heading->setContentsMargins(16, 0, 16, 8);
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto* list = new QWidget(body);
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    for (QWidget* row : rows) {
        row->setParent(list);
        listColumn->addWidget(row);
    }
    auto* scroll = new QScrollArea(body);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the viewport's width, and with the horizontal bar off, long texts must wrap
    // or elide within it instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    const QWidget* window = context ? context->window() : nullptr;
    // In a window 800 high with a heading of 32, the rows may take 640 - 32 - 40 = 568. With no
    // context to ask for a window, the cap is 480.
    const int cap = window ? int(window->height() * 0.8) - heading->sizeHint().height() - 40 : 480;
    // The floor of 120 keeps the list usable in a very low window: at a height of 200 the same sum
    // gives 88, which is raised to 120.
    scroll->setMaximumHeight(std::max(120, cap));
    // The minimum is what makes the sheet open at its natural size. With a cap of 568, rows
    // needing 156 get a minimum of 156 and show in full, while rows needing 1000 get 568 for both
    // limits and scroll.
    scroll->setMinimumHeight(std::min(std::max(120, cap), list->sizeHint().height()));
    column->addWidget(scroll);
    return body;
}

// Shared by the two choosers, so they open alike. No height factor is set, since sheetBody already
// limits the height of its rows.
BottomSheetOptions sheetOptions() {
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.showDragHandle = true;
    options.heightFactor = std::nullopt;
    return options;
}

// Edits one name of at most kNameLimit graphemes with a live counter. Save and Return both go
// through done(), which hands over the text; Cancel closes without calling onDone_, so the caller
// can tell a cancelled dialog from a name saved as empty.
class ThreadNameDialog : public AppAlertDialog {
public:
    ThreadNameDialog(const QString& current, const QString& hint, std::function<void(QString)> onDone,
                     QWidget* context)
        : AppAlertDialog(context), onDone_(std::move(onDone)) {
        setObjectName(QStringLiteral("thread-rename"));
        const AppLocalizations& texts = AppLocalizations::of(context);
        const ZtTokens tokens = zt(context);
        setTitle(texts.threadRenameTitle());
        auto* content = new QWidget(this);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        field_ = new QLineEdit(content);
        field_->setObjectName(QStringLiteral("thread-rename-field"));
        // A current name over the limit is cut before textChanged is connected, so the handler
        // below does not run for this text; the counter gets its first value from the explicit
        // refreshCounter() call further down.
        field_->setText(TextRules::leftGraphemes(current, ChatThreadsSection::kNameLimit));
        field_->setPlaceholderText(hint);
        column->addWidget(field_);
        counter_ = plainLabel(QString(), 11, QFont::Normal, tokens.colors.inkMuted, content);
        counter_->setObjectName(QStringLiteral("thread-rename-counter"));
        counter_->setAlignment(Qt::AlignRight);
        column->addWidget(counter_);
        setContent(content);
        // The limit is enforced here and not with QLineEdit's maxLength, which counts UTF-16 units
        // and would charge an emoji more than once.
        connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (TextRules::count(text) > ChatThreadsSection::kNameLimit) {
                // setText fires textChanged again with the shortened text. That inner run is
                // within the limit and refreshes the counter, so this outer run has nothing left
                // to do and returns.
                field_->setText(TextRules::leftGraphemes(text, ChatThreadsSection::kNameLimit));
                return;
            }
            refreshCounter();
        });
        connect(field_, &QLineEdit::returnPressed, this, [this] { done(); });
        addAction(texts.cancel(), Action::text, [this] { closeRoute(this); });
        QPushButton* save = addAction(texts.save(), Action::filled, [this] { done(); });
        save->setObjectName(QStringLiteral("thread-rename-save"));
        refreshCounter();
        // The zero timer waits for the event loop, so focus is asked for after the constructor has
        // returned and the dialog can be put on screen. The guarded pointer covers a dialog
        // destroyed before then.
        QTimer::singleShot(0, field_, [field = QPointer<QLineEdit>(field_)] {
            if (field) {
                field->setFocus();
            }
        });
    }

private:
    void refreshCounter() {
        counter_->setText(QStringLiteral("%1/%2")
                              .arg(TextRules::count(field_->text()))
                              .arg(ChatThreadsSection::kNameLimit));
    }
    // The text must be handed over before the route closes: closing wakes askThreadName, which
    // reads the stored answer straight away.
    void done() {
        if (onDone_) {
            onDone_(field_->text());
        }
        closeRoute(this);
    }

    // May be empty; done() then just closes the dialog.
    std::function<void(QString)> onDone_;
    QLineEdit* field_ = nullptr;
    QLabel* counter_ = nullptr;
};

}  // namespace

// Answers the tapped person, or none when the sheet is dismissed or there was nobody to pick. The
// route's own result is ignored; the choice travels through `answer`.
QCoro::Task<std::optional<ChatMember>> showAddPeopleSheet(QWidget* context, QList<ChatMember> candidates) {
    // Shared by this coroutine and the row handlers, so the value a tap writes can be read here
    // once the sheet and its rows are gone.
    auto answer = std::make_shared<std::optional<ChatMember>>();
    // The builder runs inside the overlay code, so it holds the context weakly instead of trusting
    // a raw pointer.
    const QPointer<QWidget> at(context);
    async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [candidates, answer, at]() -> QWidget* {
            const AppLocalizations& texts = AppLocalizations::of(at.data());
            QList<QWidget*> rows;
            // The rows need the body in order to close it, but the body is made from the rows. The
            // handlers therefore share this slot, which is filled once the body exists and read
            // only at the tap.
            auto holder = std::make_shared<QPointer<QWidget>>();
            if (candidates.isEmpty()) {
                QLabel* empty = followMadeText(plainLabel(texts.threadAddPeopleEmpty(), 14, QFont::Normal,
                                                          zt(at.data()).colors.inkMuted, nullptr),
                                               &AppLocalizations::threadAddPeopleEmpty);
                empty->setObjectName(QStringLiteral("thread-candidates-empty"));
                empty->setWordWrap(true);
                empty->setContentsMargins(16, 8, 16, 8);
                rows.append(empty);
            }
            for (const ChatMember& person : candidates) {
                auto* avatar = new CharacterAvatar(nullptr);
                // A radius of 18 makes a circle 36 across, which matches the fixed size below.
                avatar->setAvatar({.name = person.name, .imageUrl = person.picture, .radius = 18});
                avatar->setFixedSize(36, 36);
                rows.append(new SheetChoice(
                    QStringLiteral("thread-candidate-") + person.id, avatar, person.name, QString(),
                    Glyph::add,
                    [answer, holder, person] {
                        *answer = person;
                        // The answer is already stored at this point, so closing can wake the
                        // waiting coroutine at once. The weak pointer skips the close if the body
                        // is gone.
                        if (*holder) {
                            closeRoute(*holder, true);
                        }
                    },
                    at.data()));
            }
            QWidget* body =
                sheetBody(QStringLiteral("thread-add-people"), texts.threadAddPeopleTitle(), rows, at.data());
            *holder = body;
            return body;
        },
        sheetOptions(), QStringLiteral("thread_add_people"));
    // Resumes when the sheet closes, whether by a tap or by dismissal; in the second case `answer`
    // was never written.
    co_await shown;
    const std::optional<ChatMember> chosen = *answer;
    co_return chosen;
}

// Works as showAddPeopleSheet does, with shared answer and late-filled holder, but some choices
// may be blocked. A destination without a thread stands for the chat itself.
QCoro::Task<std::optional<ThreadDestination>> showAddToSheet(QWidget* context, QString name,
                                                             QList<ThreadDestination> destinations) {
    auto answer = std::make_shared<std::optional<ThreadDestination>>();
    const QPointer<QWidget> at(context);
    async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [name, destinations, answer, at]() -> QWidget* {
            const AppLocalizations& texts = AppLocalizations::of(at.data());
            const ZtTokens tokens = zt(at.data());
            auto holder = std::make_shared<QPointer<QWidget>>();
            QList<QWidget*> rows;
            for (const ThreadDestination& place : destinations) {
                // A thread with id t7 gives the key thread-destination-t7, and the chat itself
                // gives thread-destination-chat.
                const QString key = QStringLiteral("thread-destination-") +
                                    (place.thread ? place.thread->id : QStringLiteral("chat"));
                // Membership is tested first, so a place that is both joined and full reads as
                // already in. An open place gets no subtitle at all.
                const QString subtitle =
                    place.alreadyIn ? texts.threadAlreadyIn() : (place.full ? texts.worldFull() : QString());
                // Left empty for a joined or full place, which is how SheetChoice knows to disable
                // the row.
                std::function<void()> tap;
                if (!place.alreadyIn && !place.full) {
                    tap = [answer, holder, place] {
                        *answer = place;
                        if (*holder) {
                            closeRoute(*holder, true);
                        }
                    };
                }
                auto* icon = new GlyphIcon(place.thread ? Glyph::callSplit : Glyph::group, 22,
                                           tokens.colors.primary, nullptr);
                // Only membership changes the trailing glyph: a full place keeps the add glyph,
                // drawn faded, and its subtitle tells why it cannot be taken.
                rows.append(new SheetChoice(key, icon, place.label, subtitle,
                                            place.alreadyIn ? Glyph::check : Glyph::add, tap, at.data()));
            }
            QWidget* body =
                sheetBody(QStringLiteral("thread-add-to"), texts.threadAddToTitle(name), rows, at.data());
            *holder = body;
            return body;
        },
        sheetOptions(), QStringLiteral("thread_add_to"));
    co_await shown;
    const std::optional<ThreadDestination> chosen = *answer;
    co_return chosen;
}

// Answers none when the dialog is cancelled or dismissed, and the field's text when it is saved.
// That text is neither trimmed nor checked for being empty, so the caller has to decide what a
// blank name means.
QCoro::Task<std::optional<QString>> askThreadName(QWidget* context, QString current, QString hint) {
    auto answer = std::make_shared<std::optional<QString>>();
    const QPointer<QWidget> at(context);
    async::SharedResult<QVariant> closed = showAppDialog(
        context,
        [=]() -> QWidget* {
            // The callback only stores the text; the dialog closes itself afterwards, and that
            // ends the wait below.
            return new ThreadNameDialog(
                current, hint, [answer](QString text) { *answer = std::move(text); }, at.data());
        },
        true, QStringLiteral("thread_rename"));
    co_await closed;
    const std::optional<QString> typed = *answer;
    co_return typed;
}

}  // namespace zt
