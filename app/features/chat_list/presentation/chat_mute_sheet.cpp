/*
 * Builds the bottom sheet of mute durations and runs the coroutines that ask, mute and unmute. A
 * clicked entry closes the sheet with its duration as an int; showMuteDurationSheet turns that
 * number back into a duration, and muteChatAsked hands it to the service. Both flows hold the
 * context in a QPointer, because the widget may be destroyed while they wait, and report a failure
 * only if it is still there.
 */
#include "features/chat_list/presentation/chat_mute_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

namespace {

// Both the sheet's entries, top to bottom in this order, and the check of its result come from
// this list: a duration left out here is neither offered nor accepted.
constexpr MuteDuration kDurations[] = {MuteDuration::eightHours, MuteDuration::week, MuteDuration::always};

QString durationText(const AppLocalizations& texts, MuteDuration duration) {
    switch (duration) {
        case MuteDuration::eightHours:
            return texts.chatMuteFor8Hours();
        case MuteDuration::week:
            return texts.chatMuteForWeek();
        case MuteDuration::always:
            return texts.chatMuteAlways();
    }
    // Reached only by a value outside the cases above; without a default label the compiler can
    // warn when the enum grows.
    return {};
}

// The sheet is returned without a parent, so whoever calls this has to take it over.
QWidget* muteSheet(QWidget* context, bool showMentionsLine) {
    const AppLocalizations& texts = AppLocalizations::of(context);
    const ZtTokens tokens = zt(context);
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("mute-sheet"));
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(24, 8, 24, 16);
    column->setSpacing(8);
    column->addWidget(followMadeText(
        new ClampedText(texts.chatMuteTitle(), 2, 20, QFont::DemiBold, tokens.colors.ink, sheet),
        &AppLocalizations::chatMuteTitle));
    column->addWidget(followMadeText(
        new ClampedText(texts.chatMuteBody(), 4, 14, QFont::Normal, tokens.colors.inkMuted, sheet),
        &AppLocalizations::chatMuteBody));
    if (showMentionsLine) {
        auto* line = new QWidget(sheet);
        line->setObjectName(QStringLiteral("mute-mentions-line"));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(8);
        row->addWidget(new GlyphIcon(Glyph::alternateEmail, 16, tokens.colors.inkMuted, line));
        row->addWidget(followMadeText(new ClampedText(texts.chatMuteMentions(), 2, 13, QFont::Normal,
                                                      tokens.colors.inkMuted, line),
                                      &AppLocalizations::chatMuteMentions),
                       1);
        column->addWidget(line);
    }
    for (const MuteDuration duration : kDurations) {
        auto* entry = new QPushButton(durationText(texts, duration), sheet);
        entry->setObjectName(QStringLiteral("mute-for-") + muteDurationWire(duration));
        entry->setFlat(true);
        entry->setCursor(Qt::PointingHandCursor);
        entry->setMinimumHeight(48);
        // A list entry's text: the body size, not the button's smaller default.
        QFont font = entry->font();
        font.setPixelSize(16);
        entry->setFont(font);
        entry->setStyleSheet(QStringLiteral("text-align: left; padding-left: 8px; border: none;"));
        paintRole(entry, QPalette::ButtonText, &ThemeColors::ink);
        // With the sheet as the connection's context, the lambda goes when the sheet does. The
        // duration is captured by value, since the loop variable is gone by the time of a click.
        QObject::connect(entry, &QPushButton::clicked, sheet,
                         [sheet, duration] { closeRoute(sheet, static_cast<int>(duration)); });
        column->addWidget(entry);
    }
    return sheet;
}

}  // namespace

QCoro::Task<std::optional<MuteDuration>> showMuteDurationSheet(QWidget* context, bool showMentionsLine) {
    BottomSheetOptions options;
    options.showDragHandle = true;
    QPointer<QWidget> guard(context);
    const async::SharedResult<QVariant> shown = showAppBottomSheet(
        context, [guard, showMentionsLine] { return muteSheet(guard.data(), showMentionsLine); }, options,
        QStringLiteral("mute-sheet"));
    const QVariant chosen = co_await shown;
    // Has to come before toInt, which gives 0 for an invalid variant: a dismissed sheet could then
    // pass for a duration whose number is 0.
    if (!chosen.isValid()) {
        co_return std::nullopt;
    }
    const int value = chosen.toInt();
    // The number is compared with the known durations instead of being cast, so an unknown one
    // ends as no choice.
    for (const MuteDuration duration : kDurations) {
        if (static_cast<int>(duration) == value) {
            co_return duration;
        }
    }
    co_return std::nullopt;
}

// The chat and the via text are taken by value: they live in the coroutine's frame across the
// waits, where a reference could dangle.
QCoro::Task<> muteChatAsked(QWidget* context, Chat chat, QString via, ChatMuteService* mutes) {
    const QPointer<QWidget> guard(context);
    const QPointer<ChatMuteService> service(mutes);
    const bool direct = chat.kind == ChatKind::direct;
    const std::optional<MuteDuration> duration = co_await showMuteDurationSheet(context, !direct);
    // Checked after the wait, as the screen or the service may have gone while the sheet was open.
    if (!duration || !guard || !service) {
        co_return;
    }
    // The exception stops here and becomes a flag, so a caller awaiting this flow doesn't see the
    // service's failure.
    bool failed = false;
    try {
        co_await service->mute(chat.id, *duration, direct, via);
    } catch (...) {
        failed = true;
    }
    // The context is tested a second time because it may also have gone during the service call.
    if (failed && guard) {
        showTopErrorSnackBar(guard, AppLocalizations::of(guard.data()).chatMuteFailed());
    }
}

QCoro::Task<> unmuteChat(QWidget* context, Chat chat, QString via, ChatMuteService* mutes) {
    const QPointer<QWidget> guard(context);
    // Nothing suspends between this check and the call, so the service needs no QPointer here,
    // unlike in muteChatAsked.
    if (!mutes) {
        co_return;
    }
    bool failed = false;
    try {
        co_await mutes->unmute(chat.id, chat.kind == ChatKind::direct, via);
    } catch (...) {
        failed = true;
    }
    if (failed && guard) {
        showTopErrorSnackBar(guard, AppLocalizations::of(guard.data()).chatMuteFailed());
    }
}

}  // namespace zt
