// GBaseSceneNode
//   - identity and copying
//   - event map and default handlers, the named children
//   - update face and held contents
//   - the game context
//   - navigation: going back, back keys and buttons, the loading scene
//   - aspect-ratio states

#include "game/ui/GBaseSceneNode.h"

#include "game/ui/GGameContentManager.h"
#include "game/ui/GameContent.h"
#include "game/ui/SoundCueNames.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Logger.h"
#include "engine/core/ProfileStore.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/scene/MessageBoxNode.h"
#include "engine/scene/SceneManager.h"

namespace game {

namespace {

// Z of the message boxes raised by showMessageBoxOnTop; it has to stay above the depths the scenes
// use for their own layers and dialogs.
const f32 MessageBoxDepth = 9000.f;

} // namespace

const GameSceneStateNames& gameSceneStates()
{
    static const GameSceneStateNames names;
    return names;
}

// ---- Identity and copying -------------------------------------------------------

GBaseSceneNode::GBaseSceneNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    // Milliseconds between updates. No timer manager is joined here, so updates begin only once
    // onSceneChanged has seen this scene enter.
    interval = 30;
}

GBaseSceneNode::~GBaseSceneNode()
{
    // Gives back the references taken by holdResource, one drop per entry; a content held twice is
    // dropped twice.
    for (u32 i = 0; i < heldContents.size(); ++i)
        heldContents[i]->drop();
    heldContents.clear();
    // A scene can be destroyed while it is still current, without passing through onSceneChanging,
    // so it leaves the timer manager here as well.
    IUpdatable::setTimerManager(nullptr);
}

// Beyond what the engine's scene copies, a clone takes over only the given context. Held contents
// and scene time are not copied, so a clone that needs a content for its whole life must hold it
// itself. A source that is not a GBaseSceneNode leaves the context untouched.
void GBaseSceneNode::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    SceneNode::copyFrom(source, sceneManager);
    if (GBaseSceneNode* scene = nodeCast<GBaseSceneNode>(source))
        givenContext = scene->givenContext;
}

// ---- Event map and default handlers -----------------------------------------------

const EventMap& GBaseSceneNode::getEventMap()
{
    // Built once, on top of the engine scene's map. The entries point to virtual members, so a
    // scene's override is reached without a map of its own. The tab and list item handlers take a
    // plain CEvent, which does not tell the events apart, so their event ids are given explicitly.
    static const EventMap map = EventMap::derivedFrom(SceneNode::getEventMap())
                                    .on<&GBaseSceneNode::onApplicationClose>()
                                    .on<&GBaseSceneNode::onWindowActivated>()
                                    .on<&GBaseSceneNode::onMessageBoxResult>()
                                    .on<&GBaseSceneNode::onSceneChanging>()
                                    .on<&GBaseSceneNode::onSceneChanged>()
                                    .on<&GBaseSceneNode::onTabChanging>(EET_TAB_SWITCH_STARTED)
                                    .on<&GBaseSceneNode::onTabChanged>(EET_TAB_SWITCH_FINISHED)
                                    .on<&GBaseSceneNode::onNodePressedPreview>()
                                    .on<&GBaseSceneNode::onNodePressed>()
                                    .on<&GBaseSceneNode::onNodeHovered>()
                                    .on<&GBaseSceneNode::onNodeUnhovered>()
                                    .on<&GBaseSceneNode::onNodeFocused>()
                                    .on<&GBaseSceneNode::onNodeUnfocused>()
                                    .on<&GBaseSceneNode::onValueChanged>()
                                    .on<&GBaseSceneNode::onListItemPressed>(EET_LIST_ITEM_PRESSED)
                                    .on<&GBaseSceneNode::onListItemHovered>(EET_LIST_ITEM_HOVERED)
                                    .on<&GBaseSceneNode::onListItemUnhovered>(EET_LIST_ITEM_UNHOVERED)
                                    .on<&GBaseSceneNode::onVideoDriverCreated>();
    return map;
}

bool GBaseSceneNode::onApplicationClose(CEventSystemFlowDestroyed*)
{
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
    // Done for every change of scene, including those in which this scene neither enters nor
    // leaves; only the timer step below depends on isLeaving.
    applyAspectRatioState();
    if (isLeaving(event))
        IUpdatable::setTimerManager(nullptr);
    return false;
}

bool GBaseSceneNode::onSceneChanged(CEventSceneSwitchFinished* event)
{
    // The time is reset before the timer manager is joined, so no update can add to the count of
    // an earlier visit. The qualified names keep the two bases apart: the manager is taken from
    // the scene node and given to the update face. An override that does not call this one gets no
    // updates.
    if (isEntering(event)) {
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
    // The click is played on the preview and not in onNodePressed, so it sounds even when a
    // scene's onNodePressed override skips the base. The event may come without a control, hence
    // the first test.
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
    // Hovering may also end on nothing, in which case getGained is null and no sound is played.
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
    applyAspectRatioState();
    return false;
}

// ---- The game context -------------------------------------------------------------

bool GBaseSceneNode::isDeveloperMode() const
{
    GGameContext* context = getGameContext();
    return context && context->isDeveloperMode();
}

// A context given by setGameContext wins over the content manager's. The dynamic_cast yields null
// both for a missing manager and for one that is not the game's. Nothing is cached, so a newly
// given context counts from the next call on, and so do all the lookups below that start here.
GGameContext* GBaseSceneNode::getGameContext() const
{
    if (givenContext)
        return givenContext;
    const GGameContentManager* content = dynamic_cast<const GGameContentManager*>(getContentManager());
    return content ? content->getGameContext() : nullptr;
}

EngineDevice* GBaseSceneNode::gameDevice() const
{
    GGameContext* context = getGameContext();
    return context ? context->getDevice() : nullptr;
}

SoundManager* GBaseSceneNode::gameSound() const
{
    GGameContext* context = getGameContext();
    return context ? context->getSoundManager() : nullptr;
}

CContentManager* GBaseSceneNode::gameContent() const
{
    GGameContext* context = getGameContext();
    return context ? context->getContentManager() : nullptr;
}

VirtualFileSystem* GBaseSceneNode::gameFiles() const
{
    GGameContext* context = getGameContext();
    return context ? context->getFileSystem() : nullptr;
}

ProfileStore* GBaseSceneNode::gameProfiles() const
{
    GGameContext* context = getGameContext();
    return context ? context->getProfileStore() : nullptr;
}

Parameters* GBaseSceneNode::activePlayer() const
{
    GGameContext* context = getGameContext();
    return context ? context->getActiveProfile() : nullptr;
}

RefPtr<CAtlasTexture> GBaseSceneNode::loadAtlasTexture(const core::stringw& name) const
{
    return loadContentAs<CAtlasTexture>(gameContent(), ECT_ATLAS_TEXTURE, name);
}

void GBaseSceneNode::playSound(NameId cue) const
{
    if (SoundManager* sound = gameSound())
        sound->playCue(cue, false, 0);
}

NameId GBaseSceneNode::pressedName(const CEventNodePressed* event)
{
    return event->getControl() ? event->getControl()->getName() : NameId();
}

BaseNode* GBaseSceneNode::findInnerScene() const
{
    static const NameId scene("Scene");
    return findChild(scene, 1);
}

// ---- Update face and held contents ------------------------------------------------

bool GBaseSceneNode::update(u32 elapsedMs)
{
    // Time without the focus is left out, not made up later: two focused updates of 30 ms, one
    // unfocused and one more focused give 90.
    if (isFocused())
        sceneTime += elapsedMs;
    return true;
}

void GBaseSceneNode::holdResource(ReferenceCounted* content)
{
    if (!content)
        return;
    // This reference is the scene's own, returned in the destructor; the caller's remains the
    // caller's to drop. There is no check for duplicates.
    content->grab();
    heldContents.push_back(content);
}

// ---- Navigation ---------------------------------------------------------------------

bool GBaseSceneNode::onKeyUp(CEventInputKeyUp* event)
{
    // The engine's scene has the first claim on the key; only a key it did not use can lead back.
    if (SceneNode::onKeyUp(event))
        return true;
    return backKeys && goBackOnKey(event, true);
}

void GBaseSceneNode::goBack()
{
    navigateBack(0, sceneStates().navBackFrom, sceneStates().navBackTo);
}

bool GBaseSceneNode::goBackOnKey(const CEventInputKeyUp* event, bool withEnter)
{
    const s32 key = event->getVirtualKey();
    // Escape passes in either case, Enter only with withEnter: Enter with withEnter false returns
    // false and leaves the scene where it is.
    if (key != KEY_ESCAPE && !(withEnter && key == KEY_RETURN))
        return false;
    // goBack is virtual, so a scene that leaves in its own way does so for keys and buttons alike.
    goBack();
    return true;
}

bool GBaseSceneNode::goBackOnPress(const CEventNodePressed* event, NameId button)
{
    // A press without a control is refused before the names are compared, so it cannot match even
    // an empty button name.
    if (!event->getControl() || event->getControl()->getName() != button)
        return false;
    goBack();
    return true;
}

bool GBaseSceneNode::goThroughIntroScene(ELoadingMode mode, const core::stringw& path, s32 flags)
{
    GGameContext* context = getGameContext();
    // Without a context there is nothing to carry out the change, so the caller gets false and the
    // scene stays as it is.
    if (!context) {
        logError(core::stringw(L"A scene without a game cannot go on through the loading screen: ") +
                 contentId.getName());
        return false;
    }
    return context->goThroughLoadingScreen(this, mode, path, flags);
}

MessageBoxNode* GBaseSceneNode::showMessageBoxOnTop(NameId templateName, const core::array<core::stringw>& buttons,
                                                   const core::stringw& title, const core::stringw& body)
{
    MessageBoxNode* box = showMessageBox(templateName, buttons, title, body);
    if (box) {
        // Only the depth changes: a box at (400, 300, 10) moves to (400, 300, 9000). The new
        // vector is complete before setPosition runs, so it does not matter that at refers to the
        // box's current position.
        const core::vector3df& at = box->getPosition();
        box->setPosition(core::vector3df(at.X, at.Y, MessageBoxDepth));
    }
    return box;
}

// ---- Aspect-ratio states --------------------------------------------------------------

NameId GBaseSceneNode::getAspectRatioStateName() const
{
    // Used when the scene has no game context, so that applyAspectRatioState still has a state
    // name to set.
    static const NameId windowed("Ratio_4/3");
    GGameContext* context = getGameContext();
    return context ? context->getAspectRatioStateName() : windowed;
}

void GBaseSceneNode::applyAspectRatioState()
{
    setState(getAspectRatioStateName());
}

} // namespace game
