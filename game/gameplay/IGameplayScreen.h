#pragma once
// IGameplayScreen: what the windows opened over the running level ask of
// the screen beneath them. The gameplay screen implements it; a test
// implements it to run a window without that screen.

#include "engine/core/NameId.h"

namespace game {

class IGameplayScreen {
public:
    // The music cue of the level being played; none when it has none.
    virtual engine::NameId getMusicCue() const = 0;

protected:
    ~IGameplayScreen() = default;
};

} // namespace game
