#include "features/character/presentation/bloc/character_bloc.h"

namespace zt {

CharacterBloc::CharacterBloc(CharacterCacheDataSource&, CharacterRepository&, QObject* parent)
    : Bloc(CharacterState{}, parent) {
    on<CharacterLoadRequested>([](const CharacterLoadRequested&, Emitter&) {});
    on<CharacterResetRequested>(
        [](const CharacterResetRequested&, Emitter& emit) { emit(CharacterState{}); });
}

}  // namespace zt
