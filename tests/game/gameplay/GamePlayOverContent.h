#pragma once
// The gameplay screen of the built content over a level of it, without the
// application (for the tests that draw it and for its drawing benchmark):
// the game of one player in a scratch folder whose files and content are
// the content's, the catalogues and level scores read from it, the two
// scene managers with the content's template collections, and the
// screen's scene file with the level's scene started on it as the loading
// screen starts it. The player's tutorial and tips are off.

#include "game/gameplay/GGamePlayScene.h"
#include "game/gameplay/GTutorialController.h"
#include "game/level/GGameLevelScene.h"
#include "game/ui/GameContent.h"

#include "engine/scene/TemplateCollectionNode.h"

#include "tests/game/ui/GameScreenTestSupport.h"

#include <string>

namespace gametest {

class ContentGame : public ScratchPlayerGame {
public:
    ContentGame(VirtualFileSystem* contentFiles, CContentManager* contentManager)
        : ScratchPlayerGame("tavorin_gameplay_content_", false)
    {
        files = RefPtr<VirtualFileSystem>::share(contentFiles);
        content = contentManager;
        if (Parameters* player = getActiveProfile()) {
            player->setInt("LevelIndex", 0);
            player->setBool("ShowTutorialOn", false);
            player->setBool("ShowTipsOn", false);
        }
        loadingScreenOpens = false;
        catalogue = RefPtr<GBuildingsConfiguration>(new GBuildingsConfiguration);
        upgrades = RefPtr<GUpgradesConfiguration>(new GUpgradesConfiguration);
        scores = RefPtr<GLevelScores>(new GLevelScores);
        readXmlFile(files.get(), L"levels/common/BuildingsConfiguration.xml",
                    [&](XmlReader* reader) { catalogue->load(reader); });
        readXmlFile(files.get(), L"levels/common/UpgradesConfiguration.xml",
                    [&](XmlReader* reader) { upgrades->load(reader); });
        readXmlFile(files.get(), L"levels/common/LevelScores.xml", [&](XmlReader* reader) { scores->load(reader); });
        makeSceneManagers();
    }
    ~ContentGame() override
    {
        if (screen)
            screen->dropTutorial();
        releaseScenes();
        screen = RefPtr<GGamePlayScene>();
        level = RefPtr<GGameLevelScene>();
    }

    // The content's main and level template collections on the two
    // managers; false (with the reason in error) without them.
    bool setTemplateCollections(std::string& error)
    {
        templates = RefPtr<BaseNode>(content->getSceneNode(L"scenes/TemplateCollection.vscn"));
        levelTemplates = RefPtr<BaseNode>(content->getSceneNode(L"levels/common/TemplateCollection.vscn"));
        if (!templates || !levelTemplates) {
            error = "the template collections do not load";
            return false;
        }
        mainManager->setTemplateCollection(static_cast<TemplateCollectionNode*>(templates.get()));
        levelManager->setTemplateCollection(static_cast<TemplateCollectionNode*>(levelTemplates.get()));
        return true;
    }

    // The screen's scene file with the level of the folder ("levels/level1/")
    // started on it; false, with the reason in error, when either does not
    // load as its class or the level does not start.
    bool startLevel(const core::stringw& levelFolder, std::string& error)
    {
        RefPtr<BaseNode> screenFile(content->getSceneNode(L"scenes/GamePlayScene.vscn"));
        RefPtr<BaseNode> levelFile(content->getSceneNode(levelFolder + L"Level.vscn"));
        screen = RefPtr<GGamePlayScene>::share(nodeCast<GGamePlayScene>(screenFile.get()));
        level = RefPtr<GGameLevelScene>::share(nodeCast<GGameLevelScene>(levelFile.get()));
        if (!screen || !level) {
            error = "the gameplay screen or the level does not load as its class";
            return false;
        }
        screen->setGameContext(this);
        if (!screen->startLevel(levelFolder, level.get())) {
            error = "the level does not start on the screen";
            return false;
        }
        return true;
    }

    RefPtr<BaseNode> templates;
    RefPtr<BaseNode> levelTemplates;
    RefPtr<GGamePlayScene> screen;
    RefPtr<GGameLevelScene> level;
};

} // namespace gametest
