#pragma once
// The user's characters as the root holds them. Until the characters layer fills it in, a load
// finds none and a reset forgets them.

#include <QList>
#include <QString>
#include <variant>

#include "libs/bloc/bloc.h"

namespace zt {

class CharacterCacheDataSource;
class CharacterRepository;

struct CharacterSummary {
    QString id;
    QString name;
    bool operator==(const CharacterSummary&) const = default;
};

struct CharacterState {
    QList<CharacterSummary> characters;
    bool operator==(const CharacterState&) const = default;
};

struct CharacterLoadRequested {};
struct CharacterResetRequested {};

using CharacterEvent = std::variant<CharacterLoadRequested, CharacterResetRequested>;

class CharacterBloc : public bloc::Bloc<CharacterEvent, CharacterState> {
public:
    CharacterBloc(CharacterCacheDataSource& cache, CharacterRepository& repository,
                  QObject* parent = nullptr);
};

}  // namespace zt
