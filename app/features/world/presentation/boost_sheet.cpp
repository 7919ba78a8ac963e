/*
 * Builds the boost sheet and the painted badge; the sheet keeps its state in a few fields, and
 * rebuild() turns them into a fresh body each time. load() fills score_ or error_, and a click
 * goes through buy() to boost(); both change fields first and call rebuild() afterwards, while
 * tick() only redraws. load() and boost() are coroutines that can outlive the sheet, so after
 * their service calls they check a guarded pointer and closed_ before touching a field.
 * closeSheet() hands the result back through outcome_, which show() attaches when it makes the
 * sheet.
 */
#include "features/world/presentation/boost_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/purchases/slot_purchase_sheet.h"
#include "core/services/credits_service.h"
#include "core/theme/color_utils.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/prepared_text.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/world/presentation/world_sheet_parts.h"
#include "features/world/world_services.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Falls back to the secondary colour when there is no theme scope or its scheme leaves tertiary
// unset, so callers always get a colour to paint with.
QColor tertiaryOf(const QWidget* widget) {
    const auto theme = ThemeScope::of(widget);
    if (theme && theme->scheme.tertiary.isValid()) {
        return theme->scheme.tertiary;
    }
    return zt(widget).colors.secondary;
}

// The ink for anything drawn on tertiaryOf(). Its fallback is the partner of that function's
// fallback, so change the two together.
QColor onTertiaryOf(const QWidget* widget) {
    const auto theme = ThemeScope::of(widget);
    if (theme && theme->scheme.onTertiary.isValid()) {
        return theme->scheme.onTertiary;
    }
    return zt(widget).colors.onSecondary;
}

// Plain text is forced because some texts, such as error messages, come from outside the
// translations, and Qt would otherwise guess whether they hold markup. `scale` multiplies the
// inherited point size, a weight of 0 or less keeps the inherited weight, and without `ink` the
// palette's text colour stays.
QLabel* label(const QString& text, QWidget* parent, qreal scale = 1.0, int weight = -1,
              std::optional<QColor> ink = std::nullopt) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * scale);
    if (weight > 0) {
        f.setWeight(QFont::Weight(weight));
    }
    l->setFont(f);
    if (ink) {
        followRole(l, QPalette::WindowText, *ink);
    }
    return l;
}

// A rounded track filled to a share in one colour.
class FillBar : public QWidget {
public:
    // The share is clamped because callers pass plain quotients: a boost with more time left than
    // one boost lasts gives a share above 1 and simply fills the bar.
    FillBar(double share, QColor fill, QColor track, int thickness, QWidget* parent)
        : QWidget(parent), share_(std::clamp(share, 0.0, 1.0)), fill_(fill), track_(track) {
        setFixedHeight(thickness);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    double share() const { return share_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Half the height as radius gives both the track and the fill fully round ends.
        const qreal r = height() / 2.0;
        p.setBrush(track_);
        p.drawRoundedRect(rect(), r, r);
        if (share_ > 0) {
            p.setBrush(fill_);
            p.drawRoundedRect(QRectF(0, 0, width() * share_, height()), r, r);
        }
    }

private:
    double share_;
    QColor fill_;
    QColor track_;
};

}  // namespace

// An unknown key leaves `text` empty and is passed over, so a new suggestion needs a branch here
// before it can be seen. A key that comes twice gives its tip twice.
QStringList boostTips(const AppLocalizations& texts, const QStringList& suggestions) {
    QStringList tips;
    for (const QString& key : suggestions) {
        QString text;
        if (key == "seats"_L1) {
            text = texts.worldImproveSeats();
        } else if (key == "thumbnail"_L1) {
            text = texts.worldImproveThumbnail();
        } else if (key == "background"_L1) {
            text = texts.worldImproveBackground();
        } else if (key == "story"_L1) {
            text = texts.worldImproveStory();
        } else if (key == "description"_L1) {
            text = texts.worldImproveDescription();
        } else if (key == "tagline"_L1) {
            text = texts.worldImproveTagline();
        } else if (key == "genre"_L1) {
            text = texts.worldImproveGenre();
        } else if (key == "language"_L1) {
            text = texts.worldImproveLanguage();
        } else if (key == "title"_L1) {
            text = texts.worldImproveTitle();
        }
        if (!text.isEmpty()) {
            tips.append(text);
        }
        // Counts the tips made, not the keys read: four known keys after two unknown ones still
        // give four tips.
        if (tips.size() == 4) {
            break;
        }
    }
    return tips;
}

// A paywall entry that is not registered leaves the function empty, and the clock stays null,
// which selects the default clock.
BoostSheetServices BoostSheetServices::fromLocator() {
    BoostSheetServices services;
    services.world = locator::find<WorldService>();
    services.credits = locator::find<CreditsService>();
    if (const PaywallEntry* paywall = locator::find<PaywallEntry>()) {
        services.paywall = paywall->show;
    }
    return services;
}

BoostSheet::BoostSheet(QString chatId, BoostSheetServices services, QWidget* parent)
    : QWidget(parent), chatId_(std::move(chatId)), services_(std::move(services)) {
    setObjectName(u"boost-sheet"_s);
    // The column holds the header for the sheet's whole life; rebuild() only replaces the body
    // below it.
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(24, 8, 24, 16);
    column_->setSpacing(12);
    // `parent` may be null, so the sheet itself stands in for it when the texts and the colour are
    // looked up.
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new GlyphIcon(Glyph::rocket, 26, tertiaryOf(parent ? parent : this), this));
    QLabel* title = followMadeText(label(texts.worldBoostTitle(), this, 1.3, QFont::DemiBold),
                                   &AppLocalizations::worldBoostTitle);
    title->setObjectName(u"boost-title"_s);
    header->addWidget(title, 1);
    column_->addLayout(header);
    async::Clock& clock = services_.clock ? *services_.clock : async::defaultClock();
    // The timer is owned by the sheet, because its callback holds a bare `this`. It runs from the
    // start, and tick() decides whether there is anything to redraw.
    ticker_ = clock.createTimer([this] { tick(); });
    ticker_->startRepeating(1000);
    rebuild();
    async::detach(load(), u"BoostSheet"_s);
}

// Defined here because the header only forward-declares async::Timer, and destroying the
// unique_ptr needs the complete type.
BoostSheet::~BoostSheet() = default;

// `context` is held through a QPointer, so if it is destroyed before the sheet is made, the
// constructor gets null, not a dangling parent. The factory is mutable because it moves the id and
// the services out of its captures, which means it can make only one useful sheet.
QCoro::Task<bool> BoostSheet::show(QWidget* context, QString chatId, BoostSheetServices services) {
    QPointer<QWidget> parent(context);
    QCoro::Task<bool> shown = showOutcomeSheet<bool>(
        context, u"boost-sheet"_s,
        [chatId = std::move(chatId), services = std::move(services),
         parent](std::shared_ptr<bool> outcome) mutable {
            auto* sheet = new BoostSheet(std::move(chatId), std::move(services), parent);
            sheet->outcome_ = std::move(outcome);
            return sheet;
        });
    const bool boosted = co_await std::move(shown);
    co_return boosted;
}

QDateTime BoostSheet::now() const {
    return (services_.clock ? *services_.clock : async::defaultClock()).now();
}

// Serves both the first load and Retry. Clearing error_ and setting loading_ before the rebuild is
// what replaces the error row with the spinner.
QCoro::Task<void> BoostSheet::load() {
    QPointer<BoostSheet> self(this);
    loading_ = true;
    error_.reset();
    rebuild();
    WorldService* world = services_.world;
    if (!world) {
        co_return;
    }
    try {
        // The answer goes into a local first, since score_ may belong to a destroyed sheet by the
        // time the call returns.
        const DiscoveryScore score = co_await world->getDiscoveryScore(chatId_);
        if (!self || self->closed_) {
            co_return;
        }
        score_ = score;
        loading_ = false;
    } catch (const WorldException& e) {
        if (!self || self->closed_) {
            co_return;
        }
        error_ = e.message();
        // "Not found" is taken to mean that boosts are not offered here; rebuild() then shows a
        // fixed text in place of the message and leaves out Retry.
        unavailable_ = e.kind() == WorldErrorKind::notFound;
        loading_ = false;
    }
    rebuild();
}

void BoostSheet::buy() {
    if (!score_ || busy_) {
        return;
    }
    async::detach(boost(false), u"BoostSheet"_s);
}

// Runs one purchase: cover the cost, buy, then either take over the new expiry or handle the
// refusal. `isRetry` marks the second round, which may not open the paywall again.
QCoro::Task<void> BoostSheet::boost(bool isRetry) {
    QPointer<BoostSheet> self(this);
    // Checked here as well as in buy(), because the retry after a payment calls boost() directly.
    if (!score_ || busy_) {
        co_return;
    }
    // Cost, credits and paywall are copied into the coroutine, so the steps after a suspension do
    // not read them from a sheet that may be gone, and the check and the paywall work with the
    // same price.
    const qint64 cost = score_->boostCostCredits;
    CreditsService* credits = services_.credits;
    const auto paywall = services_.paywall;
    const auto stillHere = [self] { return self && !self->closed_; };
    QCoro::Task<bool> covering = worldCreditsCover(credits, paywall, this, cost, stillHere);
    const bool covered = co_await std::move(covering);
    if (!covered) {
        co_return;
    }
    busy_ = true;
    rebuild();
    WorldService* world = services_.world;
    std::optional<BoostResult> result;
    // The refusal is carried out of the handler because C++ does not allow co_await inside a catch
    // block, and the paywall below has to be awaited.
    std::optional<WorldException> refused;
    try {
        result = co_await world->boostChat(chatId_);
    } catch (const WorldException& e) {
        refused = e;
    }
    if (!self || self->closed_) {
        co_return;
    }
    // Must be cleared before the retry further down: boost(true) starts with the busy_ check and
    // would return at once.
    busy_ = false;
    if (result) {
        worldRefreshBalance(credits, u"BoostSheet"_s);
        boosted_ = true;
        // Only the expiry changes; strength, tips and prices stay as loaded, without a second
        // request for the score.
        score_ = score_->withBoostExpiry(result->expiresAt);
        rebuild();
        showTopSuccessSnackBar(this, AppLocalizations::of(this).worldBoostSuccess());
        co_return;
    }
    rebuild();
    // The service can still refuse for lack of credits after the check above. In the first round
    // that leads to the paywall and then boost(true); if that is refused too, isRetry is set and
    // the refusal ends as an error message.
    if (refused->kind() == WorldErrorKind::insufficientCredits && !isRetry) {
        QCoro::Task<void> paying =
            worldPayThenRetry(paywall, this, cost, stillHere, [this] { return boost(true); });
        co_await std::move(paying);
        co_return;
    }
    // A refusal without a message of its own gets the general failure text, so the snack bar is
    // never empty.
    const QString message =
        refused->message().isEmpty() ? AppLocalizations::of(this).worldBoostFailed() : refused->message();
    showTopErrorSnackBar(this, message);
}

void BoostSheet::closeSheet() {
    if (closed_) {
        return;
    }
    // Written before the route is asked to close, so the value is in place by the time the route
    // ends.
    if (outcome_) {
        *outcome_ = boosted_;
    }
    // If the route does not close, closed_ stays false and the ticker keeps running, so the sheet
    // goes on working and Close can be pressed again.
    if (closeRoute(this, boosted_)) {
        closed_ = true;
        ticker_->cancel();
    }
}

void BoostSheet::tick() {
    // Without an expiry nothing on the sheet depends on the time, so the body is left alone.
    if (closed_ || !score_ || !score_->boostExpiresAt) {
        return;
    }
    rebuild();
}

// Throws the old body away and builds a new one from the fields, as a spinner, an error row or the
// full view. Pointers to widgets inside the body are stale after each call, and whoever needs one
// has to look it up again by object name. Every path ends with changed().
void BoostSheet::rebuild() {
    if (body_) {
        // Out of the tree at once (its button may be the one being clicked), gone at the next turn.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    body_->setObjectName(u"boost-body"_s);
    column_->addWidget(body_);
    auto* layout = new QVBoxLayout(body_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    const QColor tertiary = tertiaryOf(this);
    if (loading_ && !error_) {
        layout->addWidget(new ProgressSpinner(24, 2.5, tokens.colors.primary, body_), 0, Qt::AlignHCenter);
        Q_EMIT changed();
        return;
    }
    if (error_) {
        auto* row = new QWidget(body_);
        row->setObjectName(u"boost-error"_s);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new GlyphIcon(unavailable_ ? Glyph::systemUpdate : Glyph::errorOutline, 22,
                                      tokens.colors.danger, row));
        QLabel* text = label(unavailable_ ? texts.worldBoostUnavailable() : *error_, row);
        text->setObjectName(u"boost-error-text"_s);
        line->addWidget(text, 1);
        if (!unavailable_) {
            auto* retry = new QPushButton(row);
            followText(retry, &AppLocalizations::retry);
            retry->setObjectName(u"boost-retry"_s);
            retry->setProperty(ZtStyle::kButtonKind, u"text"_s);
            retry->setCursor(Qt::PointingHandCursor);
            connect(retry, &QPushButton::clicked, this, [this] { async::detach(load(), u"BoostSheet"_s); });
            line->addWidget(retry);
        }
        layout->addWidget(row);
        Q_EMIT changed();
        return;
    }
    if (!score_) {
        Q_EMIT changed();
        return;
    }
    const DiscoveryScore& score = *score_;
    // The time is read once, so the test for a running boost and the time left agree: inside the
    // boosted branch leftMs is always above zero.
    const QDateTime at = now();
    layout->addWidget(followMadeText(label(texts.worldDiscoveryStrength(), body_, 1.05, QFont::DemiBold),
                                     &AppLocalizations::worldDiscoveryStrength));
    layout->addWidget(
        followMadeText(label(texts.worldDiscoveryStrengthSubtitle(), body_, 0.9, -1, tokens.colors.inkMuted),
                       &AppLocalizations::worldDiscoveryStrengthSubtitle));
    auto* strength = new QHBoxLayout;
    strength->setSpacing(10);
    // 37 percent becomes a share of 0.37; FillBar clamps whatever lies outside 0 to 1.
    auto* bar = new FillBar(score.strengthPercent / 100.0, tokens.colors.primary,
                            withAlpha(tokens.colors.primary, 0.15), 8, body_);
    bar->setObjectName(u"boost-strength-bar"_s);
    strength->addWidget(bar, 1);
    QLabel* percent = label(QString::number(score.strengthPercent) + u"%"_s, body_, 1.0, QFont::Bold);
    percent->setObjectName(u"boost-strength"_s);
    percent->setWordWrap(false);
    strength->addWidget(percent);
    layout->addLayout(strength);

    const QStringList tips = boostTips(texts, score.suggestions);
    if (!tips.isEmpty()) {
        QLabel* heading = followMadeText(label(texts.worldImprove(), body_, 0.95, QFont::DemiBold),
                                         &AppLocalizations::worldImprove);
        heading->setObjectName(u"boost-tips-heading"_s);
        layout->addWidget(heading);
        for (const QString& tip : tips) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            row->addWidget(new GlyphIcon(Glyph::addCircleOutline, 18, tokens.colors.primary, body_));
            QLabel* text = label(tip, body_, 0.95);
            text->setObjectName(u"boost-tip"_s);
            row->addWidget(text, 1);
            layout->addLayout(row);
        }
    }
    auto* divider = new QFrame(body_);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    setThemedStyleSheet(divider, [](const ZtTokens& t) {
        return u"background: %1; border: none;"_s.arg(t.colors.line.name(QColor::HexArgb));
    });
    layout->addWidget(divider);

    const bool boostedNow = score.isBoostedAt(at);
    if (boostedNow) {
        const qint64 leftMs = at.msecsTo(*score.boostExpiresAt);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new BoostBadge(false, body_));
        QLabel* active =
            followMadeText(label(texts.worldBoostActive(formatBoostRemaining(texts, leftMs)), body_),
                           [a = formatBoostRemaining(texts, leftMs)](const AppLocalizations& t) {
                               return t.worldBoostActive(a);
                           });
        active->setObjectName(u"boost-active"_s);
        row->addWidget(active, 1);
        layout->addLayout(row);
        // At least one second, so a duration of 0 from the wire cannot cause a division by zero.
        const qint64 totalSecs = std::max<qint64>(1, score.boostDurationSecs);
        // The share is whole seconds left over the length of one boost: 12 hours of the default 48
        // are 43200 / 172800 = 0.25. After an extension more than one length can remain, and the
        // bar then stays full until the rest drops below it.
        auto* left = new FillBar(double(leftMs / 1000) / double(totalSecs), tertiary,
                                 withAlpha(tertiary, 0.15), 4, body_);
        left->setObjectName(u"boost-left-bar"_s);
        layout->addWidget(left);
    } else {
        QLabel* description =
            followMadeText(label(texts.worldBoostDescription(score.boostDurationSecs / 3600), body_),
                           [a = score.boostDurationSecs / 3600](const AppLocalizations& t) {
                               return t.worldBoostDescription(a);
                           });
        description->setObjectName(u"boost-description"_s);
        layout->addWidget(description);
    }

    auto* button = new QPushButton(body_);
    button->setObjectName(u"boost-button"_s);
    button->setProperty(ZtStyle::kButtonKind, u"filled"_s);
    button->setMinimumHeight(46);
    button->setCursor(Qt::PointingHandCursor);
    followRole(button, QPalette::Button, tertiary);
    followRole(button, QPalette::ButtonText, onTertiaryOf(this));
    button->setText((boostedNow ? texts.worldBoostExtend() : texts.worldBoostChat()) + u" \u00B7 "_s +
                    texts.worldBoostCost(score.boostCostCredits));
    // While a purchase runs, the spinner sits in a layout inside the button, at the left, and the
    // rocket is not set.
    if (busy_) {
        auto* inner = new QHBoxLayout(button);
        inner->setContentsMargins(14, 0, 14, 0);
        inner->addWidget(new ProgressSpinner(16, 2, onTertiaryOf(this), button));
        inner->addStretch(1);
    } else {
        followIcon(button, Glyph::rocket, onTertiaryOf(this), 18);
    }
    button->setEnabled(!busy_);
    connect(button, &QPushButton::clicked, this, &BoostSheet::buy);
    layout->addWidget(button);

    // Close stays enabled during a purchase; once the sheet has closed, boost() stops when the
    // answer arrives.
    auto* close = new QPushButton(body_);
    followText(close, &AppLocalizations::close);
    close->setObjectName(u"boost-close"_s);
    close->setProperty(ZtStyle::kButtonKind, u"text"_s);
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QPushButton::clicked, this, &BoostSheet::closeSheet);
    layout->addWidget(close, 0, Qt::AlignHCenter);
    Q_EMIT changed();
}

BoostBadge::BoostBadge(bool compact, QWidget* parent) : QWidget(parent), compact_(compact) {
    setObjectName(u"boost-badge"_s);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The word is painted and not held by a label, so assistive tools get it from here.
    setAccessibleName(AppLocalizations::of(this).worldBoosted());
}

// Width is both paddings, the icon, a gap of 4 and the text: 12 + 11 + 4 = 27 plus the text when
// compact, 16 + 14 + 4 = 34 plus the text otherwise. paint() repeats the same icon, padding and
// font sizes, so change them in both places or the text will not fit its box.
QSizeF BoostBadge::naturalSize(const QString& text, const QFont& base, bool compact) {
    QFont f = base;
    f.setPixelSize(compact ? 10 : 12);
    f.setBold(true);
    const QFontMetricsF metrics(f);
    const qreal icon = compact ? 11 : 14;
    const qreal padX = compact ? 6 : 8;
    const qreal padY = compact ? 2 : 4;
    return {padX * 2 + icon + 4 + metrics.horizontalAdvance(text),
            std::max(icon, metrics.height()) + padY * 2};
}

void BoostBadge::paint(QPainter& painter, const QRectF& box, const QString& text, const QFont& base,
                       bool compact, const QColor& tertiary) {
    // The painter may belong to a row that goes on drawing, so its pen, brush, font and hints are
    // restored at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = box.height() / 2;
    painter.setPen(QPen(withAlpha(tertiary, 0.45), 1));
    painter.setBrush(withAlpha(tertiary, 0.12));
    // Insetting by half a pixel puts the one-pixel border on pixel centres and keeps all of it
    // inside the box.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    const qreal icon = compact ? 11 : 14;
    const qreal padX = compact ? 6 : 8;
    paintGlyph(painter, Glyph::rocket, QRectF(box.left() + padX, box.center().y() - icon / 2, icon, icon),
               tertiary);
    QFont f = base;
    f.setPixelSize(compact ? 10 : 12);
    f.setBold(true);
    painter.setFont(f);
    painter.setPen(tertiary);
    drawPreparedText(painter, QRectF(box.left() + padX + icon + 4, box.top(), box.width(), box.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text);
    painter.restore();
}

QSize BoostBadge::sizeHint() const {
    // toSize() rounds to the nearest integer and may lose up to half a pixel, which the extra
    // pixel makes up for: 80.4 becomes 80, then 81.
    return naturalSize(AppLocalizations::of(this).worldBoosted(), font(), compact_).toSize() + QSize(1, 1);
}

void BoostBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Measured anew at each paint with the current text and font, then centred vertically and kept
    // at the left edge, in case the widget is larger than the badge.
    const QSizeF natural = naturalSize(AppLocalizations::of(this).worldBoosted(), font(), compact_);
    paint(painter, QRectF(QPointF(0, (height() - natural.height()) / 2), natural),
          AppLocalizations::of(this).worldBoosted(), font(), compact_, tertiaryOf(this));
}

}  // namespace zt
