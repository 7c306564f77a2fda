// The tutorial's window drawn for real by the OpenGL driver: the templates
// of the main collection on the common and tutorial atlases, a hint with
// its text, skip link and arrow shown by the controller, its window's
// appearance run to its end on the scene's timer, against a committed
// picture (tests/data/game/tutorial). A mismatch, or a missing picture,
// writes the screenshot beside the test program as tutorial_window.actual.png.

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TimerManager.h"
#include "engine/core/XmlReader.h"
#include "engine/scene/ButtonNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"
#include "game/gameplay/GTutorialController.h"

#include "support/GameDataFiles.h"
#include "tests/assets/GameNodeFactory.h"
#include "tests/assets/opengl/BuiltContentOnOpenGL.h"
#include "tests/engine/scene/DrawingTestSupport.h"
#include "tests/engine/scene/ReferenceImage.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

constexpr u32 Width = 720, Height = 280;
const video::SColor Lawn(0xFF7FB069);

// One hint with one arrow, so the arrow layer must hold exactly one child once the tutorial
// starts. The text is a key in percent signs, which is why SetUp also loads the dictionary. The
// arrow's 680;240 lies inside the 720 by 280 picture.
const char* const Tutorial =
    "<Tutorial><Hint>"
    "<Position Value=\"240;110;0\"/><Text Value=\"%Tut_Level1_ChooseLot%\"/>"
    "<Arrows><Arrow Position=\"680;240;0\" Rotation=\"90\"/></Arrows>"
    "<Actions><Action Type=\"MouseClick\"/></Actions>"
    "</Hint></Tutorial>";

class TutorialOnOpenGLTest : public BuiltContentOnOpenGLFixture {
protected:
    TutorialOnOpenGLTest() : BuiltContentOnOpenGLFixture(Width, Height, gameNodeFactory()) {}

    // The atlases load before the template collection that draws from them. Without content
    // nothing is loaded and both members stay empty.
    void SetUp() override
    {
        BuiltContentOnOpenGLFixture::SetUp();
        if (!content)
            return;
        for (const wchar_t* name : {L"atlases/Common.xml", L"atlases/Tutorial.xml"}) {
            atlases.push_back(loadAtlas(name));
            ASSERT_TRUE(atlases.back()) << "the window's atlases load on the OpenGL driver";
        }
        loadMainCollectionAtlases();
        collection.reset(content->getSceneNode(L"scenes/TemplateCollection.vscn"));
        // This check is what makes the test's static_cast to TemplateCollectionNode valid.
        ASSERT_TRUE(collection && collection->isKindOf(ENT_TEMPLATE_COLLECTION_NODE));
        const std::string path = contentPath("strings/Dictionary.xml");
        RefPtr<XmlReader> reader = openXmlFile(path);
        ASSERT_TRUE(EngineServices::getInstance()->getDictionary()->load(reader.get()));
    }

    // The dictionary belongs to the engine's shared services, not to the fixture, so it is emptied
    // here to keep its texts out of later tests. The templates go before the atlases they draw
    // from.
    void releaseContent() override
    {
        EngineServices::getInstance()->getDictionary()->clear();
        collection.reset();
        atlases.clear();
    }

    std::vector<RefPtr<CAtlasTextureCollection>> atlases;
    RefPtr<BaseNode> collection;
};

} // namespace

TEST_F(TutorialOnOpenGLTest, TheWindowShowsTheHintsTextSkipLinkAndArrow)
{
    RefPtr<SceneManager> manager(new SceneManager(ContentId(), nullptr, nullptr));
    // A plain pointer; the fixture's collection keeps the ownership.
    auto* templates = static_cast<TemplateCollectionNode*>(collection.get());
    manager->setTemplateCollection(templates);
    RefPtr<SceneNode> scene(new SceneNode(noContent(), nullptr, nullptr));
    manager->setScene(scene.get());
    // Time passes on this timer only as the loop below advances it, so the picture doesn't depend
    // on the speed of the machine.
    TimerManager* timers = scene->getTimerManager();
    ASSERT_TRUE(timers);

    RefPtr<game::GTutorialController> tutorial(new game::GTutorialController(scene.get(), templates, nullptr));
    tutorial->loadTutorial(xmlReaderOn(Tutorial).get(), nullptr);
    tutorial->start(0);
    ASSERT_TRUE(tutorial->getWindow() && tutorial->getWindow()->isVisible());
    ASSERT_EQ(tutorial->getArrowLayer()->getChildCount(), 1u);
    // The skip link's glow and hit area follow its laid-out label.
    auto* skip = nodeCast<ButtonNode>(tutorial->getWindow()->findChild(NameId("SkipTutorialButton"), 1));
    ASSERT_TRUE(skip && skip->getTemplateRoot());
    auto* label = nodeCast<TextNode>(skip->getTemplateRoot()->findChild(NameId("Text"), 1));
    ASSERT_TRUE(label);
    // An empty label would let the width comparison below pass with zero on both sides.
    EXPECT_GT(label->getTextWidth(), 0.f);
    for (const char* part : {"bg", "HitArea"}) {
        BaseNode* node = skip->findChild(NameId(part), 1);
        ASSERT_TRUE(node) << part;
        EXPECT_FLOAT_EQ(node->getPosition().X, label->getLineOffsetX(0)) << part;
        EXPECT_FLOAT_EQ(node->getBounds().X, label->getTextWidth()) << part;
    }
    // The window fades in over 220 ms.
    for (u32 t = 0; t < 400; t += 20) {
        RenderList list;
        scene->render(list);
        timers->update(20);
        // The hint waits for a mouse click that the test never sends, so the tutorial stays
        // running at each step.
        EXPECT_TRUE(tutorial->update(20));
    }

    beginFrame(Lawn);
    runRenderPass(scene.get(), driver);
    RefPtr<IImage> shot(driver->createScreenShot());
    ASSERT_TRUE(shot);
    EXPECT_TRUE(matchesReference(shot.get(), Width, Height, "tutorial_window", 12, 60, "game/tutorial"));

    EXPECT_FALSE(tutorial->stop());
    // The test adds no children to the scene itself, so zero proves that the controller removed
    // all it had put there.
    EXPECT_EQ(scene->getChildCount(), 0u) << "the window and the arrows are gone";
    // The manager lets go of the scene and the templates while both still exist; releaseContent
    // drops the collection only later.
    manager->setScene(nullptr);
    manager->setTemplateCollection(nullptr);
}
