#pragma once
// GIntroScene: the loading screen ("scenes/IntroScene.vscn") through which
// every change of screen that needs new content goes. A scene hands it a
// target (GBaseSceneNode::goThroughIntroScene: a mode, a scene file and
// the flags of the switch); on entering, the loading screen takes the step
// table of the mode (LoadingSteps.h), then runs its steps (one per update,
// the cheap ones together with the step after them) and grows the child
// "Progress" of its child "Scene" over the width of the sibling
// "ProgressBg" by the weights of the steps done. The last step opens the
// next screen. Between updates the content manager lets go of
// what nothing holds, so each step that loads shared content keeps it: in
// the loading screen (held contents), or for the common atlas in the
// application for the whole run.
//
// When the next screen cannot be opened (its scene file, the level's
// scenes or configuration missing or damaged), the player goes back to the
// main menu with a message; when the main menu itself cannot open, the
// program ends (GGameApplication::recoverToMainMenu).
//
// The scene is never cached: every request of its file makes a new one,
// which reads the active player's level when it is given its target. It keeps the loaded
// level scene, gameplay screen and target scene with one reference each.
// Class name "GIntroScene", type id 2003.

#include "game/app/LoadingSteps.h"
#include "game/ui/GBaseSceneNode.h"

namespace game {

class GIntroScene : public NodeClass<GIntroScene, GBaseSceneNode> {
public:
    static constexpr u32 TYPE_ID = GCI_INTRO_SCENE;
    static constexpr char CLASS_NAME[] = "GIntroScene";

    GIntroScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GIntroScene() override;

    void onLoaded() override;
    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool onSceneChanged(CEventSceneSwitchFinished* event) override;
    bool update(u32 elapsedMs) override;

    void setTarget(s32 mode, const core::stringw& path, s32 flags);

    s32 getMode() const { return mode; }
    const LoadingTable& getTable() const { return table; }
    u32 getNextStep() const { return nextStep; }
    f32 getDoneWeight() const { return doneWeight; }
    f32 getTotalWeight() const { return totalWeight; }
    const core::stringw& getLevelFolder() const { return levelFolder; }
    const core::stringw& getLevelAtlas() const { return levelAtlas; }
    BaseNode* getProgressBar() const { return progress; }

    // Runs one step of a table (the steps that the tables name).
    void runStep(ELoadingStep step);

    // The process-wide first-start flag: the first main-menu loading runs
    // the first-start table.
    static bool isFirstStart();
    static void setFirstStart(bool first);

private:
    void updateProgressBar();
    // An atlas collection held by this scene (or the application), loaded
    // with mip-maps on unless keepMipMapFlag.
    void loadAtlas(const wchar_t* name, bool holdInApplication = false, bool keepMipMapFlag = false);
    // Whether the content had the atlas.
    bool loadAtlasCollection(const core::stringw& name, bool holdInApplication);
    void loadGamePlayAtlases();
    void loadCollections(const wchar_t* templates, SceneManager* manager);
    void openScene(const wchar_t* file);
    void setMipMaps(bool on);
    bool getMipMaps() const;
    void stopUpdatingWhileInactive();

    void registerGameClasses();
    void loadSoundPack();
    void loadComicsConfiguration();
    void loadGameConfigurations();
    void loadLevelScene();
    void loadGamePlayScene();
    void startLevel();
    void loadComicsAtlas();
    void loadTargetScene();
    void openTargetScene();

    BaseNode* progressBg = nullptr;
    BaseNode* progress = nullptr;
    f32 doneWeight = 0.f;
    f32 totalWeight = 0.f;
    LoadingTable table;
    u32 nextStep = 0;
    s32 waited = 0;
    s32 mode = 0;
    core::stringw nextScenePath;
    u8 flags = 0;
    RefPtr<SceneNode> levelScene;
    RefPtr<SceneNode> gamePlayScene;
    RefPtr<SceneNode> targetScene;
    core::stringw levelFolder;
    core::stringw levelAtlas;
};

} // namespace game
