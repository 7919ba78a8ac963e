#pragma once
// Running a draft request from a view: the AI gates first, the credits dialog on a refusal for lack of
// credits (and then the same request again), a notice for the other draft failures; the language the
// drafts are written in; whether a form shows its draft controls; the first suggestion's price
// question; and the small price view.
//
//     std::optional<AiDraftResult<ChatDraft>> r = co_await runAiDraft<AiDraftResult<ChatDraft>>(
//         this, [=] { return service->draftChat(fields.written(), draftLanguage(this), idea); });
//     if (!r) co_return;   // refused, failed (a notice said so) or the view went away
//
// Every step after a wait checks that the view is still there; nothing is shown on a view that went
// away. UI thread only.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/ai_draft/ai_draft_service.h"

class QLabel;

namespace zt {

class GlyphIcon;

// The view's catalogue language as a canonical language tag: deprecated subtags replaced by their
// preferred values ("iw" gives "he"), "_" as "-", the cases of the registry ("pt-BR", "zh-Hant").
QString draftLanguage(const QWidget* context);
QString canonicalLanguageTag(const QString& tag);

// The registered draft service, else none.
AiDraftService* aiDraftServiceOrNull();
// A draft service is registered and the AI features are on: forms show their draft controls.
bool aiDraftsShown();

// The gates a draft passes, swappable for tests (like the date picker): the AI consent and the
// insufficient-credits dialog (true: enough credits now).
struct AiDraftGates {
    std::function<QCoro::Task<bool>(QWidget*)> consent;
    std::function<QCoro::Task<bool>(QWidget*, qint64)> buyCredits;

    static const AiDraftGates& current();
    // nullptr restores the standard gates. The gates must outlive their use.
    static void setCurrent(const AiDraftGates* gates);
};

namespace draft_notices {
// "That's a lot of drafts. Try again in a minute." (info).
void rateLimited(QWidget* context);
// "Couldn't write a draft right now. Nothing was charged." (error).
void failed(QWidget* context);
}  // namespace draft_notices

// The action's result, or none when the gates said no, a draft failure was handled (a notice shown
// or the credits dialog answered no) or the view went away. Failures of other kinds pass on.
template <typename T>
QCoro::Task<std::optional<T>> runAiDraft(QWidget* context, std::function<QCoro::Task<T>()> action) {
    const QPointer<QWidget> view(context);
    QCoro::Task<bool> asking = AiDraftGates::current().consent(context);
    const bool allowed = co_await std::move(asking);
    if (!allowed || !view) {
        co_return std::nullopt;
    }
    for (;;) {
        int needed = 0;
        try {
            QCoro::Task<T> running = action();
            T result = co_await std::move(running);
            co_return result;
        } catch (const AiDraftInsufficientCredits& refused) {
            needed = refused.needed();
        } catch (const AiDraftRateLimited&) {
            if (view) {
                draft_notices::rateLimited(view);
            }
            co_return std::nullopt;
        } catch (const AiDraftFailed&) {
            if (view) {
                draft_notices::failed(view);
            }
            co_return std::nullopt;
        }
        if (!view) {
            co_return std::nullopt;
        }
        QCoro::Task<bool> buying = AiDraftGates::current().buyCredits(view, needed);
        const bool bought = co_await std::move(buying);
        if (!bought || !view) {
            co_return std::nullopt;
        }
    }
}

// May the first field draft be bought at `price`: true without a preferences store or once
// "ai_suggest_price_seen" is set; else asks, and stores the flag when the user says Suggest.
QCoro::Task<bool> confirmFirstSuggestion(QWidget* context, int price);

// A price in credits: "Free" in bold below 1, else a 14 px diamond outline, a gap of 2 and the amount
// in bold; as small as its content.
class AiCreditPrice : public QWidget {
    Q_OBJECT
public:
    explicit AiCreditPrice(int amount, QWidget* parent = nullptr);
    void setAmount(int amount);
    int amount() const { return amount_; }
    QString text() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    int amount_;
    GlyphIcon* diamond_;
    QLabel* label_;
};

}  // namespace zt
