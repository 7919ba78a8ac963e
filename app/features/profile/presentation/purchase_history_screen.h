#pragma once
// The user's credit transactions in the service's order, 30 at a time with a "Load More" item at
// the end while there are more pages; F5 (or "Refresh" in the list's menu) loads the first page
// again. The list is a model with a painted delegate, so long histories stay smooth.
//
// A failed refresh keeps the list shown and a failed further page keeps its token (the button stays
// to try again): only a first load that fails shows "No transactions yet".

#include <qcoro/qcorotask.h>

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>
#include <optional>

#include "core/services/credits_service.h"
#include "core/widgets/glyphs.h"

class QListView;
class QStackedLayout;

namespace zt {

class AppLocalizations;
class CreditsPageFrame;
struct ZtTokens;

// How a transaction kind is shown.
struct TransactionKind {
    enum class Tone { success, warning, primary, secondary, muted };
    QString label;  // the kind's label, else the type text itself
    Glyph glyph = Glyph::receipt;
    Tone tone = Tone::muted;
};
TransactionKind transactionKindOf(const QString& transactionType, const AppLocalizations& l10n);
QColor toneColor(TransactionKind::Tone tone, const ZtTokens& tokens);

// The description cut at " [" and then at " (" when either comes after the first character.
QString shortDescription(const QString& description);
// "+100", "-25", or `free` for 0.
QString amountText(qint64 amount, const AppLocalizations& l10n);

class TransactionListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { recordRole = Qt::UserRole + 1, loadMoreRole, loadingMoreRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void setRecords(QList<CreditTransactionRecord> records, bool more);
    void append(const QList<CreditTransactionRecord>& records, bool more);
    void setLoadingMore(bool loading);
    const QList<CreditTransactionRecord>& records() const { return records_; }
    bool hasMore() const { return more_; }

private:
    QList<CreditTransactionRecord> records_;
    bool more_ = false;
    bool loadingMore_ = false;
};

class TransactionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 76;
    static constexpr int kLoadMoreHeight = 56;

    explicit TransactionDelegate(QWidget* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QWidget* view_;
};

class PurchaseHistoryScreen : public QWidget {
    Q_OBJECT
public:
    explicit PurchaseHistoryScreen(CreditsService& credits, QWidget* parent = nullptr);

    static QCoro::Task<void> open(QWidget* context, CreditsService& credits);

    QCoro::Task<void> loadTransactions();
    QCoro::Task<void> loadMore();

    bool loading() const { return loading_; }
    bool loadingMore() const { return loadingMore_; }
    const std::optional<QString>& nextToken() const { return nextToken_; }
    TransactionListModel& model() { return model_; }
    QListView* list() const { return list_; }

private:
    void show();

    CreditsService& credits_;
    CreditsPageFrame* frame_;
    TransactionListModel model_;
    QListView* list_ = nullptr;
    QStackedLayout* states_ = nullptr;
    bool loading_ = true;
    bool loadingMore_ = false;
    std::optional<QString> nextToken_;
};

}  // namespace zt
