#pragma once
// GDebugStatsScene: a developer overlay that a scene file can name (no code
// of the game opens it). On entering it makes its own text node at its top
// left corner, in "fonts/arial16_nc.vfnt" when that font can be had, and
// every 30 ms writes three lines into it: the driver's frames per second,
// the application's last update step in ms and the quads drawn in the last
// frame (half the triangles). Without a video driver the text keeps its
// last value. The text node is held with a reference. Class name
// "GDebugStatsScene", type id 2001; registered by the start-up.

#include "game/ui/GBaseSceneNode.h"

namespace engine {
class TextNode;
}

namespace game {

// "fps: <fps>\nms:<step>\n<triangles / 2>", in plain decimal, into text.
void formatDebugStats(s32 fps, s32 stepMs, u32 triangles, core::stringw& text);

class GDebugStatsScene : public NodeClass<GDebugStatsScene, GBaseSceneNode> {
public:
    static constexpr u32 TYPE_ID = GCI_DEBUG_STATS_SCENE;
    static constexpr char CLASS_NAME[] = "GDebugStatsScene";

    GDebugStatsScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GDebugStatsScene() override;

    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool update(u32 elapsedMs) override;

    TextNode* getStatsText() const { return statsText.get(); }

private:
    RefPtr<TextNode> statsText;
    core::stringw text;
};

} // namespace game
