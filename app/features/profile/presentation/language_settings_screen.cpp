#include "features/profile/presentation/language_settings_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/locale/locale_cubit.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "features/profile/presentation/credits_page.h"
#include "features/profile/presentation/settings_tiles.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/locale_codes.h"
#include "l10n/localizations.h"

namespace zt {

namespace {

// One option: the native name over the localized one, the check mark at the end when chosen.
class LanguageRow : public QWidget {
public:
    LanguageRow(const LanguageSettingsScreen::Option& option, bool marked, std::function<void()> onTap,
                QWidget* parent)
        : QWidget(parent), marked_(marked), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 10, 56, 10);
        column->setSpacing(2);
        title_ = new QLabel(option.nativeName, this);
        subtitle_ = new QLabel(option.localizedName, this);
        QFont sf = subtitle_->font();
        sf.setPointSizeF(sf.pointSizeF() * 0.9);
        subtitle_->setFont(sf);
        column->addWidget(title_);
        column->addWidget(subtitle_);
        setMinimumHeight(56);
    }
    bool marked() const { return marked_; }

protected:
    void paintEvent(QPaintEvent*) override {
        const ZtTokens tokens = zt(this);
        paintRole(title_, QPalette::WindowText, &ThemeColors::ink);
        paintRole(subtitle_, QPalette::WindowText, &ThemeColors::inkMuted);
        if (marked_) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            paintGlyph(painter, Glyph::checkCircle, QRectF(width() - 40, (height() - 24) / 2.0, 24, 24),
                       tokens.colors.primary);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
            onTap_();
        }
    }

private:
    bool marked_;
    std::function<void()> onTap_;
    QLabel* title_;
    QLabel* subtitle_;
};

}  // namespace

QList<LanguageSettingsScreen::Option> LanguageSettingsScreen::languages(const AppLocalizations& l10n) {
    return {
        {std::nullopt, l10n.systemDefault(), l10n.usesDeviceLanguage()},
        {QStringLiteral("en"), QStringLiteral("English"), l10n.languageEnglish()},
        {QStringLiteral("es"), QStringLiteral("Español"), l10n.languageSpanish()},
        {QStringLiteral("fr"), QStringLiteral("Français"), l10n.languageFrench()},
        {QStringLiteral("de"), QStringLiteral("Deutsch"), l10n.languageGerman()},
        {QStringLiteral("pt"), QStringLiteral("Português"), l10n.languagePortuguese()},
        {QStringLiteral("it"), QStringLiteral("Italiano"), l10n.languageItalian()},
        {QStringLiteral("ja"), QStringLiteral("日本語"), l10n.languageJapanese()},
        {QStringLiteral("ko"), QStringLiteral("한국어"), l10n.languageKorean()},
        {QStringLiteral("zh"), QStringLiteral("中文"), l10n.languageChinese()},
        {QStringLiteral("ru"), QStringLiteral("Русский"), l10n.languageRussian()},
    };
}

bool LanguageSettingsScreen::marks(const std::optional<QString>& option,
                                   const std::optional<QString>& state) {
    if (!option || !state) {
        return !option && !state;
    }
    return l10n::canonicalLanguage(*option) == l10n::canonicalLanguage(*state);
}

LanguageSettingsScreen::LanguageSettingsScreen(LocaleCubit& locale, QWidget* parent)
    : QWidget(parent), locale_(locale) {
    setObjectName(QStringLiteral("language-settings-screen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame =
        followMadeText(new CreditsPageFrame(AppLocalizations::of(parent ? parent : this).appLanguage(), this),
                       &AppLocalizations::appLanguage);
    outer->addWidget(frame);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("language_list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget;
    list_ = new QVBoxLayout(page);
    list_->setContentsMargins(0, 8, 0, 8);
    list_->setSpacing(0);
    scroll->setWidget(page);
    frame->setBody(scroll);
    locale_.listen(this, [this](const LocaleState&) { rebuild(); });
    rebuild();
}

void LanguageSettingsScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange && LocalizationScope::nearest(this)) {
        // Re-read the localized names once the page stands in the window.
        if (LocalizationScope* scope = LocalizationScope::nearest(this)) {
            connect(scope, &LocalizationScope::changed, this, &LanguageSettingsScreen::rebuild,
                    Qt::UniqueConnection);
        }
        rebuild();
    }
}

QCoro::Task<void> LanguageSettingsScreen::open(QWidget* context, LocaleCubit& locale) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        co_return;
    }
    QPointer<QWidget> parent(context);
    LocaleCubit* cubit = &locale;
    async::SharedResult<QVariant> left = navigator->push(std::make_unique<PageRoute>(
        RouteSettings{QStringLiteral("language_settings"), {}},
        [parent, cubit] { return new LanguageSettingsScreen(*cubit, parent.data()); }));
    co_await left;
}

void LanguageSettingsScreen::rebuild() {
    for (QWidget* row : rows_) {
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    while (QLayoutItem* item = list_->takeAt(0)) {
        delete item;
    }
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const std::optional<QString> state = locale_.state().locale;
    const QList<Option> options = languages(l10n);
    marked_ = -1;
    for (int i = 0; i < options.size(); ++i) {
        const bool marked = marks(options[i].locale, state);
        if (marked) {
            marked_ = i;
        }
        auto* row = new LanguageRow(
            options[i], marked, [this, i] { choose(i); }, list_->parentWidget());
        row->setObjectName(QStringLiteral("language-") +
                           options[i].locale.value_or(QStringLiteral("system")));
        list_->addWidget(row);
        rows_.append(row);
    }
    list_->addStretch(1);
}

int LanguageSettingsScreen::markedRow() const {
    return marked_;
}

QWidget* LanguageSettingsScreen::row(int index) const {
    return rows_.value(index);
}

void LanguageSettingsScreen::choose(int index) {
    const QList<Option> options = languages(AppLocalizations::of(this));
    if (index < 0 || index >= options.size()) {
        return;
    }
    // The rows are rebuilt by the new state later (deleteLater), never under their own click.
    locale_.setLocale(options[index].locale);
}

}  // namespace zt
