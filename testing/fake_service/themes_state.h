#pragma once
// The stand-in's app themes on the credits interface: the paid themes offered (from the shipped
// theme files), what each account owns, and test knobs. The balance is the account's in
// CosmeticsState, so theme unlocks spend the one balance. One instance per service
// (`service.state<ThemesState>()`); it lasts in the state folder ("themes").
//
//   GET  base::credits/themes                → 200 {"owned", "offers": [{"id", "credits"}], "balance"}
//   POST base::credits/themes/<id>/unlock    → 200 {"owned", "new_balance", "credits_spent"}; 402 {"error"}
//                                              short of credits; 404 {"error"} not offered; 409 when
//                                              already owned; `unlockStatus` answers that status instead
//
// Slow answers come from the service's scripts (Step::delay).

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <map>

namespace zt::fake {

class FakeService;

struct ThemesState {
    QJsonArray offers;                     // {"id", "credits"}
    std::map<QString, QStringList> owned;  // user id → theme ids
    // Test knob: a status every unlock answers with an empty object (0: the normal answers).
    int unlockStatus = 0;
};

// The paid themes of the shipped theme files as offers at their catalogue prices.
void seedThemes(FakeService& service);

}  // namespace zt::fake
