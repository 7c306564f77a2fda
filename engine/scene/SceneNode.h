#pragma once
// SceneNode: the root of a screen or dialog that a scene manager shows.
// Every node whose owning scene is this one runs its state animators on the
// scene's timer manager, which the scene manager sets when it attaches the
// scene and which it owns (not counted here). The previous scene is the one
// this scene was opened from (not counted).
//
// This is the part of the scene class that the node tree relies on: the
// timer manager and the previous-scene link. Class name "SceneNode", type
// id 6.

#include "engine/scene/BaseNode.h"

namespace engine {

class SceneNode : public BaseNode {
public:
    static constexpr u32 TYPE_ID = ENT_SCENE_NODE;

    SceneNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    BaseNode* clone(BaseNode* parent, SceneManager* sceneManager) override;
    const core::stringc& getClassName() const override;
    const core::stringw& getClassNameW() const override;
    u32 getTypeId() const override { return TYPE_ID; }
    bool isKindOf(u32 typeId) const override { return typeId == TYPE_ID || BaseNode::isKindOf(typeId); }

    TimerManager* getTimerManager() const { return timerManager; }
    void setTimerManager(TimerManager* manager) { timerManager = manager; }
    SceneNode* getPreviousScene() const { return previousScene; }
    void setPreviousScene(SceneNode* scene) { previousScene = scene; }

private:
    TimerManager* timerManager = nullptr;
    SceneNode* previousScene = nullptr;
};

} // namespace engine
