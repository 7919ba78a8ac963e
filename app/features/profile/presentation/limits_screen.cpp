#include "features/profile/presentation/limits_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/errors/app_exception.h"
#include "core/layout/refreshable_column.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/purchases/slot_purchase_sheet.h"
#include "core/services/emoji_service.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/character/data/services/character_repository.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/profile/presentation/credits_page.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

// Awaits a read that was started already; none when it failed.
QCoro::Task<std::optional<SlotInfo>> settle(QCoro::Task<SlotInfo> read) {
    try {
        co_return co_await std::move(read);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<SlotInfo> readWith(SlotQuery query) {
    if (!query) {
        throw std::runtime_error("slot report not available");
    }
    co_return co_await query();
}

// The note under the cards: a flat panel in the highest surface-container colour.
class NoteCard : public QWidget {
public:
    NoteCard(const QString& text, QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(14);
        row->addWidget(new GlyphIcon(Glyph::photoLibraryOutline, 24, zt(parent).colors.inkMuted, this), 0,
                       Qt::AlignTop);
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        followRole(label, QPalette::WindowText, zt(parent).colors.inkMuted);
        row->addWidget(label, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ZtTokens tokens = zt(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tokens.colors.surfaceMuted);
        const qreal r = tokens.borderRadius(12);
        painter.drawRoundedRect(QRectF(rect()), r, r);
    }
};

}  // namespace

LimitsServices LimitsServices::fromLocator() {
    LimitsServices s;
    if (auto* chats = locator::find<ChatRepository>()) {
        s.readChats = [chats] { return chats->getChatSlots(); };
        s.buyChats = [chats](int cost, int packs) { return chats->purchaseChatSlot(cost, packs); };
    }
    if (auto* characters = locator::find<CharacterRepository>()) {
        s.readCharacters = [characters] { return characters->getCharacterSlots(); };
        s.buyCharacters = [characters](int cost, int packs) {
            return characters->purchaseCharacterSlots(cost, packs);
        };
    }
    if (auto* emojis = locator::find<EmojiService>()) {
        s.readEmojis = [emojis] { return emojis->getEmojiSlots(); };
        s.buyEmojis = [emojis](int cost, int packs) { return emojis->purchaseEmojiSlots(cost, packs); };
    }
    return s;
}

LimitsScreen::LimitsScreen(LimitsServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("limits-screen"));
    if (!services_.offer) {
        services_.offer = [](QWidget* context, SlotCopy copy, SlotInfo info, SlotQuery read,
                             SlotPurchase buy) {
            return offerSlotPurchase(context, std::move(copy), std::move(info), std::move(read),
                                     std::move(buy), SlotSheetServices::fromLocator());
        };
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame =
        followMadeText(new CreditsPageFrame(AppLocalizations::of(parent ? parent : this).slotsTitle(), this),
                       &AppLocalizations::slotsTitle);
    outer->addWidget(frame);
    host_ = new QWidget;
    auto* hostLayout = new QVBoxLayout(host_);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    frame->setBody(host_);
    rebuild();
    async::detach(load(), QStringLiteral("Limits"));
}

LimitsScreen::~LimitsScreen() {
    *alive_ = false;
}

QCoro::Task<void> LimitsScreen::open(QWidget* context) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        co_return;
    }
    QPointer<QWidget> parent(context);
    async::SharedResult<QVariant> left =
        navigator->push(std::make_unique<PageRoute>(RouteSettings{QStringLiteral("limits"), {}}, [parent] {
            return new LimitsScreen(LimitsServices::fromLocator(), parent.data());
        }));
    co_await left;
}

std::optional<SlotInfo>& LimitsScreen::slot(Row row) {
    switch (row) {
        case Row::chats:
            return chats_;
        case Row::characters:
            return characters_;
        case Row::emojis:
            break;
    }
    return emojis_;
}

const std::optional<SlotInfo>& LimitsScreen::info(Row row) const {
    return const_cast<LimitsScreen*>(this)->slot(row);
}

SlotCard* LimitsScreen::card(Row row) const {
    return cards_[int(row)];
}

QCoro::Task<void> LimitsScreen::load() {
    const std::shared_ptr<bool> alive = alive_;
    loading_ = true;
    failed_ = false;
    rebuild();
    // All three at once; each settles on its own.
    QCoro::Task<std::optional<SlotInfo>> chats = settle(readWith(services_.readChats));
    QCoro::Task<std::optional<SlotInfo>> characters = settle(readWith(services_.readCharacters));
    QCoro::Task<std::optional<SlotInfo>> emojis = settle(readWith(services_.readEmojis));
    const std::optional<SlotInfo> c = co_await std::move(chats);
    const std::optional<SlotInfo> h = co_await std::move(characters);
    const std::optional<SlotInfo> e = co_await std::move(emojis);
    if (!*alive) {
        co_return;
    }
    loading_ = false;
    if (c && h && e) {
        chats_ = c;
        characters_ = h;
        emojis_ = e;
    } else {
        failed_ = true;
    }
    rebuild();
}

QCoro::Task<void> LimitsScreen::add(Row row) {
    const std::optional<SlotInfo> info = slot(row);
    if (!info) {
        co_return;
    }
    SlotCopy copy;
    SlotQuery read;
    SlotPurchase buy;
    switch (row) {
        case Row::chats:
            copy = chatSlotCopy();
            read = services_.readChats;
            buy = services_.buyChats;
            break;
        case Row::characters:
            copy = characterSlotCopy();
            read = services_.readCharacters;
            buy = services_.buyCharacters;
            break;
        case Row::emojis:
            copy = emojiSlotCopy();
            read = services_.readEmojis;
            buy = services_.buyEmojis;
            break;
    }
    const std::shared_ptr<bool> alive = alive_;
    const std::optional<SlotPurchaseResult> result = co_await services_.offer(this, copy, *info, read, buy);
    if (!result || !*alive) {
        co_return;
    }
    slot(row) = info->afterPurchase(*result);
    rebuild();
    const std::optional<SlotInfo> fresh = co_await settle(readWith(read));
    if (!*alive || !fresh || fresh->limit < result->limit) {
        co_return;  // a failed read or a report that has not caught up keeps the purchase's numbers
    }
    slot(row) = fresh;
    rebuild();
}

void LimitsScreen::rebuild() {
    if (content_) {
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
    cards_[0] = cards_[1] = cards_[2] = nullptr;
    const AppLocalizations& l10n = AppLocalizations::of(this);
    if (loading_) {
        content_ = new QWidget(host_);
        auto* column = new QVBoxLayout(content_);
        column->addStretch(1);
        column->addWidget(new ProgressSpinner(32, 3, std::nullopt, content_), 0, Qt::AlignHCenter);
        column->addStretch(1);
    } else if (failed_) {
        content_ = new QWidget(host_);
        auto* column = new QVBoxLayout(content_);
        column->addStretch(1);
        auto* message = new QLabel(content_);
        followText(message, &AppLocalizations::slotsLoadFailed);
        message->setObjectName(QStringLiteral("limits-failed"));
        message->setAlignment(Qt::AlignCenter);
        column->addWidget(message);
        column->addSpacing(8);
        auto* retry = new QPushButton(content_);
        followText(retry, &AppLocalizations::retry);
        retry->setObjectName(QStringLiteral("limits-retry"));
        retry->setFlat(true);
        connect(retry, &QPushButton::clicked, this,
                [this] { async::detach(load(), QStringLiteral("Limits")); });
        column->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch(1);
    } else {
        auto* list = new RefreshableColumn([this]() -> QCoro::Task<> { return load(); }, host_);
        list->setObjectName(QStringLiteral("limits-list"));
        content_ = list;
        // The column ends in a stretch: gaps go before it, as the cards do.
        const auto gap = [list] { list->column()->insertSpacing(list->column()->count() - 1, 12); };
        const struct {
            Row row;
            Glyph glyph;
            QString (AppLocalizations::*title)() const;
        } rows[] = {
            {Row::chats, Glyph::forumOutline, &AppLocalizations::slotsChats},
            {Row::characters, Glyph::people, &AppLocalizations::characters},
            {Row::emojis, Glyph::emojiEmotionsOutline, &AppLocalizations::slotsEmojis},
        };
        for (const auto& r : rows) {
            if (r.row != Row::chats) {
                gap();
            }
            const Row which = r.row;
            auto* card = followMadeText(
                new SlotCard(
                    r.glyph, (l10n.*r.title)(), *slot(r.row),
                    [this, which] { async::detach(add(which), QStringLiteral("Limits")); }, list),
                r.title);
            card->setObjectName(QStringLiteral("limits-card-%1").arg(int(r.row)));
            cards_[int(r.row)] = card;
            list->addWidget(card);
        }
        gap();
        list->addWidget(followMadeText(new NoteCard(l10n.slotsImagesNote(3), list),
                                       [a = 3](const AppLocalizations& t) { return t.slotsImagesNote(a); }));
    }
    host_->layout()->addWidget(content_);
    content_->show();
}

}  // namespace zt
