#include "features/chat/presentation/widgets/speaker_picker.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/images/instant_image.h"
#include "core/theme/theme_scope.h"
#include "features/character/presentation/screens/character_selection_screen.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "core/utils/username_rules.h"
#include "core/widgets/avatar_size.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/user_profile_avatar.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "l10n/app_localizations.h"
#include "libs/async/clock.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

QString speakingAsLabel(const AppLocalizations& l10n, const Speaker& speaker,
                        const std::optional<QString>& name) {
    if (speaker.narrator) {
        return l10n.speakingAsNarrator();
    }
    if (!speaker.characterId) {
        return l10n.speakingAsYourself();
    }
    const QString shown = name && !name->trimmed().isEmpty() ? *name : u"…"_s;
    return l10n.speakingAs(shown);
}

QCoro::Task<std::optional<QString>> pickCharactersForChat(QWidget* context, ChatCharactersBloc& characters,
                                                          QList<Character> own, QString chatId) {
    const QPointer<ChatCharactersBloc> holder(&characters);
    QStringList preselected;
    for (const ChatCharacter& c : characters.state().characters) {
        preselected.append(c.characterId);
    }
    QCoro::Task<std::optional<QStringList>> page = showCharacterSelection(context, std::move(own), preselected);
    const std::optional<QStringList> chosen = co_await std::move(page);
    if (!chosen || !holder || holder->isClosed()) {
        co_return std::nullopt;
    }
    QStringList added;
    for (const QString& id : *chosen) {
        if (!preselected.contains(id) && !added.contains(id)) {
            added.append(id);
        }
    }
    QStringList removed;
    for (const QString& id : std::as_const(preselected)) {
        if (!chosen->contains(id)) {
            removed.append(id);
        }
    }
    if (!added.isEmpty()) {
        holder->add(ChatCharactersAdded{chatId, added, added.first()});
    }
    if (!removed.isEmpty()) {
        holder->add(ChatCharactersRemoved{chatId, removed});
    }
    if (added.isEmpty()) {
        co_return std::nullopt;
    }
    std::optional<QString> first = added.first();
    co_return first;
}

bool byUse(const ChatCharacter& a, const ChatCharacter& b, const QStringList& recentlyUsed) {
    const qsizetype ia = recentlyUsed.indexOf(a.characterId);
    const qsizetype ib = recentlyUsed.indexOf(b.characterId);
    if (ia >= 0 && ib >= 0) {
        return ia < ib;
    }
    if (ia >= 0 || ib >= 0) {
        return ia >= 0;
    }
    return a.addedAt > b.addedAt;
}

SpeakerPickerRows speakerPickerRows(const SpeakerPickerSource& source, bool isDirect, bool hasAdd,
                                    bool autofocus) {
    SpeakerPickerRows rows;
    const QString me = source.myUserId ? source.myUserId() : QString();
    const QStringList recent = source.recentlyUsed ? source.recentlyUsed() : QStringList();
    const QList<ChatCharacter> chat =
        source.chatCharacters ? source.chatCharacters() : QList<ChatCharacter>();
    const auto order = [&recent](QList<ChatCharacter>& list) {
        std::stable_sort(list.begin(), list.end(), [&recent](const ChatCharacter& a, const ChatCharacter& b) {
            return byUse(a, b, recent);
        });
    };
    if (isDirect) {
        const QList<Character> own = source.ownCharacters ? source.ownCharacters() : QList<Character>();
        for (const Character& c : own) {
            ChatCharacter row;
            row.characterId = c.id;
            row.ownerId = me;
            row.addedAt = c.createdAt;
            rows.own.append(row);
        }
        rows.loading = own.isEmpty() && source.ownCharactersLoading && source.ownCharactersLoading();
    } else {
        for (const ChatCharacter& c : chat) {
            if (c.ownerId == me && !me.isEmpty()) {
                rows.own.append(c);
                continue;
            }
            if (!c.isPublic) {
                continue;
            }
            auto group =
                std::find_if(rows.groups.begin(), rows.groups.end(),
                             [&c](const SpeakerPickerRows::Group& g) { return g.ownerId == c.ownerId; });
            if (group == rows.groups.end()) {
                rows.groups.append({c.ownerId, {c}});
            } else {
                group->rows.append(c);
            }
        }
        rows.loading = chat.isEmpty() && source.chatCharactersLoading && source.chatCharactersLoading();
    }
    order(rows.own);
    for (SpeakerPickerRows::Group& g : rows.groups) {
        order(g.rows);
    }
    std::stable_sort(rows.groups.begin(), rows.groups.end(),
                     [](const SpeakerPickerRows::Group& a, const SpeakerPickerRows::Group& b) {
                         return a.rows.size() > b.rows.size();
                     });
    rows.empty = !rows.loading && rows.own.isEmpty() && rows.groups.isEmpty();
    const Speaker speaker = source.speaker ? source.speaker() : Speaker::yourself();
    const bool narration = source.canNarrate && source.canNarrate();
    if (autofocus && !speaker.narrator) {
        QStringList ids;
        for (const ChatCharacter& c : rows.own) {
            ids.append(c.characterId);
        }
        for (const SpeakerPickerRows::Group& g : rows.groups) {
            for (const ChatCharacter& c : g.rows) {
                ids.append(c.characterId);
            }
        }
        if (speaker.characterId && ids.contains(*speaker.characterId)) {
            rows.focusTarget = speaker.characterId;
        } else if (!ids.isEmpty()) {
            rows.focusTarget = ids.first();
        }
    }
    rows.narratorFocused = autofocus && !rows.focusTarget && narration;
    rows.addYourCharacterTile = rows.own.isEmpty() && !rows.groups.isEmpty() && hasAdd;
    rows.addCharacterRow = !rows.own.isEmpty() && hasAdd;
    return rows;
}

namespace {

// A row that reports clicks and long presses; painted as a rounded list row.
class PickerRow : public QWidget {
public:
    PickerRow(bool selected, QColor highlight, QWidget* parent)
        : QWidget(parent), selected_(selected), highlight_(highlight) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(56);
    }
    std::function<void()> onTap;
    std::function<void()> onLongPress;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = Qt::transparent;
        if (selected_) {
            fill = highlight_;
        } else if (underMouse() || hasFocus()) {
            fill = palette().color(QPalette::WindowText);
            fill.setAlphaF(0.06f);
        }
        if (fill.alpha() > 0) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 12, 12);
            painter.fillPath(path, fill);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        pressedAt_ = event->timestamp();
        QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
            return;
        }
        if (event->timestamp() - pressedAt_ >= 500 && onLongPress) {
            onLongPress();
        } else if (onTap) {
            onTap();
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
             event->key() == Qt::Key_Space) &&
            onTap) {
            onTap();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }

private:
    bool selected_;
    QColor highlight_;
    quint64 pressedAt_ = 0;
};

QLabel* elided(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// A circle of the medium avatar radius holding a glyph (placeholder and action rows).
class GlyphCircle : public QWidget {
public:
    GlyphCircle(Glyph glyph, QColor fill, QColor ink, QWidget* parent)
        : QWidget(parent), glyph_(glyph), fill_(fill), ink_(ink) {
        setFixedSize(int(diameterOf(AvatarSize::medium)), int(diameterOf(AvatarSize::medium)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawEllipse(rect());
        paintGlyph(painter, glyph_, QRectF(rect()).adjusted(14, 14, -14, -14), ink_);
    }

private:
    Glyph glyph_;
    QColor fill_;
    QColor ink_;
};

}  // namespace

SpeakerPicker::SpeakerPicker(SpeakerPickerSource source, Options options, async::Clock& clock,
                             QWidget* parent)
    : QWidget(parent),
      source_(std::move(source)),
      options_(std::move(options)),
      clock_(clock),
      hold_(clock.createTimer([this] { held(); })) {
    setObjectName(u"speaker-picker"_s);
    setFocusPolicy(Qt::StrongFocus);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 8, 0, 0);
    column_->setSpacing(0);
    narrator_ = new QToolButton(this);
    narrator_->setObjectName(u"speaker_narrator"_s);
    narrator_->setFixedSize(40, 40);
    narrator_->setCursor(Qt::PointingHandCursor);
    narrator_->setIconSize(QSize(20, 20));
    connect(narrator_, &QToolButton::clicked, this, [this] {
        const Speaker current = source_.speaker ? source_.speaker() : Speaker::yourself();
        speakAs(current.narrator ? Speaker::yourself() : Speaker::narratorSpeaker());
    });
    rebuild();
}

SpeakerPicker::~SpeakerPicker() = default;

qint64 SpeakerPicker::holdMs() const {
    return options_.reducedMotion && options_.reducedMotion() ? kReducedHoldMs : kHoldMs;
}

Speaker SpeakerPicker::shownSpeaker() const {
    if (pendingSet_ && pending_) {
        return *pending_;
    }
    return source_.speaker ? source_.speaker() : Speaker::yourself();
}

void SpeakerPicker::refresh() {
    rebuild();
}

void SpeakerPicker::setMaxHeight(int height) {
    if (maxHeight_ != height) {
        maxHeight_ = height;
        updateGeometry();
        rebuild();
    }
}

void SpeakerPicker::speakAs(const Speaker& speaker) {
    if (pendingSet_) {
        return;
    }
    const Speaker before = source_.speaker ? source_.speaker() : Speaker::yourself();
    if (speaker != before && source_.choose) {
        source_.choose(speaker);
    }
    choose(speaker, [this] {
        if (options_.onClose) {
            options_.onClose();
        }
    });
    previous_ = before;
}

void SpeakerPicker::add() {
    if (options_.onAdd) {
        choose(std::nullopt, options_.onAdd);
    }
}

void SpeakerPicker::newCharacter() {
    if (options_.onNewCharacter) {
        choose(std::nullopt, options_.onNewCharacter);
    }
}

void SpeakerPicker::choose(std::optional<Speaker> choice, std::function<void()> then) {
    if (pendingSet_) {
        return;
    }
    previous_ = source_.speaker ? source_.speaker() : Speaker::yourself();
    pendingSet_ = true;
    pending_ = std::move(choice);
    then_ = std::move(then);
    rebuild();
    hold_->startSingleShot(holdMs());
}

void SpeakerPicker::held() {
    std::function<void()> then = std::move(then_);
    pendingSet_ = false;
    pending_.reset();
    then_ = {};
    if (then) {
        then();
    }
}

void SpeakerPicker::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (!pendingSet_ && options_.onClose) {
            options_.onClose();
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QSize SpeakerPicker::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    hint.setHeight(std::min(hint.height(), maxHeight_));
    return hint;
}

void SpeakerPicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeNarrator();
}

void SpeakerPicker::placeNarrator() {
    narrator_->move(width() - 12 - narrator_->width(), height() - 12 - narrator_->height());
    narrator_->raise();
}

QWidget* SpeakerPicker::characterRow(const ChatCharacter& row, bool selected, QWidget* parent) {
    const ColorScheme scheme = ThemeScope::of(this)->scheme;
    QColor highlight = scheme.secondaryContainer;
    highlight.setAlphaF(0.55f);
    auto* tile = new PickerRow(selected, highlight, parent);
    tile->setObjectName(u"speaker_"_s + row.characterId);
    auto* line = new QHBoxLayout(tile);
    line->setContentsMargins(16, 6, 16, 6);
    line->setSpacing(12);
    const std::optional<Character> character =
        source_.character ? source_.character(row.characterId) : std::nullopt;
    if (character) {
        auto* face = new MediaAvatar(source_.media, tile);
        face->setAvatar({character->name, character->avatarImageId, AvatarSize::medium});
        face->setFixedSize(int(diameterOf(AvatarSize::medium)), int(diameterOf(AvatarSize::medium)));
        line->addWidget(face);
    } else {
        line->addWidget(
            new GlyphCircle(Glyph::person, scheme.surfaceContainerHigh, scheme.onSurfaceVariant, tile));
    }
    const AppLocalizations& l10n = AppLocalizations::of(this);
    QLabel* title = elided(character ? character->name : l10n.loading(), tile);
    QFont font = title->font();
    font.setWeight(selected ? QFont::Bold : QFont::Normal);
    title->setFont(font);
    line->addWidget(title, 1);
    if (selected) {
        line->addWidget(new GlyphIcon(Glyph::checkCircle, 22, scheme.primary, tile));
    }
    const QString id = row.characterId;
    tile->onTap = [this, id] { speakAs(Speaker::character(id)); };
    if (character && !pendingSet_ && source_.showCharacterCard) {
        const Character held = *character;
        tile->onLongPress = [this, held] { source_.showCharacterCard(this, held); };
    }
    return tile;
}

QWidget* SpeakerPicker::actionRow(const QString& key, const QString& title, const QString& subtitle,
                                  bool highlighted, std::function<void()> onTap, QWidget* parent) {
    const ColorScheme scheme = ThemeScope::of(this)->scheme;
    QColor highlight = scheme.secondaryContainer;
    highlight.setAlphaF(0.55f);
    auto* tile = new PickerRow(highlighted, highlight, parent);
    tile->setObjectName(key);
    auto* line = new QHBoxLayout(tile);
    line->setContentsMargins(16, 6, 16, 6);
    line->setSpacing(12);
    line->addWidget(new GlyphCircle(subtitle.isEmpty() ? Glyph::add : Glyph::personAdd,
                                    scheme.primaryContainer, scheme.onPrimaryContainer, tile));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(elided(title, tile));
    if (!subtitle.isEmpty()) {
        QLabel* sub = elided(subtitle, tile);
        sub->setStyleSheet(u"color: %1"_s.arg(scheme.onSurfaceVariant.name()));
        texts->addWidget(sub);
    }
    line->addLayout(texts, 1);
    if (!subtitle.isEmpty()) {
        line->addWidget(new GlyphIcon(Glyph::chevronRight, 20, scheme.onSurfaceVariant, tile));
    }
    tile->onTap = std::move(onTap);
    return tile;
}

QWidget* SpeakerPicker::emptyState(QWidget* parent) {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const ColorScheme scheme = ThemeScope::of(this)->scheme;
    auto* box = new QWidget(parent);
    box->setObjectName(u"speaker_empty"_s);
    auto* column = new QVBoxLayout(box);
    const bool narration = source_.canNarrate && source_.canNarrate();
    column->setContentsMargins(16, 16, 16, 16 + (narration ? kNarratorReserve : 0));
    column->setSpacing(0);
    auto* title = new QLabel(options_.isDirect ? l10n.noCharactersYet() : l10n.noCharactersInChat(), box);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    column->addWidget(title);
    if (!options_.isDirect) {
        column->addSpacing(4);
        auto* body = new QLabel(l10n.addCharacterToWriteAsThem(), box);
        body->setAlignment(Qt::AlignCenter);
        body->setWordWrap(true);
        body->setStyleSheet(u"color: %1"_s.arg(scheme.onSurfaceVariant.name()));
        column->addWidget(body);
    }
    const bool direct = options_.isDirect;
    if ((direct && options_.onNewCharacter) || (!direct && options_.onAdd)) {
        column->addSpacing(12);
        auto* button = new QPushButton(direct ? l10n.createCharacter() : l10n.addYourCharacter(), box);
        button->setObjectName(direct ? u"speaker_new_character"_s : u"speaker_add_your_character"_s);
        button->setIcon(glyphIcon(Glyph::personAdd, scheme.onPrimary, 18));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(
            u"QPushButton { background: %1; color: %2; border: none; border-radius: 18px; "
            "padding: 8px 18px; }"_s.arg(scheme.primary.name(), scheme.onPrimary.name()));
        connect(button, &QPushButton::clicked, this, [this, direct] { direct ? newCharacter() : add(); });
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    return box;
}

void SpeakerPicker::rebuild() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const ColorScheme scheme = ThemeScope::of(this)->scheme;
    rows_ = speakerPickerRows(source_, options_.isDirect, bool(options_.onAdd), options_.autofocus);
    const bool narration = source_.canNarrate && source_.canNarrate();
    const Speaker shown = shownSpeaker();
    const int scrollAt = scroll_ != nullptr ? scroll_->verticalScrollBar()->value() : 0;

    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }

    // The header names who speaks; "Unselect" goes back to writing as oneself.
    headerBox_ = new QWidget(this);
    headerBox_->setObjectName(u"speaker_header_row"_s);
    auto* headerLine = new QHBoxLayout(headerBox_);
    headerLine->setContentsMargins(16, 4, 8, 4);
    std::optional<QString> name;
    if (shown.characterId && source_.character) {
        if (const std::optional<Character> c = source_.character(*shown.characterId)) {
            name = c->name;
        }
    }
    header_ = elided(speakingAsLabel(l10n, shown, name), headerBox_);
    header_->setObjectName(u"speaker_header"_s);
    QFont headerFont = header_->font();
    headerFont.setWeight(QFont::DemiBold);
    header_->setFont(headerFont);
    headerLine->addWidget(header_, 1);
    const Speaker basis =
        pendingSet_ ? previous_ : (source_.speaker ? source_.speaker() : Speaker::yourself());
    unselect_ = nullptr;
    if (!basis.isYourself()) {
        unselect_ = new QToolButton(headerBox_);
        unselect_->setObjectName(u"speaker_unselect"_s);
        unselect_->setText(l10n.speakerUnselect());
        unselect_->setAutoRaise(true);
        unselect_->setCursor(Qt::PointingHandCursor);
        unselect_->setStyleSheet(u"color: %1"_s.arg(scheme.primary.name()));
        connect(unselect_, &QToolButton::clicked, this, [this] { speakAs(Speaker::yourself()); });
        headerLine->addWidget(unselect_);
    }

    auto* body = new QWidget;
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    focusRow_.clear();
    if (rows_.loading) {
        auto* box = new QWidget(body);
        box->setObjectName(u"speaker_loading"_s);
        box->setFixedHeight(72);
        list->addWidget(box);
    } else if (rows_.empty) {
        list->addWidget(emptyState(body));
    } else {
        const bool adding = pendingSet_ && !pending_;
        if (rows_.addYourCharacterTile) {
            list->addWidget(actionRow(
                u"speaker_add_your_character"_s, l10n.addYourCharacter(), l10n.addYourCharacterSubtitle(),
                adding, [this] { add(); }, body));
        }
        const auto addRow = [&](const ChatCharacter& c) {
            const bool selected = shown.characterId == c.characterId;
            QWidget* row = characterRow(c, selected, body);
            if (rows_.focusTarget == c.characterId) {
                focusRow_ = row;
            }
            list->addWidget(row);
        };
        for (const ChatCharacter& c : std::as_const(rows_.own)) {
            addRow(c);
        }
        for (const SpeakerPickerRows::Group& g : std::as_const(rows_.groups)) {
            const std::optional<ChatParticipant> owner =
                source_.participant ? source_.participant(g.ownerId) : std::nullopt;
            auto* heading = new QWidget(body);
            heading->setObjectName(u"speaker_player_"_s + g.ownerId);
            auto* headingLine = new QHBoxLayout(heading);
            headingLine->setContentsMargins(16, 10, 16, 4);
            headingLine->setSpacing(8);
            if (owner) {
                auto* avatar = new UserProfileAvatar(AvatarSize::small, heading);
                avatar->setUser(owner->username, owner->profilePicture);
                headingLine->addWidget(avatar);
            }
            QLabel* who =
                elided(owner ? sanitizeUsername(owner->username, l10n.unknownUser()) : l10n.otherCharacters(),
                       heading);
            who->setStyleSheet(u"color: %1"_s.arg(scheme.onSurfaceVariant.name()));
            headingLine->addWidget(who, 1);
            list->addWidget(heading);
            for (const ChatCharacter& c : g.rows) {
                addRow(c);
            }
        }
        if (rows_.addCharacterRow) {
            QWidget* row = actionRow(
                u"speaker_add_character"_s, l10n.addCharacterTooltip(), QString(), adding, [this] { add(); },
                body);
            if (narration) {
                row->layout()->setContentsMargins(16, 6, 16 + kNarratorReserve, 6);
            }
            list->addWidget(row);
        } else if (narration) {
            list->addSpacing(kNarratorReserve);
        }
    }
    list->addStretch(1);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(u"speaker_list"_s);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    if (maxHeight_ >= kFixedHeaderFrom) {
        column_->addWidget(headerBox_);
        scroll_->setWidget(body);
    } else {
        // Too low for a fixed header: it scrolls away with the rows.
        auto* both = new QWidget;
        auto* bothColumn = new QVBoxLayout(both);
        bothColumn->setContentsMargins(0, 0, 0, 0);
        bothColumn->setSpacing(0);
        headerBox_->setParent(both);
        bothColumn->addWidget(headerBox_);
        bothColumn->addWidget(body);
        scroll_->setWidget(both);
    }
    column_->addWidget(scroll_, 1);
    scroll_->verticalScrollBar()->setValue(scrollAt);

    narrator_->setVisible(narration);
    const bool narratorSelected = shown.narrator;
    narrator_->setToolTip(narratorSelected ? l10n.speakingAsNarrator() : l10n.narrator());
    narrator_->setAccessibleName(narrator_->toolTip());
    narrator_->setCheckable(true);
    narrator_->setChecked(narratorSelected);
    const QColor fill = narratorSelected ? scheme.primary : scheme.primaryContainer;
    const QColor ink = narratorSelected ? scheme.onPrimary : scheme.onPrimaryContainer;
    narrator_->setIcon(glyphIcon(Glyph::menuBook, ink, 20));
    narrator_->setStyleSheet(
        u"QToolButton { background: %1; border: none; border-radius: 12px; }"_s.arg(fill.name()));
    placeNarrator();
    if (options_.autofocus && !pendingSet_) {
        if (focusRow_) {
            focusRow_->setFocus(Qt::OtherFocusReason);
        } else if (rows_.narratorFocused) {
            narrator_->setFocus(Qt::OtherFocusReason);
        }
    }
}

SpeakerFace::SpeakerFace(QWidget* child, int size, bool open, QWidget* parent)
    : QWidget(parent), child_(child), size_(size), open_(open) {
    child_->setParent(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize SpeakerFace::sizeHint() const {
    // The badge reaches 3 px beyond the face's right and bottom edges.
    return {size_ + 3, size_ + 3};
}

void SpeakerFace::setOpen(bool open) {
    if (open_ != open) {
        open_ = open;
        update();
    }
}

void SpeakerFace::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    child_->setGeometry(0, 0, size_, size_);
}

void SpeakerFace::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = ThemeScope::of(this)->scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double d = std::round(size_ / 2.0);
    const QRectF badge(size_ + 3 - d, size_ + 3 - d, d, d);
    painter.setPen(QPen(scheme.surface, 1.5));
    painter.setBrush(scheme.surfaceContainerHighest);
    painter.drawEllipse(badge.adjusted(0.75, 0.75, -0.75, -0.75));
    painter.save();
    painter.translate(badge.center());
    if (open_) {
        painter.rotate(180);
    }
    const double s = d - 3;
    QPainterPath chevron;
    chevron.moveTo(-s * 0.28, -s * 0.12);
    chevron.lineTo(0, s * 0.16);
    chevron.lineTo(s * 0.28, -s * 0.12);
    painter.setPen(QPen(scheme.onSurface, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(chevron);
    painter.restore();
}

NarratorFace::NarratorFace(QWidget* parent) : QWidget(parent) {
    setFixedSize(30, 30);
}

void NarratorFace::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = ThemeScope::of(this)->scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.primaryContainer);
    painter.drawEllipse(rect());
    paintGlyph(painter, Glyph::menuBook, QRectF(7.5, 7.5, 15, 15), scheme.onPrimaryContainer);
}

}  // namespace zt
