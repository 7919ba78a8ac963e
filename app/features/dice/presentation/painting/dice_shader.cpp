/*
 * Loads the dice material asset, checks that its text fits the built-in DiceMaterialProgram and
 * hands out clones of that program. The first load() starts doLoad(), overlapping callers await
 * the same run through loading_, and once program_ or failed_ is set load() returns at once. The
 * asset's text is only matched, not compiled here: it decides whether the C++ program may be used.
 * newShader() answers null until a load has succeeded, so load() has to be awaited first.
 */
#include "features/dice/presentation/painting/dice_shader.h"

#include <QRegularExpression>

#include "core/content/content_assets.h"
#include "core/errors/app_exception.h"
#include "features/dice/presentation/painting/dice_cache_support.h"
#include "features/dice/presentation/painting/dice_material_program.h"

namespace zt {

DiceShaderProgram& DiceShaderProgram::instance() {
    static DiceShaderProgram program;
    return program;
}

// Clearing failed_ is what lets load() try again. failForTests_ is cleared too, so
// setLoadFailsForTests has to be called after this.
void DiceShaderProgram::resetForTests() {
    program_.reset();
    loading_ = {};
    failed_ = false;
    failForTests_ = false;
    attempts_ = 0;
}

std::unique_ptr<canvas::FragmentShader> DiceShaderProgram::resolve(const QByteArray& asset, QString* error) {
    const QString text = QString::fromUtf8(asset);
    static const QRegularExpression program(QStringLiteral("^\\s*//\\s*program:\\s*(\\S+)"),
                                            QRegularExpression::MultilineOption);
    // Matches one plain declaration at the start of a line; an array, a vec type or a line
    // commented out with // is not counted.
    static const QRegularExpression uniform(QStringLiteral("^\\s*uniform\\s+(float|sampler2D)\\s+\\w+\\s*;"),
                                            QRegularExpression::MultilineOption);
    const QRegularExpressionMatch name = program.match(text);
    if (!name.hasMatch() || name.captured(1) != QLatin1String("dice_material")) {
        if (error) {
            *error = QStringLiteral("the asset names no program of this application");
        }
        return nullptr;
    }
    // The painter sets its inputs by position: every float first, then the samplers.
    int floats = 0, samplers = 0;
    bool ordered = true;
    for (auto it = uniform.globalMatch(text); it.hasNext();) {
        if (it.next().captured(1) == QLatin1String("float")) {
            // A float after a sampler clears the flag for good: float, sampler2D, float fails even
            // if both totals are right.
            ordered = ordered && samplers == 0;
            ++floats;
        } else {
            ++samplers;
        }
    }
    if (!ordered || floats != DiceMaterialProgram::kFloatCount ||
        samplers != DiceMaterialProgram::kSamplerCount) {
        if (error) {
            *error =
                QStringLiteral("the asset declares %1 floats and %2 samplers, not %3 and %4 in that order")
                    .arg(floats)
                    .arg(samplers)
                    .arg(int(DiceMaterialProgram::kFloatCount))
                    .arg(int(DiceMaterialProgram::kSamplerCount));
        }
        return nullptr;
    }
    return std::make_unique<DiceMaterialProgram>();
}

// Exceptions end in here, so awaiting load() does not throw for a bad asset; callers see failed()
// or a null newShader().
QCoro::Task<void> DiceShaderProgram::doLoad() {
    ++attempts_;
    try {
        if (failForTests_) {
            throw Exception(QStringLiteral("Unable to load asset: \"%1\"").arg(QLatin1String(kAssetPath)));
        }
        QCoro::Task<QByteArray> read = ContentAssets::bundle().loadBytes(QString::fromLatin1(kAssetPath));
        const QByteArray asset = co_await std::move(read);
        QString error;
        std::unique_ptr<canvas::FragmentShader> made = resolve(asset, &error);
        if (!made) {
            throw Exception(error);
        }
        program_ = std::move(made);
    } catch (...) {
        const std::exception& error = caughtException();
        failed_ = true;
        qCWarning(lcDice).noquote() << QStringLiteral(
                                           "⚠️ Dice material shader unavailable, using CPU shading: ") +
                                           QString::fromUtf8(error.what());
    }
    loading_ = {};
}

QCoro::Task<void> DiceShaderProgram::load() {
    if (program_ || failed_) {
        co_return;
    }
    if (!loading_.isValid()) {
        async::SharedResult<void> started = async::shared(doLoad());
        // A task runs at once up to its first suspension, so doLoad() may already have ended and
        // cleared loading_ by now.
        if (!program_ && !failed_) {
            loading_ = started;  // a load that ended at once has nothing left to share
        }
        co_await started;
        co_return;
    }
    // The local copy keeps the shared result alive while doLoad() empties loading_ at its end.
    async::SharedResult<void> running = loading_;
    co_await running;
}

std::shared_ptr<canvas::FragmentShader> DiceShaderProgram::newShader() const {
    if (!program_) {
        return nullptr;
    }
    return std::shared_ptr<canvas::FragmentShader>(program_->clone());
}

}  // namespace zt
