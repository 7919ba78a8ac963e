/*
 * Supplies the pieces a role editor is put together from: a row of colour swatches, a dialog for a
 * free colour, and a list for picking several people. The swatch row never marks its own choice; a
 * tap goes out through a callback and the owner answers with setSelected, which redraws the row.
 * The dialog and the sheet are awaited: their buttons close the route with a value, and the
 * coroutine turns that value into a result or none. In the people list the chosen ids are kept
 * apart from the row widgets, so the rows can be thrown away and rebuilt at any time. Nothing here
 * changes a role; the caller acts on the results.
 */
#include "features/chat/roles/presentation/role_editor_parts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/images/instant_image.h"
#include "core/navigation/overlays.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/username_rules.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/avatar_size.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/search_field.h"
#include "core/widgets/user_profile_avatar.h"
#include "features/chat/presentation/widgets/participants_search.h"
#include "features/chat/roles/presentation/role_tag.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "features/dice/presentation/widgets/dice_color_picker.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

// Built once, on the first call, and handed out by reference. ColorChoices makes its swatches in
// this order and later pairs them with the colours by index, so the list must stay fixed while the
// program runs.
const QList<quint32>& rolePalette() {
    static const QList<quint32> palette = {
        0xFF2EAD6B, 0xFF1ABC9C, 0xFF3498DB, 0xFF5865F2, 0xFF9B59B6, 0xFFE91E63, 0xFFE74C3C, 0xFFE67E22,
        0xFFF1C40F, 0xFF11806A, 0xFF206694, 0xFF71368A, 0xFFAD1457, 0xFF992D22, 0xFFA84300, 0xFF607D8B};
    return palette;
}

// Drops the alpha byte and pads with zeros, so 0xFF2EAD6B gives "#2EAD6B" and 0xFF0000FF gives
// "#0000FF". The text is also the tail of a swatch's object name, so changing the format changes
// the keys that ColorChoices::swatch accepts.
QString swatchLabel(quint32 argb) {
    return QStringLiteral("#%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

// The label is the swatch's only text: nothing is written on the circle, so it serves as both the
// tool tip and the accessible name.
ColorSwatch::ColorSwatch(QString label, QWidget* parent) : QAbstractButton(parent) {
    setToolTip(label);
    setAccessibleName(label);
    // Announced as a button that is selected or not.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kSize, kSize);
}

// The checked state mirrors `on` for assistive tools, while painting reads on_. The explicit
// update is needed because setChecked does nothing when the state is unchanged, and a new fill or
// icon would then not show.
void ColorSwatch::setLook(const QColor& fill, bool on, Icon icon) {
    fill_ = fill;
    on_ = on;
    icon_ = icon;
    setChecked(on);
    update();
}

// Works without a theme too: the ring falls back to black and the outline to gray.
void ColorSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto theme = ThemeScope::of(this);
    // The inset leaves room for half of the widest pen: the circle spans 1.5 to 34.5, and a 3 px
    // ring centred on it reaches exactly 0 and 36, so it isn't clipped.
    const QRectF box(1.5, 1.5, kSize - 3, kSize - 3);
    painter.setBrush(fill_);
    if (on_) {
        painter.setPen(QPen(theme ? theme->scheme.onSurface : QColor(Qt::black), 3));
    } else {
        painter.setPen(QPen(theme ? theme->scheme.outlineVariant : QColor(Qt::gray), 1));
    }
    painter.drawEllipse(box);
    // An 18 px mark centred in the 36 px swatch: (36 - 18) / 2 = 9.
    const QRectF mark(9, 9, 18, 18);
    const QColor ink = inkOn(fill_);
    // Being on wins over the icon, so a selected "no colour" swatch shows the check and not the
    // block sign.
    if (on_) {
        paintGlyph(painter, Glyph::check, mark, ink);
    } else if (icon_ == Icon::block) {
        paintGlyph(painter, Glyph::block, mark, ink);
    } else if (icon_ == Icon::picker) {
        paintGlyph(painter, Glyph::colorize, mark, ink);
    }
}

// Taps are only reported, never applied: onChosen gets a palette colour or none, and onCustom asks
// the owner to open its own dialog. Either callback may be empty, in which case the tap does
// nothing.
ColorChoices::ColorChoices(std::function<void(std::optional<quint32>)> onChosen,
                           std::function<void()> onCustom, QWidget* parent)
    : FlowBox(10, parent), onChosen_(std::move(onChosen)), onCustom_(std::move(onCustom)) {
    setObjectName(QStringLiteral("role-colors"));
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    for (const quint32 colour : rolePalette()) {
        auto* swatch = new ColorSwatch(swatchLabel(colour), this);
        swatch->setObjectName(QStringLiteral("role-color-") + swatchLabel(colour));
        connect(swatch, &QAbstractButton::clicked, this, [this, colour] {
            // The read-only flag is looked up at the time of the tap, so setReadOnly takes effect
            // without touching the connections.
            if (!readOnly_ && onChosen_) {
                onChosen_(colour);
            }
        });
        swatches_.append(swatch);
        add(swatch);
    }
    none_ = followMadeText(new ColorSwatch(texts.roleColorNone(), this), &AppLocalizations::roleColorNone);
    none_->setObjectName(QStringLiteral("role-color-none"));
    connect(none_, &QAbstractButton::clicked, this, [this] {
        if (!readOnly_ && onChosen_) {
            onChosen_(std::nullopt);
        }
    });
    add(none_);
    custom_ = followMadeText(new ColorSwatch(texts.custom(), this), &AppLocalizations::custom);
    custom_->setObjectName(QStringLiteral("role-color-custom"));
    connect(custom_, &QAbstractButton::clicked, this, [this] {
        if (!readOnly_ && onCustom_) {
            onCustom_();
        }
    });
    add(custom_);
    // Gives each swatch its fill and ring before the first paint; until then they have only
    // default looks.
    setSelected(std::nullopt);
}

// Selects by exact value over all 32 bits. With 0xFF3498DB the third swatch is on; 0xFF123456 is
// in no swatch, so the custom one turns on and takes that colour; none turns on the "no colour"
// swatch. Exactly one swatch is on afterwards.
void ColorChoices::setSelected(std::optional<quint32> colour) {
    selected_ = colour;
    const auto theme = ThemeScope::of(this);
    bool inPalette = false;
    for (int i = 0; i < swatches_.size(); ++i) {
        // The same index serves both lists because the constructor appended the swatches in
        // palette order.
        const quint32 value = rolePalette()[i];
        const bool on = colour && *colour == value;
        inPalette = inPalette || on;
        swatches_[i]->setLook(QColor::fromRgba(value), on, ColorSwatch::Icon::none);
    }
    none_->setLook(roleFill(this, std::nullopt), !colour, ColorSwatch::Icon::block);
    const bool customOn = colour && !inPalette;
    // Neutral fill for the custom swatch while it is off, with a fixed colour for when there is no
    // theme or its scheme leaves this one unset.
    const QColor highest = theme && theme->scheme.surfaceContainerHighest.isValid()
                               ? theme->scheme.surfaceContainerHighest
                               : QColor(0xE6E0E9);
    custom_->setLook(customOn ? QColor::fromRgba(*colour) : highest, customOn, ColorSwatch::Icon::picker);
}

// Takes the tail of the object name: "none", "custom" or a label such as "#2EAD6B". Returns null
// when no swatch has that name.
ColorSwatch* ColorChoices::swatch(const QString& key) const {
    return findChild<ColorSwatch*>(QStringLiteral("role-color-") + key);
}

// The colour being edited lives in a shared value held by both the picker's callback and this
// coroutine, so it can still be read after the dialog is gone. Without a start colour the picker
// opens on the first palette colour.
QCoro::Task<std::optional<quint32>> pickCustomRoleColor(QWidget* context, std::optional<quint32> start) {
    QPointer<QWidget> guard(context);
    auto picked = std::make_shared<QColor>(QColor::fromRgba(start.value_or(0xFF2EAD6Bu)));
    async::SharedResult<QVariant> closed = showAppDialog(context, [guard, picked]() -> QWidget* {
        const AppLocalizations& texts = AppLocalizations::of(guard.data());
        auto* dialog = new AppAlertDialog;
        dialog->setObjectName(QStringLiteral("role-color-custom-dialog"));
        followTitle(dialog, &AppLocalizations::roleColorPickTitle);
        // Each move of the picker overwrites the shared colour, even if the dialog is cancelled
        // later; the closing answer decides whether it counts.
        auto* picker = new DiceColorPicker(*picked, [picked](const QColor& colour) { *picked = colour; });
        picker->setFixedWidth(320);
        dialog->setContent(picker);
        followMadeText(dialog->addAction(texts.cancel(), AppAlertDialog::Action::text,
                                         [dialog] { closeRoute(dialog, false); }),
                       &AppLocalizations::cancel);
        QPushButton* done = followMadeText(dialog->addAction(texts.done(), AppAlertDialog::Action::filled,
                                                             [dialog] { closeRoute(dialog, true); }),
                                           &AppLocalizations::done);
        done->setObjectName(QStringLiteral("role-color-custom-done"));
        return dialog;
    });
    const QVariant answer = co_await closed;
    // Cancel closes with false, and a dialog dismissed without an answer leaves an invalid
    // variant, which also reads as false. Both come back as none.
    if (!answer.toBool()) {
        co_return std::nullopt;
    }
    // Forces full opacity whatever alpha the picker left: 0x80123456 becomes 0xFF123456.
    co_return quint32(0xFF000000u | (picked->rgba() & 0xFFFFFFu));
}

// A blank name or one that looks like a UUID gives the fallback, and "  Ann " gives "Ann".
QString displayNameOf(const QString& username, const QString& unknownUser) {
    const QString trimmed = username.trimmed();
    return trimmed.isEmpty() || looksLikeUuid(trimmed) ? unknownUser : trimmed;
}

// With no candidates the search field and the list are never made, so list_ and rows_ stay null,
// and shownIds and refilter test for that. The Done button is made in both cases.
AddPeoplePanel::AddPeoplePanel(QList<ChatParticipant> candidates, QHash<QString, QStringList> characterNames,
                               ChatRoles roles, QWidget* parent)
    : QWidget(parent),
      candidates_(std::move(candidates)),
      characterNames_(std::move(characterNames)),
      roles_(std::move(roles)) {
    setObjectName(QStringLiteral("role-add-people-sheet"));
    // Stable, so names that differ only in case, such as "Ann" and "ann", keep the order they came
    // in. The raw username is compared, not the fallback shown for a blank one.
    std::stable_sort(candidates_.begin(), candidates_.end(),
                     [](const ChatParticipant& a, const ChatParticipant& b) {
                         return a.username.toLower() < b.username.toLower();
                     });
    const ZtTokens tokens = zt(parent ? parent : this);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 12);
    column->setSpacing(8);
    column->addWidget(
        followMadeText(plainLabel(texts.roleAddPeople(), 18, QFont::DemiBold, tokens.colors.ink, this),
                       &AppLocalizations::roleAddPeople));
    if (candidates_.isEmpty()) {
        QLabel* empty = followMadeText(
            plainLabel(texts.roleAddPeopleEmpty(), 14, QFont::Normal, tokens.colors.inkMuted, this),
            &AppLocalizations::roleAddPeopleEmpty);
        empty->setObjectName(QStringLiteral("role-add-people-empty"));
        empty->setWordWrap(true);
        column->addWidget(empty);
    } else {
        field_ = followMadeText(new SearchField(texts.participantsSearchHint(), QMargins(0, 0, 0, 0), this),
                                &AppLocalizations::participantsSearchHint);
        followPlaceholder(field_->lineEdit(), &AppLocalizations::participantsSearchHint);
        field_->setObjectName(QStringLiteral("role-add-people-search"));
        field_->setOnChanged([this](const QString& text) { setSearch(text); });
        column->addWidget(field_);
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        list_ = new QWidget(scroll);
        rows_ = new QVBoxLayout(list_);
        rows_->setContentsMargins(0, 0, 0, 0);
        rows_->setSpacing(0);
        scroll->setWidget(list_);
        column->addWidget(scroll, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = followMadeText(kindButton(texts.cancel(), "text", this), &AppLocalizations::cancel);
    // Closes without a value, which showAddPeopleSheet reports as none.
    connect(cancel, &QPushButton::clicked, this, [this] { closeRoute(this); });
    buttons->addWidget(cancel);
    done_ = followMadeText(kindButton(texts.done(), "filled", this), &AppLocalizations::done);
    done_->setObjectName(QStringLiteral("role-add-people-done"));
    connect(done_, &QPushButton::clicked, this, &AddPeoplePanel::finish);
    buttons->addWidget(done_);
    column->addLayout(buttons);
    // Has to come last: it uses done_ and, when there are candidates, fills the list for the first
    // time.
    refilter();
}

// Collects the ids by walking the candidates, because the set of chosen ids has no order of its
// own; the result follows the sorted list. People hidden by the current search are included if
// they were chosen. The empty test matters for direct calls, which a disabled button doesn't stop.
void AddPeoplePanel::finish() {
    if (chosen_.isEmpty()) {
        return;
    }
    QStringList ids;
    for (const ChatParticipant& p : candidates_) {
        if (chosen_.contains(p.userId)) {
            ids.append(p.userId);
        }
    }
    closeRoute(this, ids);
}

void AddPeoplePanel::setSearch(const QString& text) {
    search_ = text;
    refilter();
}

// May be called while the sheet is open: the rows are filtered again with the new names, and the
// search text and the chosen ids stay.
void AddPeoplePanel::setCharacterNames(QHash<QString, QStringList> names) {
    characterNames_ = std::move(names);
    refilter();
}

// QSet::remove returns false when the id was not there, and that is the case where it gets added.
// The rebuild runs while the check box is still sending its click, so old rows must not be deleted
// on the spot.
void AddPeoplePanel::toggle(const QString& userId) {
    if (!chosen_.remove(userId)) {
        chosen_.insert(userId);
    }
    refilter();
}

QStringList AddPeoplePanel::shownIds() const {
    QStringList ids;
    if (!list_) {
        return ids;
    }
    for (QCheckBox* box : list_->findChildren<QCheckBox*>()) {
        if (!box->objectName().isEmpty()) {  // rows of an earlier filter are on their way out
            ids.append(box->objectName().mid(QStringLiteral("role-add-").size()));
        }
    }
    return ids;
}

// Rebuilds all rows from the candidates, the search text and the chosen ids. The Done button is
// set before the early return, so it is also disabled when there are no candidates.
void AddPeoplePanel::refilter() {
    done_->setEnabled(!chosen_.isEmpty());
    if (!rows_) {
        return;
    }
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    // takeAt passes ownership of the layout item but not of its widget, so the two are disposed of
    // separately.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        retireWidget(item->widget());
        delete item;
    }
    const bool searching = !participantQuery(search_).isEmpty();
    int shown = 0;
    for (const ChatParticipant& p : candidates_) {
        const QString name = displayNameOf(p.username, texts.unknownUser());
        QStringList roleNames;
        for (const ChatRole& role : roles_.rolesOf(p.userId)) {
            roleNames.append(role.name);
        }
        // Matches against the name as displayed, so searching for the fallback text can find
        // people without a usable username.
        if (searching && !participantMatches(search_, characterNames_.value(p.userId), name, roleNames)) {
            continue;
        }
        ++shown;
        auto* row = new QWidget(list_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        line->setSpacing(12);
        auto* avatar = new UserProfileAvatar(AvatarSize::small, row);
        avatar->setUser(name, p.profilePicture);
        line->addWidget(avatar);
        line->addWidget(new ElidedLabel(name, 15, QFont::Normal, tokens.colors.ink, row), 1);
        auto* box = new QCheckBox(row);
        box->setObjectName(QStringLiteral("role-add-") + p.userId);
        box->setChecked(chosen_.contains(p.userId));
        // The click handler outlives this loop, so it captures its own copy of the id.
        const QString id = p.userId;
        connect(box, &QCheckBox::clicked, this, [this, id] { toggle(id); });
        line->addWidget(box);
        rows_->addWidget(row);
    }
    // Only a search can get here: rows_ exists only when there are candidates, and without a query
    // none of them is skipped.
    if (shown == 0) {
        QLabel* none = followMadeText(
            plainLabel(texts.participantsNoMatch(participantQuery(search_)), 14, QFont::Normal,
                       tokens.colors.inkMuted, list_),
            [a = participantQuery(search_)](const AppLocalizations& t) { return t.participantsNoMatch(a); });
        none->setObjectName(QStringLiteral("role-add-people-no-match"));
        none->setWordWrap(true);
        rows_->addWidget(none);
    }
    // Keeps a short list at the top of the scroll area; the next rebuild takes the stretch out
    // along with the rows.
    rows_->addStretch(1);
}

// The sheet works on copies of the people, names and roles made when it opens, so changes to the
// caller's data don't reach it by themselves.
QCoro::Task<std::optional<QStringList>> showAddPeopleSheet(QWidget* context,
                                                           QList<ChatParticipant> candidates,
                                                           QHash<QString, QStringList> characterNames,
                                                           ChatRoles roles) {
    QPointer<QWidget> guard(context);
    async::SharedResult<QVariant> closed = showAppBottomSheet(
        context,
        [guard, candidates, characterNames, roles]() -> QWidget* {
            return new AddPeoplePanel(candidates, characterNames, roles, guard.data());
        },
        BottomSheetOptions{.heightFactor = std::nullopt, .scrollControlled = true, .showDragHandle = false},
        QStringLiteral("role_add_people"));
    const QVariant answer = co_await closed;
    // Only Done closes with a list; a sheet closed in another way leaves no value, and that must
    // stay distinct from a list of ids.
    if (!answer.isValid() || answer.isNull()) {
        co_return std::nullopt;
    }
    co_return answer.toStringList();
}

}  // namespace zt
