#pragma once
// The front end's screens of the built content on the OpenGL driver: a
// fixture that loads the dictionary, the screens' own atlases and, for
// styled screens, the main collection's atlases and templates in a scene
// manager of the test's own. Its screens are entered for the player of a
// game without the application (tests/game/map/MapTestGame.h; give it a
// buildings catalogue for the shop), run on a timer of the test's own in
// 30 ms steps and drawn at half size.

#include "game/ui/GBaseSceneNode.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TimerManager.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"

#include "tests/assets/GameNodeFactory.h"
#include "tests/assets/opengl/BuiltContentOnOpenGL.h"
#include "tests/engine/scene/DrawingTestSupport.h"
#include "tests/game/map/MapTestGame.h"

#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace enginetest {

// A screen drawn at half size in a scene of its own on the given timers,
// until detach() takes it out again.
class HalfSizeFrame : public HalfSizeScene {
public:
    HalfSizeFrame(engine::BaseNode* screen, engine::TimerManager* timers)
        : HalfSizeScene(nullptr, timers), screen(screen)
    {
        half->addChild(screen);
    }

    void detach()
    {
        half->removeChild(screen);
        scene->setTimerManager(nullptr);
    }

private:
    engine::BaseNode* screen;
};

class ScreensOnOpenGLFixture : public BuiltContentOnOpenGLFixture {
protected:
    // The screens' atlases load first, in their order; styled screens get
    // the main template collection.
    ScreensOnOpenGLFixture(engine::u32 width, engine::u32 height, std::vector<const wchar_t*> screenAtlases,
                           bool styled)
        : BuiltContentOnOpenGLFixture(width, height, gameNodeFactory()), screenAtlases(std::move(screenAtlases)),
          styled(styled)
    {
    }

    void SetUp() override
    {
        using namespace engine;
        BuiltContentOnOpenGLFixture::SetUp();
        if (!content)
            return;
        for (const wchar_t* name : screenAtlases) {
            atlases.push_back(loadAtlas(name));
            ASSERT_TRUE(atlases.back()) << "an atlas of the screens loads on the OpenGL driver";
        }
        Dictionary* dictionary = EngineServices::getInstance()->getDictionary();
        ASSERT_TRUE(dictionary->load(openXmlFile(contentPath("strings/Dictionary.xml")).get()));
        if (styled) {
            loadMainCollectionAtlases();
            templates.reset(content->getSceneNode(L"scenes/TemplateCollection.vscn"));
            ASSERT_TRUE(templates && templates->isKindOf(ENT_TEMPLATE_COLLECTION_NODE));
            manager.reset(new SceneManager(ContentId(), nullptr, nullptr));
            manager->setTemplateCollection(static_cast<TemplateCollectionNode*>(templates.get()));
        }
        timers.reset(new TimerManager());
    }

    // The screens let go of the manager, the timers and the game.
    void leaveScreens()
    {
        for (engine::RefPtr<game::GBaseSceneNode>& screen : screens) {
            if (manager)
                manager->removeChild(screen.get());
            static_cast<engine::SceneNode*>(screen.get())->setTimerManager(nullptr);
            screen->setGameContext(nullptr);
        }
        screens.clear();
        // What still moves by itself lets go of the timers once its screen
        // has gone.
        if (timers)
            timers->update(30);
        timers.reset();
    }

    void releaseContent() override
    {
        leaveScreens();
        if (manager)
            manager->setTemplateCollection(nullptr);
        manager.reset();
        templates.reset();
        atlases.clear();
    }

    // The screen of the file on the timers, given the game; a screen that
    // reads the game's catalogues as it loads binds again once it has the
    // game (loadedAgain). Null when the file holds no screen.
    game::GBaseSceneNode* load(const wchar_t* file, bool loadedAgain)
    {
        using namespace engine;
        RefPtr<BaseNode> node(content->getSceneNode(file));
        game::GBaseSceneNode* screen = nodeCast<game::GBaseSceneNode>(node.get());
        if (!screen)
            return nullptr;
        screens.push_back(RefPtr<game::GBaseSceneNode>::share(screen));
        static_cast<SceneNode*>(screen)->setTimerManager(timers.get());
        screen->setGameContext(&game);
        if (loadedAgain)
            screen->onLoaded();
        return screen;
    }

    // The screen set in the manager and entered as a switch to it enters
    // it, styled by the templates when there are any. With attached, it is
    // told first that the manager attached it (its tab pages show one page).
    void enter(game::GBaseSceneNode* screen, bool attached)
    {
        using namespace engine;
        screen->setSceneManager(manager.get(), screen);
        if (attached) {
            RefPtr<CEvent> event(new CEventNodeAttached(manager.get()));
            screen->deliver(EEP_SELF_THEN_DOWN, event.get());
        }
        if (templates) {
            RefPtr<CEvent> restyle(new CEventTemplatesChanged(static_cast<TemplateCollectionNode*>(templates.get())));
            screen->deliver(EEP_SELF_THEN_DOWN, restyle.get());
        }
        RefPtr<CEventSceneSwitchStarted> entering(new CEventSceneSwitchStarted(nullptr, screen, true));
        screen->onSceneChanging(entering.get());
    }

    // The timers and the screens run for ms. Where draw is given it draws
    // a frame every 300 ms of it, as the game draws them now and then: a
    // frame starts what a screen sets going on its way (the rating
    // counting up).
    void run(engine::s32 ms, const std::function<void()>& draw = nullptr)
    {
        for (engine::s32 t = 0; t < ms; t += 30) {
            timers->update(30);
            for (engine::RefPtr<game::GBaseSceneNode>& screen : screens)
                screen->update(30);
            if (draw && t % 300 == 0)
                draw();
        }
    }

    void drawFrame(const HalfSizeFrame& frame)
    {
        beginFrame(engine::video::SColor(0xFF000000));
        runRenderPass(frame.scene.get(), driver);
    }

    // The frame drawn once more and its screenshot; the screen leaves it.
    engine::RefPtr<engine::IImage> lastShot(HalfSizeFrame& frame)
    {
        engine::RefPtr<engine::IImage> shot = shoot(frame, engine::video::SColor(0xFF000000));
        frame.detach();
        return shot;
    }

    maptest::MapTestGame game;
    std::vector<const wchar_t*> screenAtlases;
    bool styled;
    std::vector<engine::RefPtr<engine::CAtlasTextureCollection>> atlases;
    engine::RefPtr<engine::BaseNode> templates;
    engine::RefPtr<engine::SceneManager> manager;
    engine::RefPtr<engine::TimerManager> timers;
    std::vector<engine::RefPtr<game::GBaseSceneNode>> screens;
};

} // namespace enginetest
