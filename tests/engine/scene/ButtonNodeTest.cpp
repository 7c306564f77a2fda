/*
 * Exercises buttons, check boxes and back buttons from the outside: each test builds nodes, drives
 * them by calls or scene events, and reads back texts, images, playing states or the current
 * scene. The button tests hand one shared template collection to the stage before they set a
 * template name, because the nodes that show text and image come from it. Presses are counted by
 * recording scenes, and the tests tick or advance the stage before reading a count, since events
 * climb to the scene on a tick.
 */
#include "engine/scene/ButtonNode.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Properties.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/scene/CheckBoxNode.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"

#include "engine/scene/ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

// Pastes the name into the XML unescaped, so it must hold no quotes or markup. Each call yields
// the same two children under a differently named root, so switching between two such templates
// changes the nodes but not their structure.
std::string labelled(const char* name)
{
    return std::string("<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"") + name +
           "\" /></Properties>"
           "<SceneNode Type=\"TextNode\"><Properties><string Name=\"Name\" Value=\"Text\" /></Properties></SceneNode>"
           "<SceneNode Type=\"SpriteNode\"><Properties><string Name=\"Name\" Value=\"Image\" /></Properties></SceneNode>"
           "</SceneNode>";
}

// "Plain" has a child with the right name "Text" but of the sprite kind, so a lookup that matched
// by name alone would bind the wrong node.
const std::string Templates = "<SceneNode Type=\"TemplateCollectionNode\">"
                              "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Plain\" />"
                              "</Properties><SceneNode Type=\"SpriteNode\"><Properties>"
                              "<string Name=\"Name\" Value=\"Text\" /></Properties></SceneNode></SceneNode>" +
                              labelled("Labelled") + labelled("Other") + "</SceneNode>";

} // namespace

TEST(ButtonNode, ShowsItsTextAndImageInTheNodesOfItsTemplate)
{
    Stage stage;
    stage.useTemplates(Templates);
    RefPtr<RecordingScene> scene = stage.showScene();
    RefPtr<CAtlasTexture> frame(new CAtlasTexture(ContentId()));
    RefPtr<ButtonNode> button(new ButtonNode(noContent(), nullptr, nullptr));
    // Text and image are set while there is no template, so the button has to hold both itself and
    // pass them on once a template brings matching nodes.
    button->setText(L"%Ok%");
    button->setImage(frame.get());
    EXPECT_TRUE(button->isFocusOnHover()) << "buttons take the focus with the hover";

    scene->addChild(button.get());
    button->setTemplateName(NameId("Plain"));
    EXPECT_EQ(button->getTextNode(), nullptr) << "a \"Text\" that is not a text node is not bound";
    EXPECT_EQ(button->getText(), core::stringw(L"%Ok%")) << "the button keeps its text";
    EXPECT_EQ(button->getImage(), frame.get());

    button->setTemplateName(NameId("Labelled"));
    TextNode* text = button->getTextNode();
    SpriteNode* image = button->getImageNode();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(text->getText(), core::stringw(L"%Ok%")) << "restyled, the template shows both at once";
    EXPECT_EQ(image->getAtlasTexture(), frame.get());

    button->setTemplateName(NameId("Other"));
    EXPECT_NE(button->getTextNode(), text);
    // The parent is the template root itself, as a template's children are placed directly under
    // it without the BaseNode that wraps them in the XML.
    EXPECT_EQ(button->getTextNode()->getParent(), button->getTemplateRoot())
        << "restyled twice, it holds the nodes of the second template";
    button->setText(L"Cancel");
    EXPECT_EQ(button->getTextNode()->getText(), core::stringw(L"Cancel"));

    RefPtr<Properties> saved(new Properties());
    button->saveProperties(saved.get());
    EXPECT_EQ(saved->getStringW("Text"), core::stringw(L"Cancel"));
    EXPECT_GE(saved->findIndex("Image"), 0);
    // The loaded button has no template, so its text and image can come only from the saved
    // properties. The image compares equal as a pointer: the properties carry the same texture
    // object, not a copy.
    RefPtr<ButtonNode> loaded(new ButtonNode(noContent(), nullptr, nullptr));
    loaded->loadProperties(saved.get());
    EXPECT_EQ(loaded->getText(), core::stringw(L"Cancel"));
    EXPECT_EQ(loaded->getImage(), frame.get());
}

TEST(ButtonNode, TranslatesItsTextAgainWhenTheLanguageChanges)
{
    // The dictionary is shared through EngineServices, hence a key that no other test here uses.
    Dictionary* dictionary = EngineServices::getInstance()->getDictionary();
    dictionary->setText("ButtonTestAnswer", L"Yes");
    Stage stage;
    stage.useTemplates(Templates);
    RefPtr<RecordingScene> scene = stage.showScene();
    // Within this test the variable hides the labelled() helper. Passing the scene as parent puts
    // the button below it, where the event delivered downwards can reach it.
    RefPtr<ButtonNode> labelled(new ButtonNode(noContent(), scene.get(), nullptr));
    labelled->setTemplateName(NameId("Labelled"));
    // Only the part between the percent signs is looked up; the "!" is kept, giving "Yes!" now and
    // "Ja!" after the change.
    labelled->setText(L"%ButtonTestAnswer%!");
    RefPtr<ButtonNode> bare(new ButtonNode(noContent(), scene.get(), nullptr));
    bare->setText(L"%ButtonTestAnswer%");
    ASSERT_NE(labelled->getTextNode(), nullptr);
    EXPECT_EQ(labelled->getTextNode()->getDisplayText(), core::stringw(L"Yes!"));

    // The new entry has to be in the dictionary before the event goes out, because the event is
    // what makes the nodes translate again.
    dictionary->setText("ButtonTestAnswer", L"Ja");
    RefPtr<CEvent> changed(new CEventLanguageChanged());
    scene->deliver(EEP_SELF_THEN_DOWN, changed.get());
    EXPECT_EQ(labelled->getTextNode()->getDisplayText(), core::stringw(L"Ja!")) << "translated anew";
    EXPECT_EQ(bare->getText(), core::stringw(L"%ButtonTestAnswer%")) << "a button without a text node keeps its text";
}

TEST(CheckBoxNode, APressTogglesTheFlagAndCompletesThroughTheCheckState)
{
    Stage stage;
    RefPtr<RecordingScene> scene = stage.showScene();
    RefPtr<CheckBoxNode> box(new CheckBoxNode(noContent(), scene.get(), nullptr));
    // This child has both "Press" and the check states. Pressing starts the 100 ms "Press", then
    // the flipped flag plays "NormalCheck" over it, so nothing is left to wait for.
    RefPtr<RecordingNode> look = makeRecorder("Look", box.get());
    addTimedState(look.get(), "Press", 100);
    addState(look.get(), "<State Name=\"NormalCheck\"></State>");
    addState(look.get(), "<State Name=\"Normal\"></State>");
    scene->forget();

    EXPECT_TRUE(box->press());
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(box->isPressPending()) << "the check state cut \"Press\" short, which completes the press at once";
    stage.tick();
    EXPECT_EQ(scene->count(EET_NODE_VALUE_CHANGED), 1u) << "the scene hears of the change";
    EXPECT_EQ(scene->count(EET_NODE_PRESSED), 1u);

    // One child that is still playing is enough to hold the whole press open. "Slow" has neither
    // "Normal" nor "NormalCheck", so its "Press" runs the full 100 ms, and the advance by 120 gets
    // past it.
    RefPtr<RecordingNode> slow = makeRecorder("Slow", box.get());
    addTimedState(slow.get(), "Press", 100);
    EXPECT_TRUE(box->press());
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(box->isPressPending()) << "a child without the check state still plays \"Press\"";
    EXPECT_FALSE(box->press()) << "so a second press is refused";
    EXPECT_FALSE(box->isChecked()) << "and the flag does not flip again";
    stage.advance(120);
    EXPECT_FALSE(box->isPressPending());

    RefPtr<Properties> saved(new Properties());
    box->saveProperties(saved.get());
    EXPECT_LT(saved->findIndex("IsChecked"), 0) << "an unchecked box writes no IsChecked";
    // Checked first, so that the unchecked result can only come from loading. The int 1 is not
    // converted to true.
    box->setChecked(true);
    RefPtr<Properties> wrongKind(new Properties());
    wrongKind->addInt("IsChecked", 1);
    box->loadProperties(wrongKind.get());
    EXPECT_FALSE(box->isChecked()) << "a value of another kind unchecks";
}

TEST(CheckBoxNode, ShowsTheFlagsThroughItsOwnStates)
{
    TestScene scene;
    RefPtr<CheckBoxNode> box(new CheckBoxNode(noContent(), nullptr, nullptr));
    scene.add(box.get());
    RefPtr<RecordingNode> look = makeRecorder("Look", box.get());
    // "FocusCheckDisable", "NormalCheckDisable" and "FocusDisable" are left out on purpose, which
    // forces the disabled cases through the fallbacks. "NormalHover" is offered but must not play,
    // as no case hovers the box.
    for (const char* state : {"Normal", "NormalCheck", "FocusCheck", "NormalHover", "NormalDisable"})
        addState(look.get(), std::string("<State Name=\"") + state + "\"></State>");
    // The fallbacks drop different parts: a checked box gives up the disabled look and keeps its
    // check, while an unchecked, focused one gives up the focus and keeps the disabled look.
    const struct {
        bool checked, enabled, focused;
        const char* plays;
    } cases[] = {
        {true, true, true, "FocusCheck"},
        {true, true, false, "NormalCheck"},
        {true, false, true, "FocusCheck"},   // FocusCheckDisable falls back to FocusCheck
        {true, false, false, "NormalCheck"}, // NormalCheckDisable to NormalCheck
        {false, true, false, "Normal"},
        {false, false, true, "NormalDisable"}, // FocusDisable to NormalDisable
    };
    for (const auto& c : cases) {
        box->setChecked(c.checked);
        box->setEnabled(c.enabled);
        box->setFocused(c.focused);
        // Called after all three setters, so the state read below reflects the complete set of
        // flags and not one played halfway through.
        box->playCheckState();
        Animator* current = look->getCurrentStateAnimator();
        ASSERT_NE(current, nullptr);
        // The flags print as digits in the failure text: 110 is checked, enabled and not focused.
        EXPECT_EQ(std::string(current->getName().getString().c_str()), c.plays)
            << c.checked << c.enabled << c.focused;
    }
}

TEST(BackButtonNode, TakesTheCurrentSceneBackWhenItsPressCompletes)
{
    Stage stage;
    RefPtr<RecordingScene> first = stage.showScene();
    RefPtr<BackButtonNode> stay(new BackButtonNode(noContent(), first.get(), nullptr));
    stay->press();
    stage.tick();
    EXPECT_EQ(stage.manager->getCurrentScene(), first.get()) << "with no scene before, there is nowhere to go";
    EXPECT_EQ(first->count(EET_NODE_PRESSED), 1u) << "the pressed event still reaches the scene";

    RefPtr<RecordingScene> second = makeRecording<SceneNode>("Second");
    RefPtr<BackButtonNode> back(new BackButtonNode(noContent(), second.get(), nullptr));
    // The first scene has to be left by navigation, so that there is a scene to return to when the
    // back button is pressed.
    ASSERT_TRUE(first->navigateTo(second.get(), true));
    stage.tick();
    back->press();
    stage.tick();
    EXPECT_EQ(stage.manager->getCurrentScene(), first.get()) << "the second scene went back";
    EXPECT_EQ(second->count(EET_NODE_PRESSED), 1u);
    // The scene that was left is checked one tick after the change back; the test's own RefPtr
    // keeps it valid for that.
    stage.tick();
    EXPECT_EQ(second->getParent(), nullptr);
}
