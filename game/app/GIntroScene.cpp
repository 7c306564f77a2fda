// GIntroScene
//   - identity
//   - entering: the table of the mode
//   - the update: one step at a time, the progress bar
//   - the steps: classes, sounds, configuration, atlases and collections,
//     the level, the screens it opens

#include "game/app/GIntroScene.h"

#include "game/app/GameClasses.h"
#include "game/gameplay/GGamePlayScene.h"
#include "game/level/GGameLevelScene.h"
#include "game/meta/GAchievementsProgress.h"
#include "game/meta/GLevelScores.h"
#include "game/meta/GPlayStatistics.h"
#include "game/meta/GUpgradesConfiguration.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GComicsConfiguration.h"
#include "game/ui/GameContent.h"
#include "game/ui/GameSceneFiles.h"

#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundPack.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/core/NodeFactory.h"
#include "engine/core/ProfileStore.h"
#include "engine/device/EngineDevice.h"
#include "engine/resources/AtlasTextureCollection.h"
#include "engine/resources/ImageLoaderRegistry.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/IVideoDriver.h"

namespace game {

namespace {

// Shared by all instances and one of the inputs to the choice of the step table. This code only
// reads it; setFirstStart is the way to change it.
bool firstStart = true;

struct IntroNames {
    const NameId scene{"Scene"};
    const NameId progressBg{"ProgressBg"};
    const NameId progress{"Progress"};
};

const IntroNames& names()
{
    static const IntroNames table;
    return table;
}

const wchar_t* const MainMenuSceneFile = SceneFiles::MainMenu;
const wchar_t* const MapSceneFile = SceneFiles::Map;
const wchar_t* const HeadquartersSceneFile = SceneFiles::Headquarters;
const wchar_t* const GamePlaySceneFile = SceneFiles::GamePlay;
const wchar_t* const ParticleCollectionFile = L"scenes/ParticleCollection.xml";

} // namespace

// ---- Identity -------------------------------------------------------------------

GIntroScene::GIntroScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    // The mode, the step table, the counters and the held content of one run live in the instance,
    // so a cached scene would bring an earlier run's state along.
    setContentFlags(ECFL_NEVER_CACHED);
}

GIntroScene::~GIntroScene() = default;

bool GIntroScene::isFirstStart()
{
    return firstStart;
}

void GIntroScene::setFirstStart(bool first)
{
    firstStart = first;
}

// Both bar nodes are optional: without the inner scene or either node the loading runs as usual
// and updateProgressBar does nothing.
void GIntroScene::onLoaded()
{
    GBaseSceneNode::onLoaded();
    BaseNode* scene = findChild(names().scene, 1);
    progressBg = scene ? scene->findChild(names().progressBg, 1) : nullptr;
    progress = scene ? scene->findChild(names().progress, 1) : nullptr;
}

// Must be called before the scene is entered, because onSceneChanging chooses the table from the
// mode set here. The level's folder and atlas are worked out once from the player's "LevelIndex"
// and kept, so a later change of the index does not alter what this scene loads. Without an active
// player both stay as they were.
void GIntroScene::setTarget(s32 targetMode, const core::stringw& path, s32 targetFlags)
{
    mode = targetMode;
    nextScenePath = path;
    // Only the low byte counts: 257 ends up as 1. The opening steps compare it with 1 and pass the
    // result to the navigation, where the in-game menu passes true for scenes it opens over
    // itself.
    flags = static_cast<u8>(targetFlags);
    if (Parameters* player = activePlayer()) {
        const s32 level = player->getInt("LevelIndex");
        levelFolder = game::getLevelFolder(level);
        levelAtlas = game::getLevelAtlas(level);
    }
    if (EngineDevice* device = gameDevice())
        device->runWhileInactive = true;
}

// ---- Entering: the table of the mode -----------------------------------------------

bool GIntroScene::onSceneChanging(CEventSceneSwitchStarted* event)
{
    GBaseSceneNode::onSceneChanging(event);
    if (!isEntering(event))
        return false;
    if (EngineDevice* device = gameDevice()) {
        if (SoundManager* sound = device->getSoundManager()) {
            sound->stopGroup(1);
            sound->stopGroup(0);
            sound->stopGroup(2);
        }
    }
    // The flag belongs to the driver and outlasts this scene, so each run starts it from a known
    // value. Most atlas loads force it on for themselves; the map atlas takes the value set here,
    // as does anything else that creates textures outside those brackets.
    setMipMaps(false);
    if (mode == ELM_HEADQUARTERS || mode == ELM_COMICS)
        setMipMaps(true);
    chooseLoadingTable(mode, event->isForward(), firstStart, table);
    logInfo(core::stringw(L"Loading screen: mode ") + core::stringw(mode) + L", " + core::stringw(table.count) +
            L" steps");
    doneWeight = 0.f;
    // A restart enters this same instance again, so the counters must go back to the start or no
    // step would be left to run.
    nextStep = 0;
    totalWeight = table.getTotalWeight();
    updateProgressBar();
    return true;
}

bool GIntroScene::onSceneChanged(CEventSceneSwitchFinished* event)
{
    GBaseSceneNode::onSceneChanged(event);
    if (!isEntering(event) || mode == ELM_SCENE)
        return false;
    // The wait starts afresh when the switch has finished, so the first step after it comes more
    // than 10 ms later.
    waited = 0;
    // Every mode but 5 replaces the whole stack: nothing of the screen left
    // behind stays loaded.
    if (GGameContext* context = getGameContext()) {
        // Both managers let go of their content before releaseUnused is called below; the other
        // way round it would still count as used. The steps that load collections give the
        // managers new ones.
        if (SceneManager* level = context->getLevelSceneManager())
            level->setScene(nullptr);
        if (SceneManager* main = context->getMainSceneManager())
            main->setTemplateCollection(nullptr);
    }
    if (CContentManager* content = gameContent())
        content->releaseUnused();
    return true;
}

// ---- The update ---------------------------------------------------------------------

bool GIntroScene::update(u32 elapsedMs)
{
    GBaseSceneNode::update(elapsedMs);
    waited += static_cast<s32>(elapsedMs);
    // Leaves time between steps so that the bar can be drawn. Updates of 16 ms each pass the test;
    // with updates of 4 ms the third one does, at 12.
    if (waited > 10) {
        waited = 0;
        CContentManager* content = gameContent();
        if (mode != ELM_SCENE && content)
            content->releaseUnused();
        RefPtr<GIntroScene> self = RefPtr<GIntroScene>::share(this);
        // The cheap steps in a row run in one update with the step after
        // them; only steps that are not cheap open the next screen.
        while (nextStep < table.count) {
            // Weight and index move on before the step runs, so the bar drawn afterwards counts
            // the step as done and the step is not taken twice. With the steps cheap, cheap,
            // atlas, atlas, the first pass runs three and the second runs the last one.
            const LoadingStep& step = table.steps[nextStep];
            doneWeight += step.weight;
            ++nextStep;
            runStep(step.step);
            if (!isCheapStep(step.step))
                break;
        }
    }
    updateProgressBar();
    return true;
}

void GIntroScene::updateProgressBar()
{
    // A table whose weights add up to 0 would otherwise divide by zero below.
    if (totalWeight == 0.f || !progress || !progressBg)
        return;
    // The background's bounds are the full size, and only the width is scaled: with a total weight
    // of 10, a done weight of 4 and a background 500 wide, the bar becomes 200 wide.
    const core::vector3df& full = progressBg->getBounds();
    progress->setBounds(core::vector3df(doneWeight / totalWeight * full.X, full.Y, full.Z));
    progress->updateAbsoluteTransform();
}

// Steps hand their results on through members, so the table's order matters: the level scene and
// the gameplay screen have to be loaded before StartLevel, and the target scene before
// OpenTargetScene. An opening step that finds its member null goes to the recovery instead.
void GIntroScene::runStep(ELoadingStep step)
{
    switch (step) {
    case ELoadingStep::RegisterGameClasses: registerGameClasses(); break;
    case ELoadingStep::LoadSoundPack: loadSoundPack(); break;
    case ELoadingStep::DoNothing: break;
    case ELoadingStep::LoadComicsConfiguration: loadComicsConfiguration(); break;
    case ELoadingStep::LoadCommonAtlas:
        // Held by the application, so these atlases stay loaded when this scene and the content it
        // holds are gone.
        loadAtlas(L"atlases/Common.xml", true);
        // The main collection is read once: the pictures of its templates
        // come before it.
        for (const wchar_t* atlas : MainCollectionAtlases)
            loadAtlas(atlas, true);
        break;
    case ELoadingStep::LoadMainMenuAtlas: loadAtlas(L"atlases/MainMenu.xml"); break;
    case ELoadingStep::LoadCollections:
        loadCollections(SceneFiles::Templates,
                        getGameContext() ? getGameContext()->getMainSceneManager() : nullptr);
        break;
    case ELoadingStep::OpenMainMenu: openScene(MainMenuSceneFile); break;
    case ELoadingStep::LoadGameConfigurations: loadGameConfigurations(); break;
    case ELoadingStep::LoadMapMenuAtlas: loadAtlas(L"atlases/Map.xml", false, true); break;
    case ELoadingStep::LoadShopMenuAtlas: loadAtlas(L"atlases/Shop.xml"); break;
    case ELoadingStep::LoadGameMenuAtlas: loadAtlas(L"atlases/GameMenu.xml"); break;
    case ELoadingStep::LoadHQAtlas: loadAtlas(L"atlases/Headquarters.xml"); break;
    case ELoadingStep::OpenMap: openScene(MapSceneFile); break;
    case ELoadingStep::LoadBuildingsAtlas: loadAtlas(L"atlases/Buildings.xml"); break;
    case ELoadingStep::LoadEnvironmentAtlases: {
        // One bracket around both loads has the same effect as loadAtlas has for a single one.
        const bool mipMaps = getMipMaps();
        setMipMaps(true);
        loadAtlasCollection(L"atlases/Env1.xml", false);
        loadAtlasCollection(L"atlases/Env2.xml", false);
        setMipMaps(mipMaps);
        break;
    }
    case ELoadingStep::LoadObjMenuAtlas: loadAtlas(L"atlases/ObjMenu.xml"); break;
    case ELoadingStep::LoadLevelAtlas: loadAtlas(levelAtlas.c_str()); break;
    case ELoadingStep::LoadGamePlayAtlases: loadGamePlayAtlases(); break;
    case ELoadingStep::LoadLevelCollections:
        loadCollections(SceneFiles::LevelTemplates,
                        getGameContext() ? getGameContext()->getLevelSceneManager() : nullptr);
        break;
    case ELoadingStep::LoadLevelScene: loadLevelScene(); break;
    case ELoadingStep::LoadGamePlayScene: loadGamePlayScene(); break;
    case ELoadingStep::StartLevel: startLevel(); break;
    case ELoadingStep::OpenHeadquarters: openScene(HeadquartersSceneFile); break;
    case ELoadingStep::LoadComicsAtlas: loadComicsAtlas(); break;
    case ELoadingStep::LoadTargetScene: loadTargetScene(); break;
    case ELoadingStep::OpenTargetScene: openTargetScene(); break;
    // Count is no step. Naming it instead of writing a default lets a compiler warn when a new
    // enumerator has no case.
    case ELoadingStep::Count: break;
    }
}

// ---- The steps ------------------------------------------------------------------------

void GIntroScene::setMipMaps(bool on)
{
    EngineDevice* device = gameDevice();
    if (IVideoDriver* driver = device ? device->getVideoDriver() : nullptr)
        driver->setTextureCreationFlag(ETCF_CREATE_MIP_MAPS, on);
}

// Answers false without a device or driver. Restoring that answer is harmless, since setMipMaps
// does nothing in the same situation.
bool GIntroScene::getMipMaps() const
{
    EngineDevice* device = gameDevice();
    IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    return driver && driver->getTextureCreationFlag(ETCF_CREATE_MIP_MAPS);
}

// Undoes what setTarget switched on. Each step that opens a screen calls it first, so it also
// takes effect when the opening fails and the recovery follows.
void GIntroScene::stopUpdatingWhileInactive()
{
    if (EngineDevice* device = gameDevice())
        device->runWhileInactive = false;
}

void GIntroScene::registerGameClasses()
{
    game::registerGameClasses(*EngineServices::getInstance()->getNodeFactory());
}

void GIntroScene::loadSoundPack()
{
    SoundManager* sound = gameSound();
    RefPtr<SoundPack> pack = loadContentAs<SoundPack>(gameContent(), ECT_SOUND_PACK, L"sounds/SoundPack.xml");
    if (pack && sound)
        pack->registerCues(*sound);
}

void GIntroScene::loadComicsConfiguration()
{
    GGameContext* context = getGameContext();
    if (!context)
        return;
    readXmlFile(gameFiles(), L"scenes/ComicsConfiguration.xml",
                [&](XmlReader* reader) { context->getComicsConfiguration()->load(reader); });
    context->getPlayStatistics()->init();
}

// Loads the atlas and gives it a holder: the application for the whole run, or this scene for as
// long as it lives. The scene also steps in when there is no game context. Without a holder the
// reference would end with this call, and the releaseUnused before the next step could unload the
// atlas again. False means that there is no content manager or that it has no such atlas.
bool GIntroScene::loadAtlasCollection(const core::stringw& name, bool holdInApplication)
{
    RefPtr<IContent> atlas(gameContent() ? gameContent()->getContent(ECT_ATLAS_TEXTURE_COLLECTION, name, false)
                                         : nullptr);
    if (!atlas)
        return false;
    if (holdInApplication && getGameContext())
        getGameContext()->holdResource(atlas.get());
    else
        holdResource(atlas.get());
    return true;
}

void GIntroScene::loadAtlas(const wchar_t* name, bool holdInApplication, bool keepMipMapFlag)
{
    // The atlas is created with whatever the driver's flag says at the moment, which is how the
    // map atlas follows the choice made on entering.
    if (keepMipMapFlag) {
        loadAtlasCollection(name, holdInApplication);
        return;
    }
    // The old value is put back because the flag applies to every texture created later, not just
    // to this atlas.
    const bool mipMaps = getMipMaps();
    setMipMaps(true);
    loadAtlasCollection(name, holdInApplication);
    setMipMaps(mipMaps);
}

void GIntroScene::loadGamePlayAtlases()
{
    // The level's own pictures and the gameplay screen's; one that the
    // content lacks is logged and the level goes on without it.
    static const wchar_t* const atlases[] = {
        L"atlases/LevelInterface.xml", L"atlases/LevelEffects.xml",   L"atlases/LevelShield.xml",
        L"atlases/LevelTasks.xml",     L"atlases/GamePlay.xml",       L"atlases/GamePlayHud.xml",
        L"atlases/GamePlayInfo.xml",   L"atlases/GamePlayPanels.xml", L"atlases/GamePlayCommands.xml",
    };
    const bool mipMaps = getMipMaps();
    setMipMaps(true);
    for (const wchar_t* name : atlases)
        if (!loadAtlasCollection(name, false))
            logWarning(core::stringw(L"The level goes on without the atlas ") + name);
    setMipMaps(mipMaps);
}

void GIntroScene::loadCollections(const wchar_t* templates, SceneManager* manager)
{
    CContentManager* content = gameContent();
    if (!content)
        return;
    RefPtr<IContent> particles(content->getContent(ECT_PARTICLE_COLLECTION, ParticleCollectionFile, false));
    // The local reference ends with this method, so the scene holds the particles through the
    // releaseUnused calls of the following steps.
    holdResource(particles.get());
    RefPtr<TemplateCollectionNode> collection =
        loadContentAs<TemplateCollectionNode>(content, ECT_SCENE_NODE, templates);
    // Without a manager the templates are still loaded, but nothing is set.
    if (collection && manager)
        manager->setTemplateCollection(collection.get());
}

void GIntroScene::openScene(const wchar_t* file)
{
    // Comes before the navigation, as this scene may have no further turn once the next one opens.
    stopUpdatingWhileInactive();
    // Whatever was decoded ahead for these steps and not taken goes now.
    getImageLoaderRegistry()->stopDecodingAhead();
    logInfo(core::stringw(L"Loading screen done, opening ") + file);
    if (navigateToFile(file, (flags & 0xFF) == 1, sceneStates().navFrom, sceneStates().navTo))
        return;
    // The file name goes along so that the message to the player can name what could not be
    // opened.
    if (GGameContext* context = getGameContext())
        context->recoverToMainMenu(file);
}

// The values go into objects owned by the application, so they remain available from the context
// after this scene is gone.
void GIntroScene::loadGameConfigurations()
{
    GGameContext* context = getGameContext();
    if (!context)
        return;
    VirtualFileSystem* files = gameFiles();
    readXmlFile(files, L"levels/common/BuildingsConfiguration.xml",
                [&](XmlReader* reader) { context->getBuildingsConfiguration()->load(reader); });
    readXmlFile(files, L"levels/common/UpgradesConfiguration.xml",
                [&](XmlReader* reader) { context->getUpgradesConfiguration()->load(reader); });
    readXmlFile(files, L"levels/common/LevelScores.xml",
                [&](XmlReader* reader) { context->getLevelScores()->load(reader); });
}

void GIntroScene::loadLevelScene()
{
    // Drops the level of an earlier run first, so a restart does not hold the old and the new one
    // at once.
    levelScene.reset();
    // The parts are joined without a separator, so the folder must end in one: "levels/x/" gives
    // "levels/x/Level.vscn". On failure the member stays null and startLevel does the recovery.
    levelScene = loadContentAs<SceneNode>(gameContent(), ECT_SCENE_NODE, levelFolder + L"Level.vscn");
    if (!levelScene)
        logError(core::stringw(L"Unable to load level scene: ") + levelFolder);
}

void GIntroScene::loadGamePlayScene()
{
    gamePlayScene.reset();
    RefPtr<SceneNode> screen = loadContentAs<SceneNode>(gameContent(), ECT_SCENE_NODE, GamePlaySceneFile);
    if (!screen) {
        logError("Unable to load GamePlayScene.vscn");
        return;
    }
    // The member is set only after this test, so a non-null gamePlayScene is known to be of the
    // gameplay type when startLevel casts it.
    if (!screen->isKindOf(GCI_GAME_PLAY_SCENE)) {
        logError("Unable to identify GamePlayScene.vscn");
        return;
    }
    gamePlayScene = screen;
}

void GIntroScene::startLevel()
{
    stopUpdatingWhileInactive();
    GGamePlayScene* screen = nodeCast<GGamePlayScene>(gamePlayScene.get());
    GGameLevelScene* level = nodeCast<GGameLevelScene>(levelScene.get());
    // The level is started inside the screen before the switch to it, so a level that cannot start
    // never shows an empty gameplay screen.
    if (screen && level && screen->startLevel(levelFolder, level)) {
        logInfo(core::stringw(L"Loading screen done, starting the level ") + levelFolder);
        navigateTo(gamePlayScene.get(), false, sceneStates().navFrom, sceneStates().navTo);
        return;
    }
    // Names the file to blame: the screen's own when the screen is missing, else the level's
    // configuration, which also stands for a level scene that did not load.
    if (GGameContext* context = getGameContext())
        context->recoverToMainMenu(!gamePlayScene ? core::stringw(GamePlaySceneFile)
                                                      : levelFolder + L"LevelConfiguration.xml");
}

void GIntroScene::loadComicsAtlas()
{
    setMipMaps(true);
    // A comic without an atlas does not stop the loading. An empty path is passed over silently
    // here, since openTargetScene deals with it; a path that yields no atlas is logged.
    const core::stringw atlas = getComicsAtlas(nextScenePath);
    if (!atlas.empty())
        loadAtlasCollection(atlas, false);
    else if (!nextScenePath.empty())
        logWarning(core::stringw(L"The comic names no episode to load the atlas of: ") + nextScenePath);
}

// Loading and opening are separate steps, so the target waits in the member, which also keeps it
// from being released in between.
void GIntroScene::loadTargetScene()
{
    targetScene = loadContentAs<SceneNode>(gameContent(), ECT_SCENE_NODE, nextScenePath);
}

void GIntroScene::openTargetScene()
{
    // The local reference takes over from the member, so the target stays alive during the
    // navigation while this scene no longer holds it afterwards.
    RefPtr<SceneNode> target = targetScene;
    targetScene.reset();
    stopUpdatingWhileInactive();
    logInfo(core::stringw(L"Loading screen done, opening ") + nextScenePath);
    if (target && navigateTo(target.get(), (flags & 0xFF) == 1, sceneStates().navFrom, sceneStates().navTo))
        return;
    // An empty path would leave the message without a name, so a fixed text takes its place.
    if (GGameContext* context = getGameContext())
        context->recoverToMainMenu(nextScenePath.empty() ? core::stringw(L"(no scene)") : nextScenePath);
}

} // namespace game
