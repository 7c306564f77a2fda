#pragma once
// GGameContentManager: the engine's content manager as the game makes it,
// knowing the game context that the scenes it makes belong to. A game scene
// finds its context through the content manager it was loaded from
// (BaseNode::getContentManager), from the moment it is made: its onLoaded
// already reaches the game. The context is lent; the one who made the
// manager clears it (setGameContext(nullptr)) before the context goes.
// Main thread only.

#include "game/simulation/GameTypes.h"

#include "engine/resources/ContentManager.h"

namespace game {

class GGameContext;

class GGameContentManager : public CContentManager {
public:
    GGameContentManager(IVideoDriver* videoDriver, VirtualFileSystem* fileSystem,
                        CContentProcessorsManager* processorsManager, GGameContext* gameContext)
        : CContentManager(videoDriver, fileSystem, processorsManager), context(gameContext)
    {
    }

    GGameContext* getGameContext() const { return context; }
    void setGameContext(GGameContext* gameContext) { context = gameContext; }

private:
    GGameContext* context;
};

} // namespace game
