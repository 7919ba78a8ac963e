/*
 * Shows who plays in a chat as a strip of avatars or as a searchable list, both fed with
 * `WorldCharacter` values that wrap raw JSON and parse it only when asked. The strip builds its
 * places when it is resized, and its last slot may hold a button that passes the whole list on to
 * the bottom sheet. The sheet makes a row for each match and makes them all again when the query
 * changes. A click on a place or a row ends in `openWorldCharacterCard`. Dialog and sheet run as
 * detached coroutines, so the click handlers return without waiting for them to close.
 */
#include "features/world/presentation/world_characters.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/images/instant_image.h"
#include "core/navigation/overlays.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/display_text.h"
#include "core/widgets/backdrop.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/search_field.h"
#include "core/widgets/user_profile_avatar.h"
#include "features/character/data/models/character_model.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/character/presentation/widgets/character_profile_dialog.h"
#include "features/world/presentation/world_sheet_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

WorldCharacter::WorldCharacter(QJsonObject data, bool isAi, std::optional<ChatParticipant> participant)
    : data_(std::move(data)), isAi_(isAi), participant_(std::move(participant)) {}

// `read_` has three states: a null pointer means not tried yet, a pointer to an empty optional
// means tried and failed, and otherwise it holds the character. It is set before the parsing, so a
// throw leaves the failed state behind and bad data is not parsed again. Copies made after the
// first read share the result; copies made before it parse on their own.
const std::optional<Character>& WorldCharacter::character() const {
    if (!read_) {
        read_ = std::make_shared<std::optional<Character>>();
        try {
            *read_ = characterFromJson(data_);
        } catch (...) {
            // Data that does not read as a character still shows its name and picture.
        }
    }
    return *read_;
}

// A missing id, or one that is not a string, gives an empty string, and object names built from it
// then end after their prefix.
QString WorldCharacter::id() const {
    return data_.value("character_id"_L1).toString();
}

QString WorldCharacter::name() const {
    return data_.value("name"_L1).toString();
}

// Keeps a missing, null or non-string id apart from a real one by returning no value, where `name`
// would give an empty string. An empty string in the data still counts as an id.
std::optional<QString> WorldCharacter::avatarImageId() const {
    const QJsonValue v = data_.value("avatar_image_id"_L1);
    if (v.isString()) {
        return v.toString();
    }
    return std::nullopt;
}

// For a character in the strip this is the first place that parses the data, since the strip
// itself uses just id, name and picture id. A character with bad data therefore looks like the
// others there and simply does not react to a click.
void openWorldCharacterCard(QWidget* context, const WorldCharacter& character) {
    const std::optional<Character>& read = character.character();
    if (!read) {
        return;
    }
    CharacterProfileDialog::Options options;
    options.heroTag = u"world_character_"_s + character.id();
    async::detach(showCharacterProfileDialog(context, *read, options), u"WorldCharacters"_s);
}

namespace {

// Needs the name and picture id alone, both taken from the raw data, so it also serves rows whose
// data does not parse as a character.
MediaAvatar* avatarOf(const WorldCharacter& character, MediaService* media, QWidget* parent) {
    auto* avatar = new MediaAvatar(media, parent);
    MediaAvatar::Inputs inputs;
    inputs.name = character.name();
    inputs.avatarImageId = character.avatarImageId();
    inputs.size = AvatarSize::medium;
    avatar->setAvatar(inputs);
    return avatar;
}

// One avatar with its name under it; a click opens the character's card.
class StripPlace : public QWidget {
public:
    StripPlace(WorldCharacter character, MediaService* media, QWidget* parent)
        : QWidget(parent), character_(std::move(character)) {
        setObjectName(u"world-character-"_s + character_.id());
        setFixedWidth(WorldCharacterStrip::kSlot);
        setCursor(Qt::PointingHandCursor);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(avatarOf(character_, media, this), 0, Qt::AlignHCenter);
        QLabel* name = worldLabel(character_.name(), 12, QFont::Medium, zt(parent).colors.ink, this, 1);
        name->setAlignment(Qt::AlignHCenter);
        column->addWidget(name);
        // Takes up what is left of the slot's height, so avatar and name stay at the top.
        column->addStretch(1);
    }

protected:
    // Opens the card only if the pointer is still over the place on release, so a press can be
    // called off by sliding away first.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint())) {
            openWorldCharacterCard(this, character_);
        }
    }

private:
    WorldCharacter character_;
};

}  // namespace

// The gap is added to the width because n slots need only n - 1 gaps. At 400, 412 / 76 gives 5
// slots: five characters all show, six show four avatars and leave the fifth slot to "+2". At 60
// the division gives 0, which is raised to 1, so three characters show no avatar and just "+3".
int WorldCharacterStrip::shownFor(int count, double width) {
    const int slots = std::max(1, int(std::floor((width + kGap) / (kSlot + kGap))));
    return count > slots ? slots - 1 : count;
}

WorldCharacterStrip::WorldCharacterStrip(QList<WorldCharacter> characters, MediaService* media,
                                         QWidget* parent)
    : QWidget(parent), characters_(std::move(characters)), media_(media) {
    setObjectName(u"world-character-strip"_s);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Asks for room for all characters, with one gap more than they need: six ask for 456, where
// `shownFor` finds 6 slots and no button is needed.
QSize WorldCharacterStrip::sizeHint() const {
    return {int(characters_.size()) * (kSlot + kGap), kHeight};
}

// One slot is the least that works, as `shownFor` never goes below one and that slot can hold the
// button.
QSize WorldCharacterStrip::minimumSizeHint() const {
    return {kSlot, kHeight};
}

// The only caller of `rebuild`. Until the first resize event the strip has no children and
// `shown()` is -1.
void WorldCharacterStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rebuild(event->size().width());
}

void WorldCharacterStrip::rebuild(int width) {
    const int shown = shownFor(int(characters_.size()), width);
    // The places sit at fixed steps from the left, so a new width with the same count moves
    // nothing. Six characters keep four avatars from 400 to 440, and the children stay as they
    // are. The starting value of -1 lets the first pass through even for a count of zero.
    if (shown == shown_) {
        return;
    }
    shown_ = shown;
    // The list also holds the slot of the more button, so this removes the button and its count
    // along with the avatars.
    qDeleteAll(places_);
    places_.clear();
    int x = 0;
    for (int i = 0; i < shown; ++i) {
        auto* place = new StripPlace(characters_[i], media_, this);
        place->setGeometry(x, 0, kSlot, kHeight);
        // Qt does not show a child that is added to a parent already on screen, and a resize often
        // comes at such a time.
        place->show();
        places_.append(place);
        x += kSlot + kGap;
    }
    // `x` now stands at the slot after the last avatar, the one that `shownFor` kept free by
    // returning one less than the slots.
    if (shown < characters_.size()) {
        // The click handler keeps its own copy of the full list, so the sheet also lists the
        // characters already seen in the strip.
        const QList<WorldCharacter> all = characters_;
        auto* slot = new QWidget(this);
        slot->setGeometry(x, 0, kSlot, kHeight);
        auto* more = new QPushButton(slot);
        more->setObjectName(u"world-characters-more"_s);
        followToolTip(more, &AppLocalizations::worldShowAllCharacters);
        more->setCursor(Qt::PointingHandCursor);
        // Centres the 40 wide button in the 64 wide slot, 12 from each side; the radius of 20
        // below makes it a circle.
        more->setGeometry((kSlot - 40) / 2, 0, 40, 40);
        // Without a theme, or with a scheme that leaves these colours unset, the button falls back
        // to the secondary pair of the tokens.
        const auto theme = ThemeScope::of(this);
        QColor fill = theme && theme->scheme.secondaryContainer.isValid() ? theme->scheme.secondaryContainer
                                                                          : zt(this).colors.secondary;
        QColor ink = theme && theme->scheme.onSecondaryContainer.isValid()
                         ? theme->scheme.onSecondaryContainer
                         : zt(this).colors.onSecondary;
        more->setStyleSheet(
            u"QPushButton { background: %1; border: none; border-radius: 20px; padding: 0; }"_s.arg(
                fill.name()));
        // The number is a widget of its own because it has to shrink when it gets long, which the
        // button's own text would not do.
        auto* count = new WorldCharacterMoreCount(u"+%1"_s.arg(characters_.size() - shown), ink, more);
        count->setObjectName(u"world-characters-more-count"_s);
        count->setGeometry(0, 0, 40, 40);
        // The count covers the whole button, so without this it would take the clicks meant for
        // it.
        count->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The button has no text of its own, so a screen reader gets the number from here.
        more->setAccessibleName(count->text());
        MediaService* media = media_;
        connect(more, &QPushButton::clicked, this, [this, all, media] {
            async::detach(showWorldCharactersSheet(this, all, media), u"WorldCharacters"_s);
        });
        slot->show();
        places_.append(slot);
    }
}

WorldCharacterMoreCount::WorldCharacterMoreCount(QString text, QColor ink, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), ink_(std::move(ink)) {}

// Shared by `scale` and `paintEvent`, so the text is measured in the same font it is drawn in.
QFont WorldCharacterMoreCount::textFont() const {
    QFont f = font();
    f.setPixelSize(14);
    f.setBold(true);
    return f;
}

// On the 40 by 40 button the padding leaves 28 by 28. A text 35 wide and 17 high gives the
// smallest of 1, 0.8 and about 1.65, so it is drawn at 0.8.
double WorldCharacterMoreCount::scale() const {
    const QFontMetricsF metrics(textFont());
    const QRectF box = QRectF(rect()).adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const double w = metrics.horizontalAdvance(text_);
    const double h = metrics.height();
    // An empty text, or a widget no larger than its padding, would lead to a division by zero or a
    // scale of zero or less.
    if (w <= 0 || h <= 0 || box.width() <= 0 || box.height() <= 0) {
        return 1.0;
    }
    return std::min({1.0, box.width() / w, box.height() / h});
}

void WorldCharacterMoreCount::paintEvent(QPaintEvent*) {
    const QFont f = textFont();
    const QFontMetricsF metrics(f);
    const double w = metrics.horizontalAdvance(text_);
    const double h = metrics.height();
    const double s = scale();
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Moving the origin to the centre before scaling makes the text shrink towards the middle. The
    // rectangle drawn into is in unscaled units, hence the full `w` and `h`.
    painter.translate(QRectF(rect()).center());
    painter.scale(s, s);
    painter.setFont(f);
    painter.setPen(ink_);
    painter.drawText(QRectF(-w / 2, -h / 2, w, h), Qt::AlignCenter, text_);
}

WorldCharacterRow::WorldCharacterRow(WorldCharacter character, MediaService* media, QWidget* parent)
    : QWidget(parent), character_(std::move(character)) {
    setObjectName(u"world-character-row-"_s + character_.id());
    setCursor(Qt::PointingHandCursor);
    const ZtTokens& tokens = zt(parent ? parent : this);
    // Asking for the nameplate parses the character, so unlike a place in the strip a row reads
    // its data as soon as it is made. Data that does not parse means no plate.
    const std::optional<QString> plate =
        Backdrop::drawable(character_.character() ? character_.character()->nameplate : std::nullopt);
    // Made without a parent, as it is handed to the `Backdrop` at the end of the constructor.
    auto* content = new QWidget;
    content->setMinimumHeight(72);
    auto* row = new QHBoxLayout(content);
    const int side = plate ? 14 : 12;
    row->setContentsMargins(side, 6, side, 6);
    row->setSpacing(16);
    if (character_.character()) {
        // The character wearing its own border and effect, drawn still.
        row->addWidget(
            new DressedCharacterAvatar(*character_.character(), AvatarSize::medium, false, media, content), 0,
            Qt::AlignVCenter);
    } else {
        row->addWidget(avatarOf(character_, media, content), 0, Qt::AlignVCenter);
    }
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    // This stretch and its twin below the subtitle keep the text centred in height, with or
    // without a second line.
    text->addStretch(1);
    text->addWidget(worldLabel(character_.name(), 16, QFont::DemiBold, tokens.colors.ink, content, 1));
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    auto* sub = new QHBoxLayout;
    sub->setSpacing(4);
    // The AI badge comes first, even if a participant is given. A character that is neither AI nor
    // has a participant with a username gets no second line, and `subtitle()` then returns null.
    if (character_.isAi()) {
        sub->addWidget(new GlyphIcon(Glyph::smartToyOutline, 14, tokens.colors.primary, content));
        subtitle_ = followMadeText(
            worldLabel(texts.aiCharacterBadge(), 12, QFont::Normal, tokens.colors.inkMuted, content, 1),
            &AppLocalizations::aiCharacterBadge);
    } else if (character_.participant() && !character_.participant()->username.isEmpty()) {
        auto* face = new UserProfileAvatar(AvatarSize::small, content);
        face->setUser(character_.participant()->username, character_.participant()->profilePicture);
        face->setFixedSize(16, 16);
        sub->addWidget(face);
        sub->addSpacing(2);
        subtitle_ = followMadeText(worldLabel(texts.characterPlayedBy(character_.participant()->username), 12,
                                              QFont::Normal, tokens.colors.inkMuted, content, 1),
                                   [a = character_.participant()->username](const AppLocalizations& t) {
                                       // The lambda holds its own copy of the username, as it can
                                       // be called again for another language long after this
                                       // constructor has returned.
                                       return t.characterPlayedBy(a);
                                   });
    }
    if (subtitle_) {
        subtitle_->setObjectName(u"world-character-subtitle"_s);
        sub->addWidget(subtitle_, 1);
        text->addLayout(sub);
    }
    text->addStretch(1);
    row->addLayout(text, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(
        new Backdrop(plate, content, QMarginsF(0, 2, 0, 2), tokens.borderRadius(12), true, this));
}

void WorldCharacterRow::mouseReleaseEvent(QMouseEvent* event) {
    if (rect().contains(event->position().toPoint())) {
        openWorldCharacterCard(this, character_);
    }
}

// The search callback leads to `rebuild`, which needs `rows_`, so the query must not change before
// the list below is set up. For the same reason the first `rebuild` comes last.
WorldCharactersSheet::WorldCharactersSheet(QList<WorldCharacter> characters, MediaService* media,
                                           QWidget* parent)
    : QWidget(parent), characters_(std::move(characters)), media_(media) {
    setObjectName(u"world-characters-sheet"_s);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    const ZtTokens& tokens = zt(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel* title =
        worldLabel(texts.mentionTabCharacters() + u" \u00B7 "_s + QString::number(characters_.size()), 22,
                   QFont::Bold, tokens.colors.ink, this);
    title->setObjectName(u"world-characters-title"_s);
    title->setContentsMargins(16, 0, 16, 0);
    column->addWidget(title);
    search_ = followMadeText(new SearchField(texts.searchCharacters(), QMargins(16, 12, 16, 4), this),
                             &AppLocalizations::searchCharacters);
    followPlaceholder(search_->lineEdit(), &AppLocalizations::searchCharacters);
    search_->setObjectName(u"world-characters-search"_s);
    search_->setOnChanged([this](const QString& text) { setQuery(text); });
    column->addWidget(search_);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"world-characters-list"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the rows follow the width of the view, which they must, as there is no horizontal
    // scroll bar to reach anything wider.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    rows_ = new QVBoxLayout(body);
    rows_->setContentsMargins(8, 8, 8, 16);
    rows_->setSpacing(4);
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    new CosmeticClockScope(scroll, 30);
    column->addWidget(scroll, 1);
    setMinimumHeight(360);
    rebuild();
}

// A query of spaces alone counts as empty and shows everyone. Otherwise only the name is searched,
// not the player's name shown under it.
QList<WorldCharacter> WorldCharactersSheet::shownCharacters() const {
    const QString query = query_.trimmed();
    if (query.isEmpty()) {
        return characters_;
    }
    QList<WorldCharacter> matching;
    for (const WorldCharacter& c : characters_) {
        if (matchesSearch(c.name(), query)) {
            matching.append(c);
        }
    }
    return matching;
}

// Keeps the text as typed, as trimming is left to `shownCharacters`, and makes the rows again even
// if the matches stay the same.
void WorldCharactersSheet::setQuery(const QString& query) {
    query_ = query;
    rebuild();
}

void WorldCharactersSheet::rebuild() {
    // Deleting a layout item does not delete its widget, so both go, the widget first while the
    // item can still name it. The stretch at the end has no widget, and deleting null does
    // nothing.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget* body = rows_->parentWidget();
    const QList<WorldCharacter> shown = shownCharacters();
    // Reached both when nothing matches and when the sheet was given no characters. The loop below
    // then adds nothing.
    if (shown.isEmpty()) {
        QLabel* none = worldLabel(AppLocalizations::of(this).noCharactersFound(), 14, QFont::Normal,
                                  zt(this).colors.inkMuted, body);
        none->setObjectName(u"world-characters-none"_s);
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(32, 32, 32, 32);
        rows_->addWidget(none);
    }
    for (const WorldCharacter& c : shown) {
        rows_->addWidget(new WorldCharacterRow(c, media_, body));
    }
    // Takes the spare height, so a few matches stay at the top instead of spreading over the view.
    rows_->addStretch(1);
}

QCoro::Task<void> showWorldCharactersSheet(QWidget* context, QList<WorldCharacter> characters,
                                           MediaService* media) {
    // The builder below may run when the context is already gone. The pointer is then null, and
    // the sheet's constructor falls back to itself for texts and colours.
    QPointer<QWidget> parent(context);
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.showDragHandle = true;
    // The sheet opens at three quarters of the height, with 0.4 and 0.92 as its limits.
    options.heightFactor = 0.75;
    options.minHeightFactor = 0.4;
    options.maxHeightFactor = 0.92;
    async::SharedResult<QVariant> shown = showAppBottomSheet(
        context, [=] { return new WorldCharactersSheet(characters, media, parent.data()); }, options,
        u"world-characters-sheet"_s);
    // Keeps the task going until the sheet gives its result, whose value is not used.
    co_await shown;
}

}  // namespace zt
