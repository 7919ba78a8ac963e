#include "core/analytics/analytics.h"

namespace zt {
namespace {

Analytics::Sink& sink() {
    static Analytics::Sink current;
    return current;
}

void report(const QString& event, const QJsonObject& parameters) {
    if (const auto& deliver = sink()) {
        try {
            deliver(event, parameters);
        } catch (...) {
            // Reporting must never fail the feature that reports.
        }
    }
}

}  // namespace

void Analytics::diceRolled(const QString& notation) {
    report(QStringLiteral("dice_rolled"), {{QStringLiteral("notation"), notation}});
}

void Analytics::coinFlipped(const QString& via) {
    report(QStringLiteral("coin_flipped"), {{QStringLiteral("via"), via}});
}

void Analytics::createFormCopied(const QString& kind) {
    report(QStringLiteral("create_form_copied"), {{QStringLiteral("kind"), kind}});
}

void Analytics::screen(AppScreen screen) {
    report(QStringLiteral("screen"), {{QStringLiteral("screen"), screenName(screen)}});
}

void Analytics::setSink(Sink replacement) {
    sink() = std::move(replacement);
}

}  // namespace zt
