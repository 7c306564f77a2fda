// The gameplay screen's HUD and build menu against the content: the nodes
// they write in the screen's scene file, of the classes they need, with
// the states they play; the goal boxes' template and its text; the build
// lists' kinds in the catalogue with their button templates and markers;
// the lock picture; the dictionary texts with their argument. The screen
// skips whatever it does not find, so only this check shows a gap.

#include "tests/assets/ContentChecks.h"
#include "tests/assets/ContentOnDisk.h"
#include "tests/assets/GameNodeFactory.h"

#include "game/gameplay/GamePlayHudContentNames.h"
#include "game/nodes/GCounterTextNode.h"
#include "game/simulation/GBuildingsConfiguration.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/NodeFactory.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/CheckBoxNode.h"
#include "engine/scene/ListNode.h"
#include "engine/scene/ProgressBarNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"

#include <string>
#include <vector>

using namespace engine;
using namespace enginetest;
namespace C = game::GamePlayHudContent;

namespace {

// Loads the gameplay screen and the template collection as real nodes, then follows the names the
// HUD uses to see that each leads to a node, state or template. Screen does the loading and keeps
// the "GameMenu" node, from which the tests walk down by lists of names. A list or check box only
// names its template, so its look is fetched from the collection and examined there. Building
// kinds take one step more: the catalogue's description gives the name of the button template.
BaseNode* at(const BaseNode* parent, const std::vector<const char*>& path)
{
    // The cast lets one helper serve const and non-const parents; the walk itself changes nothing.
    BaseNode* node = const_cast<BaseNode*>(parent);
    // Once a name is not found, the node stays null for the rest of the path. An empty path gives
    // back the parent.
    for (const char* name : path)
        node = node ? node->findChild(NameId(name), 1) : nullptr;
    return node;
}

// Writes a path for failure messages, with slashes only between the names: "MoneyNode" and
// "BankCount" become "MoneyNode/BankCount".
std::string joined(const std::vector<const char*>& path)
{
    std::string text;
    for (const char* name : path)
        text += (text.empty() ? "" : "/") + std::string(name);
    return text;
}

// Holds everything a test needs from the content. A scene that fails to load leaves its pointer
// null, so tests assert on the members they use before walking through them.
struct Screen {
    Screen() : content(&gameNodeFactory())
    {
        content.loadAllAtlases();
        screen = RefPtr<BaseNode>(content.content->getSceneNode(L"scenes/GamePlayScene.vscn"));
        templates = RefPtr<BaseNode>(content.content->getSceneNode(L"scenes/TemplateCollection.vscn"));
        // Stays null when the screen did not load or either name is missing, so one check of menu
        // covers all three cases.
        menu = screen ? at(screen.get(), {"Scene", "GameMenu"}) : nullptr;
    }
    // Gives null when the collection did not load, when its root is of another class, or when the
    // lookup finds no template. Callers report all of these as a missing template.
    const BaseNode* templateNamed(NameId name) const
    {
        if (!templates || !templates->isKindOf(ENT_TEMPLATE_COLLECTION_NODE))
            return nullptr;
        // The cast is unchecked and relies on the class test above.
        return static_cast<TemplateCollectionNode*>(templates.get())->getTemplate(name);
    }
    // A goal box whose template holds the text the layout measures.
    void expectGoalBox(BaseNode* node, const std::string& where) const
    {
        // A fatal check leaves only this function, so a caller's loop goes on to the next box
        // after a failure.
        CheckBoxNode* box = nodeCast<CheckBoxNode>(node);
        ASSERT_TRUE(box) << where << " is a check box";
        const BaseNode* look = templateNamed(box->getTemplateName());
        ASSERT_TRUE(look) << where << " has a template in the collection";
        EXPECT_TRUE(nodeCast<TextNode>(look->findChild(NameId("Text"), 1))) << where << "'s template holds a Text";
    }

    // Declared first so that it is built before the scenes read from it and destroyed after they
    // are released.
    ContentOnDisk content;
    RefPtr<BaseNode> screen;
    RefPtr<BaseNode> templates;
    // A plain pointer into the screen's tree, valid only while screen holds that tree.
    BaseNode* menu = nullptr;
};

} // namespace

TEST(GamePlayHudContent, TheUpperBarHasTheNodesTheHudWritesWithTheirClassesAndStates)
{
    Screen s;
    ASSERT_TRUE(s.screen && s.menu) << "the screen's scene and its GameMenu load";
    // Each path starts at "GameMenu" and is paired with the class the HUD needs there. Entries
    // with ENT_BASE_NODE ask for no special class, just a node of that name.
    const struct {
        std::vector<const char*> path;
        u32 typeId;
    } nodes[] = {
        {{"MoneyNode", "MoneyText"}, game::GCI_COUNTER_TEXT_NODE},
        {{"MoneyNode", "BankCount", "MoneyText"}, ENT_TEXT_NODE},
        {{"MoneyNode", "IncomeText"}, ENT_TEXT_NODE},
        {{"RatingNode", "RatingText"}, ENT_TEXT_NODE},
        {{"RatingNode", "GuestsText"}, ENT_TEXT_NODE},
        {{"MaterialsAmountTabText"}, ENT_TEXT_NODE},
        {{"ChipsMaterial", "MaterialsAmountTabText"}, ENT_TEXT_NODE},
        {{"WorkersAmountTabText"}, ENT_TEXT_NODE},
        {{"ChipsWorkers", "WorkersAmountTabText"}, ENT_TEXT_NODE},
        {{"MaterialsProgress"}, ENT_BASE_PROGRESS_BAR_NODE},
        {{"WorkersProgress"}, ENT_BASE_PROGRESS_BAR_NODE},
        {{C::UpperPanelBg}, ENT_BASE_NODE},
        {{C::UpperGoalsPanelBg}, ENT_BASE_NODE},
    };
    for (const auto& n : nodes) {
        BaseNode* node = at(s.menu, n.path);
        // The null test comes first because the class can only be asked of a node that was found.
        // EXPECT lets one run list all the gaps in the table.
        EXPECT_TRUE(node && node->isKindOf(n.typeId)) << "GameMenu/" << joined(n.path);
    }
    BaseNode* counter = at(s.menu, {"MoneyNode", "MoneyText"});
    // If the counter is missing or of another class, the table above has already reported it, so
    // its display mode is simply not checked.
    if (auto* money = nodeCast<game::GCounterTextNode>(counter)) {
        EXPECT_EQ(money->getValueDisplayMode(), game::GCounterTextNode::EDM_MONEY);
    }

    // The states the HUD plays.
    EXPECT_TRUE(animates(at(s.menu, {C::UpperPanelBg}), NameId(C::BgGoalsBig)));
    EXPECT_TRUE(animates(at(s.menu, {C::UpperPanelBg}), NameId(C::BgGoalsSmall)));
    EXPECT_TRUE(animates(at(s.menu, {"ChipsMaterial"}), NameId("InstantMaterialsDelivery")));
    for (const char* state : {C::MaterialsProgressAppear, C::MaterialsProgressDisappear})
        EXPECT_TRUE(animates(at(s.menu, {"MaterialsProgress"}), NameId(state))) << state;
    for (const char* state : {C::WorkersProgressAppear, C::WorkersProgressDisappear})
        EXPECT_TRUE(animates(at(s.menu, {"WorkersProgress"}), NameId(state))) << state;

    // The upper goal list: every check box under GoalsNode, each with a
    // template the layout can measure; five of them for the longest list.
    BaseNode* goals = at(s.menu, {"GoalsNode"});
    ASSERT_TRUE(goals);
    u32 boxes = 0;
    for (u32 i = 0; i < goals->getChildCount(); ++i) {
        BaseNode* box = goals->getChild(i);
        // Other nodes may stand among the boxes; they are neither checked nor counted.
        if (!nodeCast<CheckBoxNode>(box))
            continue;
        ++boxes;
        s.expectGoalBox(box, "GoalsNode/" + std::string(box->getName().getString().c_str()));
    }
    // The count is exact: a sixth box fails just as a missing one does.
    EXPECT_EQ(boxes, 5u);
}

TEST(GamePlayHudContent, TheLevelPageHasItsTextsStarsAndGoals)
{
    Screen s;
    ASSERT_TRUE(s.menu);
    BaseNode* tab9 = at(s.menu, {"ActionsTabScene", "Tab9"});
    ASSERT_TRUE(tab9);
    // The names come from the HUD's own list, so a text added there is checked here without a
    // change to this test.
    for (const char* name : C::LevelPageTexts)
        EXPECT_TRUE(nodeCast<TextNode>(tab9->findChild(NameId(name)))) << "Tab9/" << name;
    // Star names count from 1, "Star1" to "Star6". The string is a local because the path holds
    // only a pointer to its characters.
    for (int i = 1; i <= 6; ++i) {
        const std::string star = "Star" + std::to_string(i);
        BaseNode* node = at(tab9, {"RatingNode", star.c_str()});
        ASSERT_TRUE(node) << star;
        // The star itself is asked for both states, so an animator on one of its children does not
        // satisfy this.
        EXPECT_TRUE(node->getStateAnimator(NameId(C::StarFull)) && node->getStateAnimator(NameId(C::StarEmpty)))
            << star << " plays Full and Empty itself";
    }
    // This page has its own "GoalsNode" with numbered boxes, looked up by name and not by walking
    // the children as in the upper bar.
    for (int i = 1; i <= 4; ++i) {
        const std::string goal = "Goal" + std::to_string(i);
        s.expectGoalBox(at(tab9, {"GoalsNode", goal.c_str()}), "Tab9/GoalsNode/" + goal);
    }
}

TEST(GamePlayHudContent, TheBuildMenuFindsItsListsKindsTemplatesMarkersAndLock)
{
    Screen s;
    ASSERT_TRUE(s.menu);
    // Read with the game's reader and not as plain XML, because the button template is taken from
    // the building's description.
    RefPtr<game::GBuildingsConfiguration> catalogue(new game::GBuildingsConfiguration);
    {
        // The block lets go of the file and the reader once loading is done; the catalogue is used
        // on its own afterwards.
        const std::string path = contentPath("levels/common/BuildingsConfiguration.xml");
        RefPtr<ReadFile> file(openReadFile(fromUtf8(path.data(), path.size())));
        ASSERT_TRUE(file);
        RefPtr<XmlReader> reader(new XmlReader(file.get()));
        ASSERT_TRUE(catalogue->load(reader.get()));
    }
    // Ties each build list to its tab and to the kinds it offers. The kinds are copied into
    // vectors because the constant arrays may differ in length, which a single row type could not
    // hold.
    const struct {
        const char* tab;
        const char* list;
        std::vector<const char*> kinds;
    } lists[] = {
        {"Tab1", "HotelsBuildList", {std::begin(C::HotelKinds), std::end(C::HotelKinds)}},
        {"Tab2", "FactoriesBuildList", {std::begin(C::FactoryKinds), std::end(C::FactoryKinds)}},
        {"Tab3", "JoysBuildList", {std::begin(C::JoyKinds), std::end(C::JoyKinds)}},
        {"Tab4", "DecorsBuildList", {std::begin(C::DecorKinds), std::end(C::DecorKinds)}},
    };
    for (const auto& l : lists) {
        ListNode* list = nodeCast<ListNode>(at(s.menu, {"ActionsTabScene", l.tab, l.list}));
        ASSERT_TRUE(list) << l.tab << "/" << l.list;
        const BaseNode* look = s.templateNamed(list->getTemplateName());
        // Not fatal, since the kinds below use their own button templates and can be checked even
        // if the list's template is wrong.
        EXPECT_TRUE(look && look->findChild(NameId("Element"), 1)) << l.list << " has a template with its Element";
        for (const char* kind : l.kinds) {
            // From here a missing kind or template ends the whole test, so the kinds after it are
            // not reported in that run.
            const game::GBuildingDescription* description = catalogue->findBuilding(NameId(kind));
            ASSERT_TRUE(description) << "the catalogue has " << kind;
            const BaseNode* button = s.templateNamed(description->getButtonTemplate());
            ASSERT_TRUE(button) << kind << "'s button template "
                                << description->getButtonTemplate().getString().c_str();
            // The marker states are looked for in the button's template, not in the list on the
            // screen.
            for (const char* state : {C::MarkerFirstShow, C::MarkerHidden, C::MarkerHide})
                EXPECT_TRUE(animates(button, NameId(state))) << kind << "'s button plays " << state;
        }
    }

    BaseNode* tab11 = at(s.menu, {"ActionsTabScene", "Tab11"});
    ASSERT_TRUE(tab11);
    for (const char* name : C::CategoryButtons) {
        // The cast is needed for the template name, which is asked of a control.
        ControlNode* button = nodeCast<ControlNode>(tab11->findChild(NameId(name), 1));
        ASSERT_TRUE(button) << "Tab11/" << name;
        const BaseNode* look = s.templateNamed(button->getTemplateName());
        ASSERT_TRUE(look) << name << "'s template";
        // The category buttons need the same three marker states as the building buttons.
        for (const char* state : {C::MarkerFirstShow, C::MarkerHidden, C::MarkerHide})
            EXPECT_TRUE(animates(look, NameId(state))) << name << " plays " << state;
    }
    // For this button only the name and the class matter; its template is not followed.
    EXPECT_TRUE(nodeCast<ControlNode>(tab11->findChild(NameId(C::SellButton), 1))) << "Tab11/SellButton";
    EXPECT_TRUE(tab11->findChild(NameId(C::BuildingInfoNode), 1)) << "Tab11/BuildingInfoNode";

    RefPtr<CAtlasTexture> lock(s.content.content->getAtlasTexture(core::stringw(C::LockPicture), false));
    EXPECT_TRUE(lock) << "the lock picture";
}

TEST(GamePlayHudContent, TheDictionaryHasTheHudsTextsWithTheirArgument)
{
    RefPtr<Dictionary> dictionary = contentDictionary();
    ASSERT_TRUE(dictionary) << "the content's dictionary loads";
    // The two single tags are joined with the level page's tags so that one loop checks them all
    // alike.
    std::vector<const char*> tags = {C::MoneyDollar, C::GuestsSign};
    tags.insert(tags.end(), std::begin(C::LevelPageTags), std::end(C::LevelPageTags));
    for (const char* tag : tags) {
        // Only the first argument gets a visible mark. A text "Guests: " followed by its
        // placeholder becomes "Guests: <arg>", while a text without the placeholder never shows
        // the mark.
        const core::stringw text = dictionary->format(tag, L"<arg>", L"", L"", L"");
        // The engine's string reports a failed search as -1, unlike the npos of std::string.
        EXPECT_NE(text.find(L"<arg>"), -1) << tag << " shows its argument (" << core::stringc(text.c_str()).c_str()
                                           << ")";
    }
}
