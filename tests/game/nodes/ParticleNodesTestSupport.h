#pragma once
// What the particle node tests share: a content manager over memory files
// with a driver that makes textures, an 8 x 4 atlas picture, a scene with
// its own timer manager, and the seeded generator restarted.

#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ContentManager.h"

#include "tests/engine/resources/ParticleTestSupport.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace gametest {

using namespace engine;

class ParticleNodeFixture : public testing::Test {
protected:
    void SetUp() override
    {
        enginetest::restartRandomGenerator();
        setup.files->addFile("fx/dot.png", enginetest::pngBytes(8, 4));
        dot = RefPtr<CAtlasTexture>(setup.manager->getAtlasTexture(L"fx/dot.png", false));
        ASSERT_TRUE(dot);
    }

    ContentId content() const
    {
        ContentId id;
        id.manager = setup.manager.get();
        return id;
    }

    void addFile(const std::string& name, const std::string& text) { setup.files->addFile(name, text); }

    void render()
    {
        list.set_used(0);
        scene.scene->render(list);
    }

    enginetest::ContentSetup setup;
    RefPtr<CAtlasTexture> dot;
    enginetest::TestScene scene;
    RenderList list;
};

} // namespace gametest
