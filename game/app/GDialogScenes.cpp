// GQuitConfirmationScene and GWindowModeWarningScene
//   - the quit confirmation: its text, its buttons and Escape
//   - the notice: its text, its button and Escape

#include "game/app/GDialogScenes.h"


#include "engine/device/EngineDevice.h"
#include "engine/scene/TextNode.h"

namespace game {

namespace {

// One table serves both dialogs; in the notice, YesButton is the button that closes it.
struct DialogNames {
    const NameId infoText{"InfoText"};
    const NameId yesButton{"YesButton"};
    const NameId noButton{"NoButton"};
};

const DialogNames& names()
{
    static const DialogNames table;
    return table;
}

// The text node "InfoText" inside the direct child "Scene", which must be a
// scene node for the quit confirmation and may be any node for the notice.
TextNode* findInfoText(const GBaseSceneNode* dialog, bool sceneChildOnly)
{
    BaseNode* scene = dialog->findInnerScene();
    // Only the quit confirmation passes true here. A missing node gives null in either case, and
    // the callers then leave the text alone.
    if (scene && sceneChildOnly && !scene->isKindOf(ENT_SCENE_NODE))
        return nullptr;
    return findChildAs<TextNode>(scene, names().infoText);
}

} // namespace

// ---- The quit confirmation ------------------------------------------------------

GQuitConfirmationScene::GQuitConfirmationScene(const ContentId& contentId, BaseNode* parent,
                                               SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

bool GQuitConfirmationScene::onSceneChanging(CEventSceneSwitchStarted* event)
{
    // A switch event that the base class has handled ends here, before the text is chosen.
    if (GBaseSceneNode::onSceneChanging(event))
        return true;
    infoText = findInfoText(this, true);
    if (infoText) {
        bool levelBelow = false;
        SceneNode* scene = getPreviousScene();
        // Walks down the scenes beneath the dialog until a level is found. With a menu over a
        // running level, the first step sees the menu, the second the level, and the walk stops.
        // MAX_CHAIN_LENGTH bounds it should the chain ever loop.
        for (u32 i = 0; scene && i < MAX_CHAIN_LENGTH && !levelBelow; ++i, scene = scene->getPreviousScene())
            levelBelow = scene->isKindOf(GCI_GAME_PLAY_SCENE);
        // The text is chosen on each switch event, since the same dialog can open over a level or
        // over the menu.
        infoText->setText(levelBelow ? L"%QuitConfirmationRemoveProgress%" : L"%QuitConfirmation%");
    }
    return isEntering(event);
}

void GQuitConfirmationScene::goBack()
{
    navigateBack(0, sceneStates().navBackFrom, gameSceneStates().noTransTo);
}

bool GQuitConfirmationScene::onNodePressed(CEventNodePressed* event)
{
    // NoButton is dealt with first and only closes the dialog. What remains is YesButton, or a
    // control this scene leaves unhandled.
    if (GBaseSceneNode::onNodePressed(event) || goBackOnPress(event, names().noButton))
        return true;
    if (pressedName(event) != names().yesButton)
        return false;
    // The device's end runs the application's shutdown, which saves a
    // running level.
    if (GGameContext* context = getGameContext())
        context->quit(0);
    else if (EngineDevice* device = getDevice())
        device->closeDevice();
    return true;
}

bool GQuitConfirmationScene::onKeyUp(CEventInputKeyUp* event)
{
    // With false, Enter is not taken as a refusal by this call; Escape is.
    return GBaseSceneNode::onKeyUp(event) || goBackOnKey(event, false);
}

// ---- The notice ---------------------------------------------------------------------

GWindowModeWarningScene::GWindowModeWarningScene(const ContentId& contentId, BaseNode* parent,
                                                 SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

void GWindowModeWarningScene::onLoaded()
{
    GBaseSceneNode::onLoaded();
    // Looked up on loading rather than on entering, so that setInfoText() can be called before the
    // notice is shown.
    infoText = findInfoText(this, false);
}

void GWindowModeWarningScene::setInfoText(const core::stringw& text)
{
    // Without the text node the call has no effect, and the notice keeps what its file shows.
    if (infoText)
        infoText->setText(text);
}

bool GWindowModeWarningScene::onSceneChanging(CEventSceneSwitchStarted* event)
{
    GBaseSceneNode::onSceneChanging(event);
    return isEntering(event);
}

void GWindowModeWarningScene::goBack()
{
    // Leaves with navFrom, the state used for going forward, where the base class would use
    // navBackFrom.
    navigateBack(0, sceneStates().navFrom, sceneStates().navBackTo);
}

bool GWindowModeWarningScene::onNodePressed(CEventNodePressed* event)
{
    return GBaseSceneNode::onNodePressed(event) || goBackOnPress(event, names().yesButton);
}

bool GWindowModeWarningScene::onKeyUp(CEventInputKeyUp* event)
{
    // Escape closes the notice just as its button does; Enter is not passed on as a back key here.
    return GBaseSceneNode::onKeyUp(event) || goBackOnKey(event, false);
}

} // namespace game
