#pragma once
// GOnceSpawnerNode: an optional decoration that decides once, at its first
// render, whether to show anything: with a chance of ShowLevelPercent it
// clones one template picked at random from ObjTemplateIDs (names of the
// scene manager's template collection, joined by ";") as a ghost child
// (neither saved nor cloned with the spawner) and plays on it one state
// picked at random from ObjState (names joined by ";"). It does nothing
// more afterwards; a copy decides again at its own first render.
//
// Properties ObjTemplateIDs and ObjState (text, saved when not empty),
// ShowLevelPercent (int, 50 by default: a draw of 1 to 99 below it
// spawns). Class name "GOnceSpawnerNode". Main thread only.

#include "game/ui/GameClassIds.h"

#include "engine/scene/BaseNode.h"

namespace game {

class GOnceSpawnerNode : public NodeClass<GOnceSpawnerNode, BaseNode> {
public:
    static constexpr u32 TYPE_ID = GCI_ONCE_SPAWNER_NODE;
    static constexpr char CLASS_NAME[] = "GOnceSpawnerNode";

    GOnceSpawnerNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    void render(RenderList& renderList) override;

    static const PropertyTable& getClassPropertyTable();

    // ";" lists: pieces trimmed, empty ones skipped; read back joined by ";".
    void setObjTemplateIDs(const core::stringc& names);
    core::stringc getObjTemplateIDs() const;
    void setObjState(const core::stringc& names);
    core::stringc getObjState() const;
    void setShowLevelPercent(s32 percent) { showLevelPercent = percent; }
    s32 getShowLevelPercent() const { return showLevelPercent; }

    bool isPending() const { return pending; }
    // The object spawned, if any (a child of this node).
    BaseNode* getSpawned() const { return spawned.get(); }

private:
    bool pending = true;
    s32 showLevelPercent = 50;
    core::array<NameId> states;
    core::array<NameId> templateNames;
    RefPtr<BaseNode> spawned;
};

} // namespace game
