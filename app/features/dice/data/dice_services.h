#pragma once
// The dice services the shell registers and resets. Until the dice layer fills them in there is no
// dice-theme purchase to drop.

namespace zt {

class CreditsService;
class HttpService;

class DiceService {
public:
    explicit DiceService(HttpService&) {}
};

class DiceThemePurchaseController {
public:
    DiceThemePurchaseController(CreditsService&, DiceService&) {}
    // Drops the running dice-theme job; late answers are ignored.
    void reset() {}
};

}  // namespace zt
