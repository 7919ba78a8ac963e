#pragma once
// The material program of the dice, loaded once per process from its asset, "shaders/dice_material.frag",
// which names the program and declares its inputs (53 floats, then 3 samplers, in the painter's order).
//
//     co_await DiceShaderProgram::instance().load();
//     std::shared_ptr<canvas::FragmentShader> shader = DiceShaderProgram::instance().newShader();  // or null
//
// A load that fails (no asset, an asset that names another program or declares other inputs) is
// logged once and never retried: `newShader` then answers null for the rest of the run, and face
// atlases are baked on the painter's textured plain path. Callers own the instances they get.
// UI thread only; concurrent first loads share one.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <memory>

#include "libs/async/shared_result.h"
#include "libs/canvas/shader.h"

namespace zt {

class DiceShaderProgram {
public:
    static constexpr const char* kAssetPath = "shaders/dice_material.frag";
    static DiceShaderProgram& instance();

    QCoro::Task<void> load();
    std::shared_ptr<canvas::FragmentShader> newShader() const;
    bool loaded() const { return program_ != nullptr; }
    bool failed() const { return failed_; }
    int loadAttempts() const { return attempts_; }

    // The program an asset's text describes; null (with the reason) when it is not ours.
    static std::unique_ptr<canvas::FragmentShader> resolve(const QByteArray& asset, QString* error);

    // Tests: make the next load fail as a missing asset would, and start over.
    void setLoadFailsForTests(bool fails) { failForTests_ = fails; }
    void resetForTests();

private:
    DiceShaderProgram() = default;
    QCoro::Task<void> doLoad();

    std::shared_ptr<const canvas::FragmentShader> program_;
    async::SharedResult<void> loading_;
    bool failed_ = false;
    bool failForTests_ = false;
    int attempts_ = 0;
};

}  // namespace zt
