// GMainMenuScene
//   - identity, the traffic paths and the named children
//   - entering: music, greeting, final credits, player selection
//   - buttons and keys
//   - final credits

#include "game/app/GMainMenuScene.h"

#include "game/app/GDialogScenes.h"
#include "game/app/LoadingSteps.h"
#include "game/ui/GameContent.h"
#include "game/ui/GameSceneFiles.h"
#include "game/ui/SoundCueNames.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/core/ProfileStore.h"
#include "engine/device/CursorControl.h"
#include "engine/device/EngineDevice.h"
#include "engine/resources/ContentManager.h"
#include "engine/scene/MessageBoxNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TextNode.h"

namespace game {

namespace {

struct MenuNames {
    const NameId bgScene{"BgScene"};
    const NameId bubble{"Scene_bubl"};
    const NameId welcomeText{"WelcomeText"};
    const NameId buttons{"Buttons"};
    const NameId activeBg{"ActiveBg"};
    const NameId backButton{"BackButton"};
    const NameId clipNode{"ClipNode"};
    const NameId line{"Linet"};
    const NameId logo{"Logo"};
    const NameId quitButton{"QuitButton"};
    const NameId changePlayerButton{"ChangePlayerButton"};
    const NameId newGameButton{"NewGameButton"};
    const NameId creditsButton{"CreditsButton"};
    const NameId optionsButton{"OptionsButton"};
    const NameId achievementsButton{"AchievementsButton"};
    const NameId hide{"Hide"};
    const NameId appear{"Appear"};
    const NameId disappear{"Disappear"};
    const NameId scrolling{"Scrolling"};
    const NameId messageBox{"MessageBox1Button"};
};

const MenuNames& names()
{
    static const MenuNames table;
    return table;
}


const wchar_t* const QuitConfirmationSceneFile = SceneFiles::QuitConfirmation;
const wchar_t* const SelectPlayerSceneFile = SceneFiles::SelectPlayer;
const wchar_t* const SelectPlayerInputNameSceneFile = SceneFiles::SelectPlayerInputName;
const wchar_t* const WindowModeWarningSceneFile = SceneFiles::WindowModeWarning;
const wchar_t* const FirstComicsSceneFile = L"scenes/Comics/episode1/ComicsScene.vscn";

// The greeting shrinks in these steps, down to this share of its size, until
// it fits its bubble: a long name has no blank to break at.
const f32 GreetingScaleStep = 0.05f;
const f32 SmallestGreetingScale = 0.5f;

void fitToBox(TextNode* text, f32 fullScale)
{
    const core::vector3df& box = text->getBounds();
    f32 scale = fullScale;
    text->setFontScale(scale);
    while (scale - GreetingScaleStep >= SmallestGreetingScale * fullScale &&
           (text->getTextWidth() > box.X || text->getTextHeight() > box.Y)) {
        scale -= GreetingScaleStep * fullScale;
        text->setFontScale(scale);
    }
}

} // namespace

// ---- Identity, the traffic paths and the named children ---------------------------

GMainMenuScene::GMainMenuScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager), trafficPaths(new GLevelPaths())
{
    EngineDevice* device = gameDevice();
    // Without the file the movers find no path and leave at once.
    readXmlFile(device ? device->getFileSystem() : nullptr, core::stringw(GLevelPaths::MENU_FILE_NAME),
                [&](XmlReader* reader) { trafficPaths->load(reader); });
}

GMainMenuScene::~GMainMenuScene()
{
    if (listeningToClipNode && clipNode)
        clipNode->removePreHandler(this);
}

void GMainMenuScene::onLoaded()
{
    GBaseSceneNode::onLoaded();
    const MenuNames& n = names();
    BaseNode* bgScene = findChild(n.bgScene, 1);
    speechBubble = findChild(n.bubble, 1);
    welcomeText = findChildAs<TextNode>(speechBubble, n.welcomeText);
    welcomeScale = welcomeText ? welcomeText->getFontScale() : 1.f;
    buttons = findChild(n.buttons, 1);
    activeBackground = findChildAs(bgScene, n.activeBg);
    backButton = findChildAs<ControlNode>(activeBackground, n.backButton);
    clipNode = findChildAs(activeBackground, n.clipNode);
    line = findChildAs(bgScene, n.line, 3);
    logo = findChildAs(bgScene, n.logo, 2);
}

// ---- Entering ---------------------------------------------------------------------

bool GMainMenuScene::onSceneChanging(CEventSceneSwitchStarted* event)
{
    GBaseSceneNode::onSceneChanging(event);
    if (!isEntering(event))
        return false;
    logInfo("Main menu opened");
    if (event->getLeaving() && event->getLeaving()->isKindOf(GCI_INTRO_SCENE))
        setMainMenuCarWarmUpCount(40);
    if (CContentManager* content = gameContent())
        content->releaseUnused();
    EngineDevice* device = gameDevice();
    if (CursorControl* cursor = device ? device->getCursorControl() : nullptr)
        cursor->setVisible(true);
    if (SoundManager* sound = gameSound()) {
        sound->playCue(SoundCues::MenuMusic, true, 0);
        sound->playCue(SoundCues::MainMenuAmbient, true, 0);
    }
    Parameters* player = activePlayer();
    if (welcomeText) {
        Dictionary* dictionary = EngineServices::getInstance()->getDictionary();
        const core::stringw name = player ? player->getName() : core::stringw();
        welcomeText->setText(dictionary->format("MainMenu_WelcomeTxt", name, L"", L"", L""));
        fitToBox(welcomeText, welcomeScale);
    }
    // A greeting without a name would greet nobody: the bubble waits for a
    // player (the player list opens over the menu meanwhile).
    if (speechBubble)
        speechBubble->setVisible(player != nullptr);
    if (player && clipNode && player->getBool("ShowFinalCredits")) {
        player->setBool("ShowFinalCredits", false);
        player->save();
        if (!listeningToClipNode) {
            clipNode->addPreHandler(this);
            listeningToClipNode = true;
        }
        showFinalCredits();
    }
    return true;
}

bool GMainMenuScene::onSceneChanged(CEventSceneSwitchFinished* event)
{
    GBaseSceneNode::onSceneChanged(event);
    if (!isEntering(event))
        return false;
    GGameContext* context = getGameContext();
    const core::stringw failure = context ? context->takeFailureMessage() : core::stringw();
    if (!failure.empty()) {
        core::array<core::stringw> answers;
        answers.push_back(L"%OK%");
        if (showMessageBoxOnTop(names().messageBox, answers, core::stringw(), failure)) {
            showingFailure = true;
            return true;
        }
    }
    if (!activePlayer())
        openPlayerSelection(event->isLeavingKept() || event->isLeavingVisible());
    return true;
}

bool GMainMenuScene::onMessageBoxResult(CEventMessageBoxResult* event)
{
    GBaseSceneNode::onMessageBoxResult(event);
    if (!showingFailure)
        return false;
    showingFailure = false;
    if (!activePlayer())
        openPlayerSelection(false);
    return true;
}

void GMainMenuScene::openPlayerSelection(bool afterSwitch)
{
    EngineDevice* device = gameDevice();
    ProfileStore* profiles = device ? device->getProfileStore() : nullptr;
    if (afterSwitch && profiles && !profiles->isCrcValid()) {
        // The notice about damaged profiles.
        SceneNode* notice = open(WindowModeWarningSceneFile, sceneStates().navFrom, sceneStates().navTo);
        if (GWindowModeWarningScene* warning = nodeCast<GWindowModeWarningScene>(notice))
            warning->setInfoText(L"%ProfilesDamaged%");
        return;
    }
    open(SelectPlayerSceneFile, sceneStates().navFrom, sceneStates().navTo);
    open(SelectPlayerInputNameSceneFile, sceneStates().navFrom, sceneStates().navTo);
}

// ---- Buttons and keys ---------------------------------------------------------------

SceneNode* GMainMenuScene::open(const wchar_t* file, NameId leaveState, NameId enterState)
{
    return navigateToFile(file, true, leaveState, enterState);
}

bool GMainMenuScene::onNodePressed(CEventNodePressed* event)
{
    GBaseSceneNode::onNodePressed(event);
    const MenuNames& n = names();
    const NameId pressed = pressedName(event);
    if (pressed == n.quitButton) {
        open(QuitConfirmationSceneFile, gameSceneStates().noTransTo, sceneStates().navTo);
    } else if (pressed == n.changePlayerButton) {
        open(SelectPlayerSceneFile, gameSceneStates().navFromSlide, sceneStates().navTo);
    } else if (pressed == n.newGameButton) {
        if (SoundManager* sound = gameSound()) {
            sound->stopCue(SoundCues::MainMenuAmbient, 0);
            sound->stopCue(SoundCues::MainMenuCarOut, 0);
            sound->stopCue(SoundCues::MainMenuCarTo, 0);
        }
        Parameters* player = activePlayer();
        if (player && player->getInt("MaxUnlockedLevelIndex") == -1)
            goThroughIntroScene(ELM_COMICS, FirstComicsSceneFile, 0);
        else
            goThroughIntroScene(ELM_MAP, core::stringw(), 0);
    } else if (pressed == n.creditsButton) {
        open(SceneFiles::Credits, gameSceneStates().navFromSlide, sceneStates().navTo);
    } else if (pressed == n.optionsButton) {
        open(SceneFiles::Options, gameSceneStates().navFromSlide, gameSceneStates().navToSlide);
    } else if (pressed == n.achievementsButton) {
        open(SceneFiles::Achievements, gameSceneStates().navFromSlide, sceneStates().navTo);
    } else if (pressed == n.backButton) {
        showMenu();
    } else {
        return false;
    }
    return true;
}

bool GMainMenuScene::onKeyUp(CEventInputKeyUp* event)
{
    if (event->getVirtualKey() != KEY_ESCAPE)
        return false;
    open(QuitConfirmationSceneFile, gameSceneStates().noTransTo, sceneStates().navTo);
    return true;
}

// ---- Final credits ---------------------------------------------------------------------

void GMainMenuScene::showFinalCredits()
{
    const MenuNames& n = names();
    if (buttons)
        buttons->setVisible(false);
    if (speechBubble)
        speechBubble->setVisible(false);
    if (line)
        line->setState(n.hide);
    if (logo)
        logo->setState(n.hide);
    if (activeBackground)
        activeBackground->setState(n.appear);
}

bool GMainMenuScene::onStateReached(CEventStateReached* event)
{
    if (clipNode && event->getNode() == clipNode && event->getState() == names().scrolling) {
        showMenu();
        return true;
    }
    return GBaseSceneNode::onStateReached(event);
}

void GMainMenuScene::showMenu()
{
    const MenuNames& n = names();
    if (buttons) {
        buttons->setVisible(true);
        buttons->setState(gameSceneStates().navBackToSlide);
    }
    if (line)
        line->setState(n.appear);
    if (logo)
        logo->setState(n.appear);
    if (speechBubble) {
        speechBubble->setVisible(true);
        speechBubble->setState(gameSceneStates().navBackToSlide);
    }
    if (activeBackground)
        activeBackground->setState(n.disappear);
    if (clipNode) {
        if (listeningToClipNode) {
            clipNode->removePreHandler(this);
            listeningToClipNode = false;
        }
        clipNode->stopChildrenAnimators(false);
    }
}

} // namespace game
