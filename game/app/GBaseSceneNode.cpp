// GBaseSceneNode
//   - identity and copying
//   - event map and default handlers, the named children
//   - update face and held contents
//   - navigation: going back, back keys and buttons, the loading scene
//   - aspect-ratio states

#include "game/app/GBaseSceneNode.h"

#include "game/app/GGameApplication.h"
#include "game/app/GIntroScene.h"
#include "game/app/GameContent.h"
#include "game/app/ScreenFit.h"
#include "game/app/SoundCueNames.h"

#include "engine/audio/SoundManager.h"
#include "engine/device/EngineDevice.h"
#include "engine/device/VideoModeList.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/scene/MessageBoxNode.h"
#include "engine/scene/SceneManager.h"

namespace game {

namespace {

// Used both to load the loading scene and to tell recoverToMainMenu which file could not be had.
const wchar_t* const IntroSceneFile = L"scenes/IntroScene.vscn";

const f32 MessageBoxDepth = 9000.f;

} // namespace

const GameSceneStateNames& gameSceneStates()
{
    // Built on the first call, so the names do not depend on the order in which source files
    // initialise their statics. Later calls return the same table.
    static const GameSceneStateNames names;
    return names;
}

// ---- Identity and copying -------------------------------------------------------

GBaseSceneNode::GBaseSceneNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    // The time between updates in milliseconds. Subclasses that count down in update() therefore
    // move in steps of about 30 ms.
    interval = 30;
}

GBaseSceneNode::~GBaseSceneNode()
{
    // Gives back one reference for each entry that holdResource() made. Content held twice stands
    // in the list twice and is dropped twice.
    for (u32 i = 0; i < heldContents.size(); ++i)
        heldContents[i]->drop();
    heldContents.clear();
    // Takes the scene off its timer manager even if it was never left, so no update can reach a
    // destroyed object.
    IUpdatable::setTimerManager(nullptr);
}

// Copies the SceneNode part only. heldContents must not be copied as plain pointers, since both
// destructors would then drop the same references; sceneTime starts anew on entering anyway.
void GBaseSceneNode::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    SceneNode::copyFrom(source, sceneManager);
}

// ---- Event map and default handlers -----------------------------------------------

const EventMap& GBaseSceneNode::getEventMap()
{
    // Built once, on top of the SceneNode entries. Handlers that take a plain CEvent need the
    // event number spelled out, because their parameter type does not tell which event they want.
    // Overrides such as GCreditsScene::onNodePressed are reached through these same entries.
    static const EventMap map = EventMap::derivedFrom(SceneNode::getEventMap())
                                    .on<&GBaseSceneNode::onApplicationClose>()
                                    .on<&GBaseSceneNode::onWindowActivated>()
                                    .on<&GBaseSceneNode::onMessageBoxResult>()
                                    .on<&GBaseSceneNode::onSceneChanging>()
                                    .on<&GBaseSceneNode::onSceneChanged>()
                                    .on<&GBaseSceneNode::onTabChanging>(49)
                                    .on<&GBaseSceneNode::onTabChanged>(48)
                                    .on<&GBaseSceneNode::onNodePressedPreview>()
                                    .on<&GBaseSceneNode::onNodePressed>()
                                    .on<&GBaseSceneNode::onNodeHovered>()
                                    .on<&GBaseSceneNode::onNodeUnhovered>()
                                    .on<&GBaseSceneNode::onNodeFocused>()
                                    .on<&GBaseSceneNode::onNodeUnfocused>()
                                    .on<&GBaseSceneNode::onValueChanged>()
                                    .on<&GBaseSceneNode::onListItemPressed>(68)
                                    .on<&GBaseSceneNode::onListItemHovered>(70)
                                    .on<&GBaseSceneNode::onListItemUnhovered>(71)
                                    .on<&GBaseSceneNode::onVideoDriverCreated>();
    return map;
}

bool GBaseSceneNode::onApplicationClose(CEventSystemFlowDestroyed*)
{
    // False leaves the event unhandled. The defaults here return it throughout, so a subclass can
    // call them first and still decide for itself.
    return false;
}

bool GBaseSceneNode::onWindowActivated(CEventSystemFlowWindowActivated*)
{
    return false;
}

bool GBaseSceneNode::onMessageBoxResult(CEventMessageBoxResult*)
{
    return false;
}

bool GBaseSceneNode::onSceneChanging(CEventSceneSwitchStarted* event)
{
    // Runs for entering and leaving scenes alike, before the test below. An override that skips
    // this base call loses both the state and the timer handling.
    applyAspectRatioState();
    // Updates stop when the switch starts, while an entering scene gets its timer manager only in
    // onSceneChanged(). Countdowns in update() thus do not run on during the transition out.
    if (isLeaving(event))
        IUpdatable::setTimerManager(nullptr);
    return false;
}

bool GBaseSceneNode::onSceneChanged(CEventSceneSwitchFinished* event)
{
    if (isEntering(event)) {
        // Each entering counts from zero again, so sceneTime never carries over from an earlier
        // showing.
        sceneTime = 0;
        IUpdatable::setTimerManager(SceneNode::getTimerManager());
    }
    return false;
}

bool GBaseSceneNode::onTabChanging(CEvent*)
{
    return false;
}

bool GBaseSceneNode::onTabChanged(CEvent*)
{
    return false;
}

bool GBaseSceneNode::onNodePressedPreview(CEventNodePressedPreview* event)
{
    // The click belongs to the preview event, so a subclass that overrides onNodePressed() without
    // calling the base still has its button sound. Controls other than buttons stay silent.
    if (event->getControl() && event->getControl()->isKindOf(ENT_BUTTON_NODE))
        playSound(SoundCues::ButtonClick);
    return false;
}

bool GBaseSceneNode::onNodePressed(CEventNodePressed*)
{
    return false;
}

bool GBaseSceneNode::onNodeHovered(CEventNodeHovered* event)
{
    // The gained node can be null, in which case there is nothing to sound for.
    if (event->getGained() && event->getGained()->isKindOf(ENT_BUTTON_NODE))
        playSound(SoundCues::ButtonOver);
    return false;
}

bool GBaseSceneNode::onNodeUnhovered(CEventNodeUnhovered*)
{
    return false;
}

bool GBaseSceneNode::onNodeFocused(CEventNodeFocused*)
{
    return false;
}

bool GBaseSceneNode::onNodeUnfocused(CEventNodeUnfocused*)
{
    return false;
}

bool GBaseSceneNode::onValueChanged(CEventValueChanged*)
{
    return false;
}

bool GBaseSceneNode::onListItemPressed(CEvent*)
{
    // No test of the item is made here. A subclass that overrides this handler has to call it to
    // keep the sound, and the same goes for onListItemHovered().
    playSound(SoundCues::ButtonClick);
    return false;
}

bool GBaseSceneNode::onListItemHovered(CEvent*)
{
    playSound(SoundCues::ButtonOver);
    return false;
}

bool GBaseSceneNode::onListItemUnhovered(CEvent*)
{
    return false;
}

bool GBaseSceneNode::onVideoDriverCreated(CEventDeviceVideoDriverCreated*)
{
    // The state depends on the fullscreen setting and the desktop size, so it is chosen again when
    // a video driver is created.
    applyAspectRatioState();
    return false;
}

EngineDevice* GBaseSceneNode::gameDevice()
{
    GGameApplication* application = getGameApplication();
    return application ? application->getDevice() : nullptr;
}

SoundManager* GBaseSceneNode::gameSound()
{
    EngineDevice* device = gameDevice();
    return device ? device->getSoundManager() : nullptr;
}

Parameters* GBaseSceneNode::activePlayer()
{
    GGameApplication* application = getGameApplication();
    return application ? application->getActiveProfile() : nullptr;
}

RefPtr<CAtlasTexture> GBaseSceneNode::loadAtlasTexture(const core::stringw& name)
{
    GGameApplication* application = getGameApplication();
    return loadContentAs<CAtlasTexture>(application ? application->getContentManager() : nullptr,
                                        ECT_ATLAS_TEXTURE, name);
}

void GBaseSceneNode::playSound(NameId cue)
{
    // Asks the node's own device, unlike gameSound(), which goes through the application. If the
    // device or its sound manager is missing, the cue is dropped silently.
    EngineDevice* device = getDevice();
    if (SoundManager* sound = device ? device->getSoundManager() : nullptr)
        sound->playCue(cue, false, 0);
}

NameId GBaseSceneNode::pressedName(const CEventNodePressed* event)
{
    // An event without a control gives a default NameId, which spares callers the null test before
    // they compare.
    return event->getControl() ? event->getControl()->getName() : NameId();
}

BaseNode* GBaseSceneNode::findInnerScene() const
{
    static const NameId scene("Scene");
    // The depth of 1 limits the search to direct children. Callers must expect null when the scene
    // file has no such child.
    return findChild(scene, 1);
}

// ---- Update face and held contents ------------------------------------------------

bool GBaseSceneNode::update(u32 elapsedMs)
{
    // Counts focused time only: ten updates of 30 ms with focus and five without leave sceneTime
    // at 300, not 450.
    if (isFocused())
        sceneTime += elapsedMs;
    return true;
}

void GBaseSceneNode::holdResource(ReferenceCounted* content)
{
    if (!content)
        return;
    // This reference keeps the content alive as long as the scene; the destructor is where it is
    // given back.
    content->grab();
    heldContents.push_back(content);
}

// ---- Navigation ---------------------------------------------------------------------

bool GBaseSceneNode::onKeyUp(CEventInputKeyUp* event)
{
    // SceneNode gets the key first, and a key it handled never leads back. With backKeys set,
    // Enter counts as a back key here too, whatever a subclass passes to goBackOnKey() later.
    if (SceneNode::onKeyUp(event))
        return true;
    return backKeys && goBackOnKey(event, true);
}

void GBaseSceneNode::goBack()
{
    // The default transition. goBackOnKey() and goBackOnPress() call goBack() virtually, so a
    // subclass changes the transition for keys and buttons by overriding this one method.
    navigateBack(0, sceneStates().navBackFrom, sceneStates().navBackTo);
}

bool GBaseSceneNode::goBackOnKey(const CEventInputKeyUp* event, bool withEnter)
{
    const s32 key = event->getVirtualKey();
    // Escape passes in both cases, Enter only when withEnter is set. Any other key returns false
    // and stays free for further handling.
    if (key != KEY_ESCAPE && !(withEnter && key == KEY_RETURN))
        return false;
    goBack();
    return true;
}

bool GBaseSceneNode::goBackOnPress(const CEventNodePressed* event, NameId button)
{
    if (!event->getControl() || event->getControl()->getName() != button)
        return false;
    goBack();
    return true;
}

bool GBaseSceneNode::goThroughIntroScene(s32 mode, const core::stringw& path, s32 flags)
{
    GGameApplication* application = getGameApplication();
    // Without an application the node's own content manager serves, so the loading scene can still
    // be had.
    CContentManager* content = application ? application->getContentManager() : getContentManager();
    RefPtr<GIntroScene> intro = loadContentAs<GIntroScene>(content, ECT_SCENE_NODE, IntroSceneFile);
    // On failure the application, if there is one, is sent to the main menu, and the caller gets
    // false.
    if (!intro) {
        if (application)
            application->recoverToMainMenu(IntroSceneFile);
        return false;
    }
    // The target has to be set before the switch below, since the loading scene learns from it
    // where to go next.
    intro->setTarget(mode, path, flags);
    SceneManager* manager = getSceneManager();
    if (!manager)
        return false;
    // The whole low byte is compared, not a single bit: flags 0x101 gives true, while 2 and 3 give
    // false. This mode navigates from the present scene, whereas the others replace it through
    // setScene().
    if (mode == ELM_SCENE)
        return navigateTo(intro.get(), (flags & 0xFF) == 1, sceneStates().navFrom, sceneStates().navTo);
    // Clears the level manager's template collection before the loading scene takes over for a
    // mode other than ELM_SCENE.
    if (application && application->getLevelSceneManager())
        application->getLevelSceneManager()->setTemplateCollection(nullptr);
    static const NameId navToFirst("NavToFirst");
    return manager->setScene(intro.get(), navToFirst);
}

MessageBoxNode* GBaseSceneNode::showMessageBoxOnTop(NameId templateName, const core::array<core::stringw>& buttons,
                                                   const core::stringw& title, const core::stringw& body)
{
    MessageBoxNode* box = showMessageBox(templateName, buttons, title, body);
    if (box) {
        // X and Y stay as the template placed them; only the depth is replaced. A box that could
        // not be made is returned as null, so callers must test the result.
        const core::vector3df& at = box->getPosition();
        box->setPosition(core::vector3df(at.X, at.Y, MessageBoxDepth));
    }
    return box;
}

// ---- Aspect-ratio states --------------------------------------------------------------

NameId GBaseSceneNode::getAspectRatioStateName() const
{
    GGameApplication* application = getGameApplication();
    EngineDevice* device = application ? application->getDevice() : nullptr;
    // A device is found only through an application, so application needs no further test below.
    // Without one, the state of a windowed game with a size of 0 by 0 is asked for.
    if (!device)
        return game::getAspectRatioStateName(true, 0, 0);
    const VideoMode& desktop = device->getVideoModeList()->getDesktopMode();
    // The first argument means windowed, hence the negation. The size is that of the desktop, not
    // of the window.
    return game::getAspectRatioStateName(!application->getCreationParameters().fullscreen, desktop.width,
                                         desktop.height);
}

void GBaseSceneNode::applyAspectRatioState()
{
    setState(getAspectRatioStateName());
}

} // namespace game
