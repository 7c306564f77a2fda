/*
 * Follows a message box from opening to closing, as its owner scene, the manager and the buttons
 * see it. BoxStage registers the templates, makes an OwnerScene current and gives the stage one
 * tick; show() then opens the box over that scene. Both tests let 120 ms pass before they press a
 * button, so that the box's 100 ms NavTo state is over. A press stores a result in the box, and
 * the result reaches the owner as an event that OwnerScene collects.
 */
#include "engine/scene/MessageBoxNode.h"

#include "engine/scene/ButtonNode.h"
#include "engine/scene/TextNode.h"

#include "engine/scene/ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

// Type and name go into the XML unescaped, so neither may hold a quote, an ampersand or an angle
// bracket.
std::string node(const char* type, const char* name)
{
    return std::string("<SceneNode Type=\"") + type + "\"><Properties><string Name=\"Name\" Value=\"" + name +
           "\" /></Properties></SceneNode>";
}

// The box's template: a title that is not a text node, a body, three
// buttons, two look-alikes and a node that takes 100 ms to show the box.
const std::string Templates = "<SceneNode Type=\"TemplateCollectionNode\">"
                              "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Question\" />"
                              "<vector3d Name=\"Bounds\" Value=\"200;60;0\" /></Properties>" +
                              node("SpriteNode", "TitleText") + node("TextNode", "BodyText") +
                              node("ButtonNode", "Button") + node("ButtonNode", "Other") +
                              node("ButtonNode", "Button") + node("BaseNode", "Button") +
                              node("ButtonNode", "Button") +
                              "<SceneNode Type=\"BaseNode\"><States>" + timedState("NavTo", 100) +
                              "</States></SceneNode></SceneNode></SceneNode>";

core::array<core::stringw> texts(std::initializer_list<const wchar_t*> list)
{
    core::array<core::stringw> result;
    for (const wchar_t* text : list)
        result.push_back(text);
    return result;
}

// Records the results of the message boxes it opened.
class OwnerScene : public Recording<SceneNode> {
public:
    // The event goes on to the base class after the result is noted, so the recording still sees
    // the results too.
    bool onEvent(CEvent* event) override
    {
        if (event->getTypeId() == EET_MESSAGE_BOX_RESULT)
            results.push_back(static_cast<CEventMessageBoxResult*>(event)->getResult());
        return Recording<SceneNode>::onEvent(event);
    }
    std::vector<s32> results;
};

// The templates are registered before a box is asked for, since show() finds its template by the
// name "Question". Field becomes the owner's first child, which the first test relies on when it
// calls getChild(0).
struct BoxStage {
    BoxStage() : owner(new OwnerScene())
    {
        stage.useTemplates(Templates);
        RefPtr<RecordingControl> field = makeRecording("Field", owner.get());
        EXPECT_TRUE(stage.manager->setScene(owner.get()));
        stage.tick();
    }
    MessageBoxNode* show(std::initializer_list<const wchar_t*> buttons)
    {
        return owner->showMessageBox(NameId("Question"), texts(buttons), L"%Title%", L"Sure?");
    }
    Stage stage;
    RefPtr<OwnerScene> owner;
};

} // namespace

TEST(MessageBoxNode, ReportsTheButtonThatClosedItToTheSceneThatOpenedIt)
{
    BoxStage s;
    // The owner may have switch events from its own setScene, so the later check compares with
    // this count and not with 0.
    const u32 switchesBefore = s.owner->count(EET_SCENE_SWITCH);
    MessageBoxNode* box = s.show({L"Yes", L"No"});
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(s.stage.manager->getCurrentScene(), box);
    EXPECT_EQ(box->getPreviousScene(), s.owner.get());
    EXPECT_EQ(box->getParent(), s.stage.manager.get());
    // A box of 200 x 60 around the point (50, 50) starts at 50 - 100 = -50 and 50 - 30 = 20.
    EXPECT_EQ(box->getPosition(), point3(-50.f, 20.f)) << "centred over its owner";
    EXPECT_EQ(box->getBounds(), point3(200.f, 60.f, 0.f)) << "as large as its template";
    EXPECT_FALSE(s.owner->isFocused());
    EXPECT_EQ(s.stage.manager->showMessageBox(s.owner.get(), NameId("Question"), texts({}), L"", L""), nullptr)
        << "an owner in transition gets no second box";
    // 120 ms takes the box past its 100 ms NavTo state, so the next refusal comes from the unknown
    // template and not from a transition.
    s.stage.advance(120);
    EXPECT_EQ(s.stage.manager->showMessageBox(box, NameId("Missing"), texts({}), L"", L""), nullptr)
        << "nor an unknown template";

    ASSERT_EQ(box->getButtonCount(), 3u) << "the ButtonNodes named \"Button\", in child order";
    EXPECT_EQ(box->getButton(0)->getText(), core::stringw(L"Yes"));
    EXPECT_EQ(box->getButton(1)->getText(), core::stringw(L"No"));
    EXPECT_EQ(box->getButton(2)->getText(), core::stringw()) << "a button beyond the texts shows none";
    TextNode* body = nodeCast<TextNode>(box->getTemplateRoot()->findChild(NameId("BodyText"), 1));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getText(), core::stringw(L"Sure?"));
    EXPECT_EQ(box->getTitleText(), core::stringw(L"%Title%")) << "a title with no text node is kept, shown nowhere";

    // "Other" is a real ButtonNode, so its press shows that the name decides, not the type.
    nodeCast<ButtonNode>(box->getTemplateRoot()->findChild(NameId("Other"), 1))->press();
    s.stage.tick();
    EXPECT_EQ(s.stage.manager->getCurrentScene(), box) << "a button by another name does not close the box";

    // Closing takes the box out of the manager. This extra reference keeps it alive for the
    // getResult and getParent checks that follow.
    RefPtr<MessageBoxNode> held = RefPtr<MessageBoxNode>::share(box);
    // The result is the button's index counted from 0, so the third button answers 2.
    box->getButton(2)->press();
    s.stage.tick();
    EXPECT_EQ(box->getResult(), 2);
    EXPECT_EQ(s.stage.manager->getCurrentScene(), s.owner.get());
    s.stage.tick();
    EXPECT_EQ(s.owner->results, std::vector<s32>{2}) << "the owner hears which button closed the box";
    EXPECT_EQ(box->getParent(), nullptr) << "and the box is gone";
    EXPECT_EQ(s.owner->count(EET_SCENE_SWITCH), switchesBefore) << "the owner played no change of its own";
    EXPECT_TRUE(s.owner->isVisible());
    EXPECT_FALSE(s.owner->isFocused()) << "the focus is not given back";

    RecordingControl* field = static_cast<RecordingControl*>(s.owner->getChild(0));
    // Dropping what was recorded so far makes the count of 1 below stand for this click alone.
    field->forget();
    s.stage.click(50, 50);
    EXPECT_EQ(field->count(EET_INPUT_MOUSE_LEFT_BUTTON_DOWN), 1u) << "the owner takes input again";
}

TEST(MessageBoxNode, TheSecondOfTwoButtonsAnswersOneAndAClonePicksUpNoTexts)
{
    BoxStage s;
    MessageBoxNode* box = s.show({L"Yes", L"No", L"Maybe", L"Later"});
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getButtonTexts().size(), 4u) << "texts beyond the buttons stay stored";
    s.stage.advance(120);
    box->getButton(1)->press();
    s.stage.advance(20);
    // One entry in the list also shows that the result is reported once, not again on a later
    // step.
    EXPECT_EQ(s.owner->results, std::vector<s32>{1});

    RefPtr<MessageBoxNode> original(new MessageBoxNode(noContent(), nullptr, nullptr));
    // Title and texts are filled in first, so the empty values in the clone can't come from an
    // empty original.
    original->setTitleText(L"Title");
    original->setButtonTexts(texts({L"Ok"}));
    RefPtr<BaseNode> copy(original->clone(nullptr, nullptr));
    MessageBoxNode* cloned = nodeCast<MessageBoxNode>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_TRUE(cloned->getTitleText().empty());
    EXPECT_EQ(cloned->getButtonTexts().size(), 0u);
    EXPECT_EQ(cloned->getResult(), 0);
}
