// GLogosScene
//   - identity and loading
//   - entering: dictionary and caption, the first logo
//   - the queue of logos and the cross-fade
//   - timing and skipping

#include "game/app/GLogosScene.h"

#include "game/app/GGameApplication.h"
#include "game/app/LoadingSteps.h"
#include "game/nodes/GRectangleNode.h"
#include "game/ui/GameContent.h"
#include "game/ui/GameSceneFiles.h"
#include "game/ui/LogosConfiguration.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Properties.h"
#include "engine/device/EngineDevice.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ImageTexture.h"
#include "engine/scene/SpriteNode.h"
#include "engine/video/ITexture.h"

namespace game {

namespace {

struct LogosNames {
    const NameId logo1{"Logo1"};
    const NameId logo2{"Logo2"};
    const NameId bg{"Bg"};
    const NameId logo{"Logo"};
    const NameId swap{"Swap"};
    const NameId swap0{"Swap0"};
};

const LogosNames& names()
{
    static const LogosNames table;
    return table;
}

// How long the last logo fades out before the loading screen.
const s32 LastFadeMs = 1000;

} // namespace

GLogoPlacement placeLogo(const core::dimension2d<u32>& imageSize, bool stretched, const core::vector3df& layerBounds)
{
    const f32 w = static_cast<f32>(imageSize.Width);
    const f32 h = static_cast<f32>(imageSize.Height);
    GLogoPlacement place{core::vector2df(), core::vector2df(), SpriteNode::EIS_FIT_NODE};
    if (stretched && w > 0.f && h > 0.f) {
        const f32 scale = w > h ? 1024.f / w : 768.f / h;
        place.size = core::vector2df(w * scale, h * scale);
        place.position = core::vector2df((1024.f - place.size.X) / 2.f, (768.f - place.size.Y) / 2.f);
        place.stretch = SpriteNode::EIS_STRETCH;
    } else {
        place.position = core::vector2df((layerBounds.X - w) / 2.f, (layerBounds.Y - h) / 2.f);
    }
    return place;
}

// ---- Identity and loading -------------------------------------------------------

GLogosScene::GLogosScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

void GLogosScene::onLoaded()
{
    GBaseSceneNode::onLoaded();
    const LogosNames& n = names();
    BaseNode* scene = findInnerScene();
    layer1 = findChildAs(scene, n.logo1);
    layer2 = findChildAs(scene, n.logo2);
    background1 = findChildAs<GRectangleNode>(layer1, n.bg);
    background2 = findChildAs<GRectangleNode>(layer2, n.bg);
    image1 = findChildAs<SpriteNode>(layer1, n.logo);
    image2 = findChildAs<SpriteNode>(layer2, n.logo);
    if (EngineDevice* device = gameDevice())
        device->runWhileInactive = true;
}

// ---- Entering -------------------------------------------------------------------

bool GLogosScene::onSceneChanging(CEventSceneSwitchStarted* event)
{
    GBaseSceneNode::onSceneChanging(event);
    if (!isEntering(event))
        return false;
    loadDictionary();
    return true;
}

void GLogosScene::loadDictionary()
{
    Dictionary* dictionary = EngineServices::getInstance()->getDictionary();
    EngineDevice* device = gameDevice();
    if (device)
        readXmlFile(device->getFileSystem(), L"strings/Dictionary.xml",
                    [&](XmlReader* reader) { dictionary->load(reader); });
    core::stringw title = dictionary->getText("TitleName");
    if (title.empty())
        title = L"Tavorin";
    if (device) {
        device->getSettings()->setStringW("TitleCaption", title);
        device->setWindowCaption(title);
    }
    readThousandsDelimiter();
}

bool GLogosScene::onSceneChanged(CEventSceneSwitchFinished* event)
{
    GBaseSceneNode::onSceneChanged(event);
    if (!isEntering(event))
        return false;
    showNextLogo();
    return true;
}

// ---- The queue of logos and the cross-fade -----------------------------------------

void GLogosScene::moveShownLogoToLayerOne()
{
    if (!layer1 || !image1 || !background1)
        return;
    layer1->setState(names().swap);
    image1->setAtlasTexture(image2->getAtlasTexture());
    background1->setFillColor(background2->getFillColor());
    const core::vector3df& at = image2->getPosition();
    image1->setPosition(core::vector3df(at.X, at.Y, image1->getPosition().Z));
    image1->setImageStretchX(image2->getImageStretchX());
    image1->setImageStretchY(image2->getImageStretchY());
    image1->setBounds(image2->getBounds());
}

bool GLogosScene::showNextLogo()
{
    const LogosNames& n = names();
    GGameContext* context = getGameContext();
    LogosConfiguration* queue = context ? context->getLogosConfiguration() : nullptr;
    LogoEntry entry;
    if (!queue || !queue->takeNextLogo(entry)) {
        if (image2 && background2) {
            moveShownLogoToLayerOne();
            image2->setAtlasTexture(nullptr);
            background2->setFillColor(video::SColor(0x00FFFFFF));
        }
        finished = true;
        remaining = LastFadeMs;
        return false;
    }

    RefPtr<CAtlasTexture> texture =
        loadContentAs<CAtlasTexture>(context->getContentManager(), ECT_ATLAS_TEXTURE,
                                     core::stringw(entry.image.c_str()));
    GLogoPlacement place{core::vector2df(), core::vector2df(), SpriteNode::EIS_FIT_NODE};
    CImageTexture* imageTexture = texture ? texture->getImageTexture() : nullptr;
    // The size of the whole image the frame was made from.
    ITexture* deviceTexture = imageTexture ? imageTexture->getTexture() : nullptr;
    if (deviceTexture && layer1)
        place = placeLogo(deviceTexture->getOriginalSize(), entry.stretched, layer1->getBounds());
    remaining = entry.time;
    skippable = entry.skippable;

    if (image2 && background2) {
        moveShownLogoToLayerOne();
        layer2->setState(image2->getAtlasTexture() ? n.swap : n.swap0);
        image2->setAtlasTexture(texture.get());
        image2->setPosition(core::vector3df(place.position.X, place.position.Y, image2->getPosition().Z));
        image2->setImageStretchX(place.stretch);
        image2->setImageStretchY(place.stretch);
        image2->setBounds(core::vector3df(place.size.X, place.size.Y, 0.f));
        background2->setFillColor(video::SColor(entry.bgColor));
    }
    return true;
}

// ---- Timing and skipping --------------------------------------------------------------

bool GLogosScene::update(u32 elapsedMs)
{
    GBaseSceneNode::update(elapsedMs);
    if (finished && !loadingScreenAsked)
        preloadLoadingScreen();
    remaining -= static_cast<s32>(elapsedMs);
    if (remaining >= 0)
        return true;
    GGameContext* context = getGameContext();
    LogosConfiguration* queue = context ? context->getLogosConfiguration() : nullptr;
    if ((queue && queue->hasLogos()) || !finished) {
        showNextLogo();
        return true;
    }
    RefPtr<GLogosScene> self = RefPtr<GLogosScene>::share(this);
    goThroughIntroScene(ELM_MAIN_MENU, core::stringw(), 0);
    return false;
}

void GLogosScene::preloadLoadingScreen()
{
    loadingScreenAsked = true;
    GGameContext* context = getGameContext();
    if (!context)
        return;
    loadingScreen = loadContentAs<SceneNode>(context->getContentManager(), ECT_SCENE_NODE, SceneFiles::Intro);
}

bool GLogosScene::skipLogo(CEvent*)
{
    if (skippable) {
        remaining = 0;
        skippable = false;
    }
    return true;
}

bool GLogosScene::onKeyUp(CEventInputKeyUp* event)
{
    if (event->getVirtualKey() != KEY_ESCAPE)
        return false;
    return skipLogo(event);
}

bool GLogosScene::routeToChildren(u32 phase, CEvent* event)
{
    if (event && event->getTypeId() == EET_INPUT_MOUSE_LEFT_BUTTON_DOWN)
        return skipLogo(event);
    return GBaseSceneNode::routeToChildren(phase, event);
}

} // namespace game
