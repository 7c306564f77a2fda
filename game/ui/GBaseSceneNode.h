#pragma once
// GBaseSceneNode: the base class of every game scene (logos, loading
// screen, menus and dialogs, the gameplay screen, the map, the shop and the
// headquarters). On top of the engine's scene it gives:
// - an update face (every 30 ms) that runs only while the scene is the
//   current one: it moves to the scene's timer manager when the scene has
//   entered and leaves it when the scene starts to leave; the scene time
//   counts the milliseconds during which the scene has had the focus since
//   then;
// - one named virtual handler per engine event a scene cares about, which
//   the scenes override (calling the base first): scene changes, presses,
//   hovers and focus of controls, list items, tabs, message boxes, window
//   activation, the window's end and a new video driver;
// - the click and hover sounds of buttons and list items ("ButtonClick",
//   "ButtonOver");
// - going back (goBack): with Escape or Enter for scenes that turn back
//   keys on, and through goBackOnKey and goBackOnPress for the scenes that
//   close on keys and buttons of their own;
// - the lookup of named children (findChildAs, findInnerScene);
// - going on to another screen through the loading scene
//   (goThroughIntroScene, with the modes of GGameContext.h);
// - a layout state for the screen's aspect ratio ("Ratio_4/3", "Ratio_3/2",
//   "Ratio_16/10", "Ratio_16/9"), set on the scene whenever a change of
//   scene starts and whenever a video driver is made.
//
// The scene reaches the game through its game context (GGameContext.h):
// the one it was given, else the one of the game content manager that made
// it; without either it plays no sound, loads nothing through the game and
// goes nowhere through the loading scene (logged).
//
// Held contents are kept (one reference each) as long as the scene lives.
// Class name "GBaseSceneNode", type id 2000; it is not registered: no scene
// file makes one by name. Main thread only.

#include "game/ui/GGameContext.h"
#include "game/ui/GameClassIds.h"

#include "engine/core/DeviceEvents.h"
#include "engine/core/KeyCodes.h"
#include "engine/core/TimerManager.h"
#include "engine/scene/ControlEvents.h"
#include "engine/scene/SceneNode.h"

namespace engine {
class CAtlasTexture;
class EngineDevice;
class MessageBoxNode;
class Parameters;
class ProfileStore;
class SoundManager;
class VirtualFileSystem;
}

namespace game {

// The game's own states of scene changes, interned on first use: the
// sliding changes of the main menu and the scenes it opens, and the change
// that leaves the scene below a dialog as it is.
struct GameSceneStateNames {
    NameId navToSlide{"NavToSlide"};
    NameId navFromSlide{"NavFromSlide"};
    NameId navBackToSlide{"NavBackToSlide"};
    NameId navBackFromSlide{"NavBackFromSlide"};
    NameId noTransTo{"NoTransTo"};
};
const GameSceneStateNames& gameSceneStates();

// The node of that name below parent (depth as BaseNode::findChild, 1 the
// direct children) as a Node, or null; parent may be null.
template <class Node = BaseNode>
Node* findChildAs(const BaseNode* parent, NameId name, s32 depth = 1)
{
    return nodeCast<Node>(parent ? parent->findChild(name, depth) : nullptr);
}

class GBaseSceneNode : public NodeClass<GBaseSceneNode, SceneNode>, public IUpdatable {
public:
    static constexpr u32 TYPE_ID = GCI_BASE_SCENE;
    static constexpr char CLASS_NAME[] = "GBaseSceneNode";

    GBaseSceneNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GBaseSceneNode() override;

    void copyFrom(BaseNode* source, SceneManager* sceneManager) override;
    bool onKeyUp(CEventInputKeyUp* event) override;

    // ---- The game scenes' handlers, in order ------------------------------
    virtual bool onApplicationClose(CEventSystemFlowDestroyed* event);
    virtual bool onWindowActivated(CEventSystemFlowWindowActivated* event);
    virtual bool onMessageBoxResult(CEventMessageBoxResult* event);
    virtual bool onSceneChanging(CEventSceneSwitchStarted* event);
    virtual bool onSceneChanged(CEventSceneSwitchFinished* event);
    virtual bool onTabChanging(CEvent* event);
    virtual bool onTabChanged(CEvent* event);
    virtual bool onNodePressedPreview(CEventNodePressedPreview* event);
    virtual bool onNodePressed(CEventNodePressed* event);
    virtual bool onNodeHovered(CEventNodeHovered* event);
    virtual bool onNodeUnhovered(CEventNodeUnhovered* event);
    virtual bool onNodeFocused(CEventNodeFocused* event);
    virtual bool onNodeUnfocused(CEventNodeUnfocused* event);
    virtual bool onValueChanged(CEventValueChanged* event);
    virtual bool onListItemPressed(CEvent* event);
    virtual bool onListItemHovered(CEvent* event);
    virtual bool onListItemUnhovered(CEvent* event);
    virtual bool onVideoDriverCreated(CEventDeviceVideoDriverCreated* event);

    static const EventMap& getEventMap();

    // The update face: counts the scene time while the scene has the focus.
    bool update(u32 elapsedMs) override;

    // Keeps the content loaded as long as the scene lives; null is ignored.
    void holdResource(ReferenceCounted* content);
    u32 getHeldResourceCount() const { return heldContents.size(); }

    // Goes on through the loading scene (GGameContext::goThroughLoadingScreen);
    // false without a context.
    bool goThroughIntroScene(ELoadingMode mode, const core::stringw& path, s32 flags);

    // The game this scene runs in: the context given, else the one of the
    // game content manager that made it; null when it has neither. Clones
    // keep the context given to their source.
    GGameContext* getGameContext() const;
    void setGameContext(GGameContext* context) { givenContext = context; }

    // The layout state for the screen the game shows on.
    NameId getAspectRatioStateName() const;
    void applyAspectRatioState();

    // A message box of the template over this scene, placed above every
    // scene the game shows (their layers and dialogs reach up to 6000); lent,
    // or null. Its answer arrives as onMessageBoxResult.
    MessageBoxNode* showMessageBoxOnTop(NameId templateName, const core::array<core::stringw>& buttons,
                                        const core::stringw& title, const core::stringw& body);

    // The direct child "Scene" that holds what the scene file shows, or null.
    BaseNode* findInnerScene() const;

    u32 getSceneTime() const { return sceneTime; }
    bool hasBackKeys() const { return backKeys; }

protected:
    // Whether the game's developer mode is on (a developer build after its
    // code word); false without a game.
    bool isDeveloperMode() const;
    // The game's device, sound manager, content manager, file system,
    // profiles and the active player's profile; each null when there is
    // none.
    EngineDevice* gameDevice() const;
    SoundManager* gameSound() const;
    CContentManager* gameContent() const;
    VirtualFileSystem* gameFiles() const;
    ProfileStore* gameProfiles() const;
    Parameters* activePlayer() const;
    // The atlas frame of the name from the game's content manager, or null.
    RefPtr<CAtlasTexture> loadAtlasTexture(const core::stringw& name) const;
    // Plays a cue of the game's sound table (skip-if-playing off, the
    // group's fade-in).
    void playSound(NameId cue) const;
    // Whether the event's entering or leaving scene is this one.
    bool isEntering(const CEventSceneChange* event) const { return event && event->getEntering() == this; }
    bool isLeaving(const CEventSceneChange* event) const { return event && event->getLeaving() == this; }
    // The name of the pressed control; none when the event has no control.
    static NameId pressedName(const CEventNodePressed* event);

    // Back one scene, "NavBackFrom" on this scene and "NavBackTo" on the one
    // below; scenes that leave in their own way override it.
    virtual void goBack();
    // goBack when the key is Escape, or Enter as well when withEnter; whether
    // it went back.
    bool goBackOnKey(const CEventInputKeyUp* event, bool withEnter);
    // goBack when the pressed control is named button; whether it went back.
    bool goBackOnPress(const CEventNodePressed* event, NameId button);

    bool backKeys = false;

private:
    GGameContext* givenContext = nullptr;
    core::array<ReferenceCounted*> heldContents;
    u32 sceneTime = 0;
};

} // namespace game
