/*
 * Runs an AI picture order from consent to the stored attachment. pictureThis asks for consent,
 * shows the sheet, marks the message as painting and hands the request to runChatPicture, which
 * settles a shortage or a changed price through dialogs before sending again; the picture then
 * goes to the message cache and, if the chat is still open, to the bloc. showCreatePictureSheet
 * shares the consent step but takes a finished attachment from the sheet. The dialogs come from
 * one replaceable ChatPictureDialogs object. Widgets and the bloc are held by QPointer, because
 * they may be destroyed during a co_await.
 */
#include "features/chat/pictures/chat_picture_flow.h"

#include <QPointer>
#include <QPushButton>
#include <QVariant>

#include "core/ai_consent/ai_consent_gates.h"
#include "core/navigation/overlays.h"
#include "core/services/credits_service.h"
#include "core/theme/theme_scope.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/clamped_text.h"
#include "features/chat/data/datasources/message_cache_data_source.h"
#include "features/chat/media/chat_picture_jobs.h"
#include "features/chat/pictures/chat_picture_sheet.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/shop/presentation/insufficient_credits_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

QCoro::Task<bool> realConsent(QWidget* context) {
    const bool ok = co_await ensureAiConsent(context);
    co_return ok;
}

QCoro::Task<bool> realInsufficient(QWidget* context, int needed) {
    const bool ok = co_await showInsufficientCreditsDialog(context, needed);
    co_return ok;
}

// Keeps only the request of the sheet's result; the attachment half is what showCreatePictureSheet
// uses. The id, client and message are taken by value so that they live in the coroutine frame
// while the sheet is open.
QCoro::Task<std::optional<ChatPictureRequest>> realSheet(QWidget* context, QString chatId,
                                                         std::shared_ptr<ChatPictureClient> client,
                                                         Message message) {
    QCoro::Task<ChatPictureSheetResult> shown = showChatPictureSheet(context, chatId, client, message);
    const ChatPictureSheetResult result = co_await std::move(shown);
    co_return result.request;
}

void applyBalance(const std::optional<int>& balance) {
    locator::Locator& registry = locator::locator();
    if (!registry.isRegistered<CreditsService>()) {
        return;
    }
    CreditsService& credits = registry.get<CreditsService>();
    if (balance) {
        credits.applyBalance(*balance);
    } else {
        // An answer without a balance says nothing about it: forget the old one, so the next read
        // asks the service instead of showing (and deciding on) a made-up 0.
        credits.setBalance(std::nullopt);
    }
}

// Where later dialogs and banners of a flow go: the window, which outlives a scrolled-away row.
QWidget* hostOf(QWidget* context) {
    return context ? context->window() : nullptr;
}

}  // namespace

bool hasGeneratedPicture(const Message& message) {
    for (const Attachment& a : message.attachments) {
        if (a.generated) {
            return true;
        }
    }
    return false;
}

// All conditions must hold: a known user who wrote the message, text left after trimming, and a
// plain message not pictured yet. The temp_ prefix and the status are tested separately, so a
// message with a temp_ id is refused whatever its status says.
bool canPictureMessage(const Message& message, const std::optional<QString>& userId) {
    return userId && !userId->isEmpty() && *userId == message.userId && !message.deleted &&
           !message.content.trimmed().isEmpty() && !message.messageId.startsWith(QLatin1String("temp_")) &&
           message.status != MessageStatus::sending && message.status != MessageStatus::failed &&
           !message.diceRoll && !message.coinFlip && !message.game && !message.chatEvent &&
           !hasGeneratedPicture(message);
}

// Replaces by id and moves to the end: [a, b] with a new a gives [b, a]. Applying the same picture
// twice therefore leaves one copy.
QList<Attachment> withAttachment(const QList<Attachment>& attachments, const Attachment& fresh) {
    QList<Attachment> out;
    for (const Attachment& a : attachments) {
        if (a.id != fresh.id) {
            out.append(a);
        }
    }
    out.append(fresh);
    return out;
}

ChatPictureDialogs ChatPictureDialogs::defaults() {
    ChatPictureDialogs d;
    d.consent = realConsent;
    d.insufficientCredits = realInsufficient;
    d.confirmNewPrice = confirmChatPicturePrice;
    d.sheetForMessage = realSheet;
    d.client = [] { return ChatPictureClient::instance(); };
    return d;
}

// Built on first use and shared by the whole process. Callers get a reference they can write to,
// so a replaced entry stays until someone assigns the defaults back.
ChatPictureDialogs& ChatPictureDialogs::current() {
    static ChatPictureDialogs dialogs = defaults();
    return dialogs;
}

QCoro::Task<bool> confirmChatPicturePrice(QWidget* context, int price) {
    QPointer<QWidget> guard(context);
    async::SharedResult<QVariant> answer = showAppDialog(context, [guard, price]() -> QWidget* {
        const AppLocalizations& l10n = AppLocalizations::of(guard.data());
        auto* dialog = new AppAlertDialog;
        dialog->setObjectName(QStringLiteral("chat-picture-new-price-dialog"));
        followTitle(dialog, &AppLocalizations::chatPictureNewPriceTitle);
        dialog->setContent(
            followMadeText(new ClampedText(l10n.chatPictureNewPriceBody(price), 4, 14, QFont::Normal,
                                           ThemeScope::of(guard.data())->scheme.onSurface),
                           [a = price](const AppLocalizations& t) { return t.chatPictureNewPriceBody(a); }));
        followMadeText(dialog->addAction(l10n.cancel(), AppAlertDialog::Action::text,
                                         [dialog] { closeRoute(dialog, false); }),
                       &AppLocalizations::cancel);
        QPushButton* create = followMadeText(
            dialog->addAction(l10n.chatPictureCreateButton(price), AppAlertDialog::Action::filled,
                              [dialog] { closeRoute(dialog, true); }),
            [a = price](const AppLocalizations& t) { return t.chatPictureCreateButton(a); });
        create->setObjectName(QStringLiteral("chat-picture-new-price"));
        return dialog;
    });
    // An empty QVariant converts to false, so of the two buttons only the create button, which
    // closes with true, counts as agreement.
    const QVariant accepted = co_await answer;
    co_return accepted.toBool();
}

QCoro::Task<std::optional<ChatPictureResult>> runChatPicture(
    QWidget* context, ChatPictureClient& client, ChatPictureRequest request,
    std::function<void(ChatPictureTier, int)> onNewPrice) {
    QPointer<QWidget> guard(context);
    bool boughtOnce = false;
    bool repricedOnce = false;
    // Each flag allows one retry of its kind, so the loop sends at most three times: at 15 the
    // price turns out to be 20, at 20 credits are short, then once more at 20. Every pass returns,
    // throws or uses up a flag.
    while (true) {
        // No co_await inside a handler: the failure is taken out of it first.
        std::optional<ChatPictureException> failure;
        std::exception_ptr failed;
        try {
            QCoro::Task<ChatPictureResult> creating = client.create(request);
            ChatPictureResult result = co_await std::move(creating);
            applyBalance(result.balance);
            co_return result;
        } catch (const ChatPictureException& e) {
            // The copy gives the checks below the kind and credits, while the exception_ptr keeps
            // the original exception for the rethrow.
            failure = e;
            failed = std::current_exception();
        }
        if (failure->kind() == ChatPictureFailureKind::insufficientCredits && !boughtOnce && guard) {
            boughtOnce = true;
            // The function is copied into this frame: a coroutine lambda reads its captures from
            // the function object, which must outlive the wait even if the shared entry is
            // replaced meanwhile.
            auto dialog = ChatPictureDialogs::current().insufficientCredits;
            const bool bought = co_await dialog(guard, failure->credits);
            if (!bought) {
                co_return std::nullopt;
            }
            continue;
        }
        if (failure->kind() == ChatPictureFailureKind::priceChanged && !repricedOnce && guard) {
            repricedOnce = true;
            const int price = failure->credits;
            if (onNewPrice) {
                onNewPrice(request.tier, price);
            }
            auto dialog = ChatPictureDialogs::current().confirmNewPrice;
            const bool accepted = co_await dialog(guard, price);
            if (!accepted) {
                co_return std::nullopt;
            }
            request = request.withCost(price);
            continue;
        }
        // Reached by every other kind, by a second shortage or price change, and when the widget
        // is gone and no dialog can be shown.
        std::rethrow_exception(failed);
    }
}

QCoro::Task<void> pictureThis(QWidget* context, MessagesBloc* bloc, Message message) {
    QPointer<QWidget> guard(context);
    QPointer<MessagesBloc> holder(bloc);
    ChatPictureDialogs& dialogs = ChatPictureDialogs::current();
    auto consent = dialogs.consent;
    const bool mayGo = co_await consent(guard);
    if (!mayGo || !guard) {
        co_return;
    }
    std::shared_ptr<ChatPictureClient> client = dialogs.client();
    ChatPictureJobs& jobs = ChatPictureJobs::instance();
    // Taken before the sheet opens, while the row is still known to exist; the window then carries
    // the later dialogs and the banner.
    QPointer<QWidget> host(hostOf(guard));
    auto sheet = dialogs.sheetForMessage;
    QCoro::Task<std::optional<ChatPictureRequest>> asking = sheet(guard, message.chatId, client, message);
    const std::optional<ChatPictureRequest> request = co_await std::move(asking);
    if (!request) {
        co_return;
    }
    const QString id = message.messageId;
    // A closed sheet has returned above without touching the jobs, so a cancelled order never
    // shows as painting.
    jobs.startPainting(id);
    if (!host) {
        jobs.stopPainting(id);
        co_return;
    }
    try {
        QCoro::Task<std::optional<ChatPictureResult>> running = runChatPicture(host, *client, *request);
        const std::optional<ChatPictureResult> result = co_await std::move(running);
        if (!result) {
            jobs.stopPainting(id);
            co_return;
        }
        // Checked after the run, since the user may have closed or switched the chat while the
        // picture was made.
        const bool open = holder && !holder->isClosed() && holder->state().chatId == message.chatId;
        Message target = message;
        // The message may have changed during the run, so the bloc's current copy is preferred;
        // merging into the old one would drop attachments it gained since.
        if (open) {
            for (const Message& m : holder->state().messages) {
                if (m.messageId == id) {
                    target = m;
                    break;
                }
            }
        }
        const QList<Attachment> list = withAttachment(target.attachments, result->attachment);
        locator::Locator& registry = locator::locator();
        // Done whether or not the chat is open, and not awaited, so a slow cache holds up neither
        // the bloc nor the end of the job.
        if (registry.isRegistered<MessageCacheDataSource>()) {
            async::detach(
                registry.get<MessageCacheDataSource>().updateCachedAttachments(message.chatId, id, list),
                QStringLiteral("ChatPicture: cache"));
        }
        if (open) {
            holder->add(MessageAttachmentsUpdated{message.chatId, id, list, false});
        } else {
            jobs.stopPainting(id);
        }
    } catch (const ChatPictureException& e) {
        jobs.stopPainting(id);
        if (host) {
            showTopErrorSnackBar(host, chatPictureErrorText(AppLocalizations::of(host.data()), e));
        }
    }
}

QCoro::Task<std::optional<Attachment>> showCreatePictureSheet(QWidget* context, QString chatId) {
    QPointer<QWidget> guard(context);
    auto consent = ChatPictureDialogs::current().consent;
    const bool mayGo = co_await consent(guard);
    if (!mayGo || !guard) {
        co_return std::nullopt;
    }
    // With no message the caller gets the sheet's attachment; no painting job is started and no
    // cached message is changed here.
    QCoro::Task<ChatPictureSheetResult> shown =
        showChatPictureSheet(guard, chatId, ChatPictureClient::instance(), std::nullopt);
    const ChatPictureSheetResult result = co_await std::move(shown);
    co_return result.attachment;
}

}  // namespace zt
