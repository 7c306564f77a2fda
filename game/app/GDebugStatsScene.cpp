/*
 * Writes the frame rate, the step time and the number of drawn quads into a text node of its own.
 * Entering the scene replaces that node with a new one, and each update formats the current
 * figures into a string member and hands it over. An update leaves the text alone until the node
 * and the video driver are both there.
 */
#include "game/app/GDebugStatsScene.h"

#include "game/ui/GameContent.h"

#include "engine/core/EngineServices.h"
#include "engine/core/NodeFactory.h"
#include "engine/device/EngineDevice.h"
#include "engine/resources/BitmapFont.h"
#include "engine/scene/TextNode.h"
#include "engine/video/IVideoDriver.h"

namespace game {

void formatDebugStats(s32 fps, s32 stepMs, u32 triangles, core::stringw& text)
{
    // The assignment discards the old content, so one string can serve every update. 60, 16 and
    // 5001 give "fps: 60", "ms:16" and "2500", the halving being whole-number division.
    text = L"fps: ";
    text += core::stringw(fps);
    text += L"\nms:";
    text += core::stringw(stepMs);
    text += L"\n";
    text += core::stringw(triangles / 2);
}

GDebugStatsScene::GDebugStatsScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

GDebugStatsScene::~GDebugStatsScene() = default;

bool GDebugStatsScene::onSceneChanging(CEventSceneSwitchStarted* event)
{
    GBaseSceneNode::onSceneChanging(event);
    if (!isEntering(event))
        return false;
    if (statsText) {
        // A scene entered again would otherwise keep its old text node as a child beneath the new
        // one.
        removeChild(statsText.get());
        statsText = RefPtr<TextNode>();
    }
    NodeFactory* factory = EngineServices::getInstance()->getNodeFactory();
    RefPtr<BaseNode> node(factory ? factory->createNode(L"TextNode", ContentId()) : nullptr);
    // statsText gets a reference of its own, as the local node lets go of its one when this
    // function ends.
    statsText = RefPtr<TextNode>::share(nodeCast<TextNode>(node.get()));
    if (statsText) {
        addChild(statsText.get());
        statsText->setPivotPoint(core::vector2df(0.f, 0.f));
        statsText->setPosition(core::vector3df(0.f, 0.f, 0.f));
        statsText->setText(L"0");
        RefPtr<BitmapFont> font = loadContentAs<BitmapFont>(gameContent(), ECT_FONT, L"fonts/arial16_nc.vfnt");
        if (font)
            statsText->setFont(font.get());
    }
    return true;
}

bool GDebugStatsScene::update(u32 elapsedMs)
{
    GBaseSceneNode::update(elapsedMs);
    GGameContext* context = getGameContext();
    EngineDevice* device = context ? context->getDevice() : nullptr;
    IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (statsText && driver) {
        formatDebugStats(driver->getFPS(), context->getLastStep(), driver->getPrimitiveCountDrawn(0), text);
        statsText->setText(text);
    }
    return true;
}

} // namespace game
