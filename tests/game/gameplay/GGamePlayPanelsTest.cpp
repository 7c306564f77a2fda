// The building, trade and unique-upgrade pages of the gameplay screen: a
// screen holding only the pages it fills (controls that record the states
// they are given), over a running level of a few places read from small
// catalogue texts; and the names the pages look up against the real
// content (scene file, templates, texts, shop upgrades).

#include "game/gameplay/GGamePlayScene.h"
#include "game/gameplay/GNodeLooks.h"
#include "game/level/GGameLevelScene.h"
#include "game/meta/GLevelUpgradeState.h"
#include "game/meta/GUpgradesConfiguration.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GNumberFormat.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/ProfileStore.h"
#include "engine/scene/ListNode.h"
#include "engine/scene/ProgressBarNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TabSceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"

#include "engine/scene/SceneTestSupport.h"
#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace game;

namespace {

// Narrows a wide text to std::string so that it can be compared with literals and printed by a
// failing check.
std::string text8(const core::stringw& text) { return core::stringc(text.c_str()).c_str(); }
// An id of -1 is a name that was never set. It becomes an empty string without asking for its
// text, which lets the tests expect "" for a control that has no template.
std::string name8(NameId name) { return name.getId() == -1 ? std::string() : name.getString().c_str(); }

// The parents of the nodes that were given a state they have an animator
// for, in order: a state set on a node is played by its children.
std::vector<const BaseNode*> animatedPlays;

// Walks the chain of fallbacks until it meets a state the node has an animator for, and notes one
// play for it. If the chain ends without a match nothing is noted, since nothing would be shown.
// The node's parent is stored because it is the node whose state was set.
void notePlay(const BaseNode* node, NameId state, StateFallback fallback)
{
    // The 32 steps bound the walk, so a fallback that leads back to an earlier state cannot loop
    // for ever.
    for (u32 step = 0; step < 32 && state.getId() != -1; ++step) {
        if (node->getStateAnimator(state)) {
            animatedPlays.push_back(node->getParent());
            return;
        }
        if (!fallback)
            return;
        state = fallback(state);
    }
}

// A sprite of a template that notes its plays and stays one when cloned.
class LookedSprite : public SpriteNode {
public:
    using SpriteNode::SpriteNode;
    // Buttons show copies of a template's nodes. The copy has to be of this class too, or the
    // plays on the buttons would go unnoted.
    BaseNode* clone(BaseNode* parent, SceneManager* manager) override { return cloneAs<LookedSprite>(parent, manager); }
    void playStateAnimator(NameId state, StateFallback fallback = nullptr, NameId reportId = NameId()) override
    {
        // Noted whether or not the play changes anything on the node; the timed test later finds
        // the plays that changed nothing by comparing the nodes before and after.
        notePlay(this, state, fallback);
        SpriteNode::playStateAnimator(state, fallback, reportId);
    }
};

// A control that keeps the states it is set to (not the looks of its own
// hover, focus and enabled flag) and the state animators it plays.
class Probe : public ControlNode {
public:
    using ControlNode::ControlNode;

    void setState(NameId state, StateFallback fallback = nullptr) override
    {
        const std::string s = name8(state);
        // States that begin with Normal, Focus or Press, and KillFocus, come from the control's
        // own hover, focus and enabled flag. Leaving them out of the record means that lastState()
        // gives what the panel code asked for. They still reach the base class, so the look of the
        // control is unaffected.
        if (s.rfind("Normal", 0) != 0 && s.rfind("Focus", 0) != 0 && s.rfind("Press", 0) != 0 && s != "KillFocus")
            states.push_back(s);
        ControlNode::setState(state, fallback);
    }
    void playStateAnimator(NameId state, StateFallback fallback = nullptr, NameId reportId = NameId()) override
    {
        // No name is filtered here, unlike in setState. A state that the panel plays directly on a
        // group, without setting it, is found only in this list.
        played.push_back(name8(state));
        notePlay(this, state, fallback);
        ControlNode::playStateAnimator(state, fallback, reportId);
    }
    // Empty when no recorded state was set, so a missing state fails a comparison instead of
    // reading past the list.
    std::string lastState() const { return states.empty() ? std::string() : states.back(); }

    std::vector<std::string> states;
    std::vector<std::string> played;
};

// Creates a named node under the parent. The drop() gives up the creator's reference, which leaves
// the parent as the owner: the returned pointer is borrowed and lasts as long as the parent keeps
// the node. The parent must therefore not be null.
template <class Node>
Node* add(BaseNode* parent, const char* name, SceneManager* manager)
{
    Node* node = new Node(ContentId(), parent, manager);
    node->setName(NameId(name));
    node->drop();
    return node;
}

// The screen with its level set by the test.
class PanelsScreen : public GGamePlayScene {
public:
    using GGamePlayScene::GGamePlayScene;
    // The level belongs to the test's Stage as well, so the screen shares it. The RefPtrs built
    // directly from "new" elsewhere in this fixture take over the first reference instead.
    void useLevel(GGameLevelScene* running) { level = RefPtr<GGameLevelScene>::share(running); }
    void setPreviewUpgrade(const GBuildingDescription* d) { previewUpgradeDescription = d; }
    void setHoveredUniqSlot(s32 slot) { hoveredUniqUpgradeSlot = slot; }
};

// The value is put between the quotes as it stands, so it must not hold quotes, ampersands or
// angle brackets.
std::string prop(const char* type, const char* name, const std::string& value)
{
    return "<" + std::string(type) + " Name=\"" + name + "\" Value=\"" + value + "\"/>";
}

// Properties go inside the <Properties> block, while elements such as active features follow after
// it as its siblings. A feature passed in the wrong argument would land among the properties.
std::string building(const char* name, s32 type, s32 level, const std::string& properties = "",
                     const std::string& elements = "")
{
    return "<Building><Properties>" + prop("string", "Name", name) + prop("int", "Type", std::to_string(type)) +
           prop("int", "Level", std::to_string(level)) + properties + "</Properties>" + elements + "</Building>";
}

// Many limits in the tests sit one unit below these figures: money 999 for building at 1000,
// materials 19 for a repair at 20, one worker for a repair that takes 2, and two workers for a
// demolition that takes 3. Change a cost here and those cases must move with it.
const std::string Costs = prop("float", "BuildMoneyCost", "1000") + prop("float", "BuildMaterialsCost", "10") +
                          prop("int", "BuildWorkersCost", "1") + prop("float", "RepairMaterialsCost", "20") +
                          prop("int", "RepairWorkersCost", "2") + prop("int", "DestroyWorkersCost", "3");
// The feature costs 500, which the kiosk test meets exactly and then misses with 499. Running 1000
// and recharging 1000 add up to 2000, which the timed test outlasts with 160 ticks of 20, or 3200.
std::string feature(const char* button, const char* name)
{
    return std::string("<ActiveFeature ButtonName=\"") + button + "\" FeatureName=\"" + name +
           "\" DurationTime=\"1000\" RechargeTime=\"1000\" MoneyCost=\"500\"/>";
}
// The kinds that may have the upgrade are a list parted by semicolons, as in "Hotel1;Hotel2". The
// price of 2000 is what the "too poor" case misses with 1999.
std::string uniq(const char* name, const char* type, const char* buildings)
{
    return std::string("<UniqUpgrade><Name Value=\"") + name + "\"/><Type Value=\"" + type +
           "\"/><BuildingTypes Value=\"" + buildings +
           "\"/><BuildMoneyCost Value=\"2000\"/><BuildMaterialsCost Value=\"5\"/><BuildWorkersCost Value=\"1\"/>"
           "</UniqUpgrade>";
}

// The entries differ in just what the pages must tell apart. Hotel1 has one next level and Casino1
// two; TruckStation has one feature and Casino1 two; Plain is in no unique upgrade's list. Unique
// upgrades of type Up1 and Up3 exist but none of type Up2, which leaves the second slot of the
// upgrade page without an upgrade to apply.
const std::string Catalogue =
    "<BuildingsConfiguration>" + building("BuildingPlace", 0, 0) +
    building("Hotel1", 0, 1,
             Costs + prop("string", "NextLevelName", "Hotel2") + prop("float", "SellPrice", "50000") +
                 prop("float", "Income", "1000")) + building("Hotel2", 0, 2, Costs) +
    building("Plain", 0, 1, Costs) +
    building("TruckStation", 1, 1, Costs, feature("Feature1Button", "Delivery")) +
    building("Casino1", 2, 1,
             Costs + prop("string", "NextLevelName", "Casino2") + prop("string", "NextLevelName2", "Casino3"),
             feature("Feature1Button", "Night") + feature("Feature2Button", "Show")) +
    building("Casino2", 2, 2, Costs) + building("Casino3", 2, 3, Costs) + building("Fountain", 3, 1, Costs) +
    building("Ruin", 13, 1, Costs) + building("Kiosk", 5, 1, Costs, feature("Feature1Button", "Sell")) +
    uniq("Pool", "Up1", "Hotel1;Hotel2") + uniq("RoofBar", "Up3", "Hotel1") + "</BuildingsConfiguration>";

// UniqUpgrade3 asks for level 5 while the Stage's player has unlocked index 2. It therefore stays
// locked even when it is in the list of bought upgrades, which several tests rely on.
const std::string Shop = "<UpgradesConfiguration>"
                         "<Upgrade><Name Value=\"UniqUpgrade1\"/><Price Value=\"10\"/></Upgrade>"
                         "<Upgrade><Name Value=\"UniqUpgrade2\"/><Price Value=\"10\"/></Upgrade>"
                         "<Upgrade><Name Value=\"UniqUpgrade3\"/><Price Value=\"10\"/><Level Value=\"5\"/></Upgrade>"
                         "<Upgrade><Name Value=\"Casino2\"/><Price Value=\"10\"/></Upgrade>"
                         "<Upgrade><Name Value=\"Casino3\"/><Price Value=\"10\"/></Upgrade>"
                         "<Upgrade><Name Value=\"AdditionalMaterialsButton\"/><Price Value=\"10\"/></Upgrade>"
                         "</UpgradesConfiguration>";

// The tree of the pages the panels fill, of recording controls.
struct Pages {
    Probe* tab7;
    Probe* hotel;
    Probe* joy;
    Probe* service;
    Probe* tab8;
    std::map<std::string, Probe*> buttons;
};

// A screen over a level of places of the given kinds (all owned but where
// told), the first one selected; the shop upgrades bought by name.
struct Stage {
    // With looks, the pages' nodes and the buttons' templates have the
    // instant state animators the screen's scene file gives them.
    explicit Stage(const std::vector<const char*>& kinds, const char* bought = "", const char* sellOn = "true",
                   bool looks = false)
        : manager(new SceneManager(ContentId(), nullptr, nullptr)), looks(looks)
    {
        // Each of these tags is given its own name as its text, so a test can expect
        // "InProgress_Upgrade" and see which tag was looked up. The texts go into the dictionary
        // of the engine services, which is not a member of this Stage.
        Dictionary* dictionary = EngineServices::getInstance()->getDictionary();
        for (const char* tag : {"InProgress_Building", "InProgress_BuildingHint", "InProgress_Upgrade",
                                "InProgress_UpgradeHint", "InProgress_Destroy", "InProgress_Repare",
                                "InProgress_Restore", "InProgress_Feature", "InProgress_FeatureHint"})
            dictionary->setText(tag, core::stringw(tag));
        dictionary->setText("MoneyDollar", L"$#p");
        // The "#p" marks where the number goes, so 2 gives "2 workers". Singular and plural are
        // separate tags.
        dictionary->setText("InProgress_PBMaterials", L"#p materials");
        dictionary->setText("InProgress_PBWorker", L"#p worker");
        dictionary->setText("InProgress_PBWorkers", L"#p workers");
        // Expected texts such as "$15,000" depend on this comma.
        setThousandsDelimiter(L',');

        addTemplates();
        level = RefPtr<GGameLevelScene>(new GGameLevelScene(ContentId(), nullptr, manager.get()));
        ControlNode* layer = add<ControlNode>(level.get(), "Buildings", manager.get());
        add<BaseNode>(level.get(), "CargosNode", manager.get());
        // The places are put into the layer before the level's onLoaded. From then on place(i)
        // reaches them through the level's own index, which starts at 0 although the names start
        // at Place1.
        for (u32 i = 0; i < kinds.size(); ++i) {
            GBuildingNode* place = add<GBuildingNode>(layer, ("Place" + std::to_string(i + 1)).c_str(), manager.get());
            place->setOwned(true);
        }
        level->onLoaded();
        catalogue = RefPtr<GBuildingsConfiguration>(new GBuildingsConfiguration);
        EXPECT_TRUE(catalogue->load(enginetest::xmlReaderOn(Catalogue).get()));
        configuration = RefPtr<GLevelConfiguration>(new GLevelConfiguration);
        // Money 100000, materials 100 and 5 workers cover every cost in the catalogue. A case can
        // then take away one thing and be sure that nothing else disables the button.
        const std::string level0 =
            "<Level><Properties>" + prop("float", "InitMoney", "100000") + prop("float", "InitMaterialsCount", "100") +
            prop("int", "InitWorkersCount", "5") + prop("bool", "IsSellOn", sellOn) + "</Properties></Level>";
        EXPECT_TRUE(configuration->load(enginetest::xmlReaderOn(level0).get()));
        level->setBuildingsConfiguration(catalogue.get());
        level->setLevelConfiguration(configuration.get());
        shop = RefPtr<GUpgradesConfiguration>(new GUpgradesConfiguration);
        EXPECT_TRUE(shop->load(enginetest::xmlReaderOn(Shop).get()));
        RefPtr<Parameters> player(new Parameters(nullptr));
        // Several upgrades are parted by semicolons, as in "Casino2;Casino3".
        player->setString("BoughtUpgrades", bought);
        player->setInt("MaxUnlockedLevelIndex", 2);
        upgrades = RefPtr<GLevelUpgradeState>(new GLevelUpgradeState);
        upgrades->init(shop.get(), nullptr, 2, player.get());
        level->setLevelUpgradeState(upgrades.get());
        // The descriptions are set once the level has its catalogue, its configuration and its
        // upgrade state. Each kind has to be a name from the test catalogue above.
        for (u32 i = 0; i < kinds.size(); ++i)
            place(i)->setDescription(catalogue->findBuilding(NameId(kinds[i])), false, false);
        // The pages describe the selected building, so without a focused place a refresh would
        // have no building to show.
        place(0)->setFocused(true);

        screen = RefPtr<PanelsScreen>(new PanelsScreen(ContentId(), nullptr, manager.get()));
        buildTree();
        if (looks)
            addPageLooks();
        // The tree and its looks are complete before onLoaded, so the screen can find its nodes
        // there. The level is handed over only afterwards.
        screen->onLoaded();
        screen->useLevel(level.get());
    }

    GBuildingNode* place(u32 i) const { return level->getBuilding(i); }
    // Sets the level's stores and deliveries as a saved level gives them
    // ("Mat", "Wrk", "MatT", "MatAmount", "WrkT", "WrkAmount").
    void setProgress(const std::string& props)
    {
        RefPtr<XmlReader> reader =
            enginetest::xmlReaderOn("<GameProgress><Props>" + props + "</Props></GameProgress>");
        while (reader->read() && reader->getNodeName() != L"GameProgress") {
        }
        level->loadProgress(reader.get());
    }
    // Uses at() and not [], so an unknown key throws at once instead of adding a null button to
    // the map.
    Probe* button(const std::string& name) const { return pages.buttons.at(name); }

    void addTemplates()
    {
        RefPtr<TemplateCollectionNode> collection(new TemplateCollectionNode(ContentId(), nullptr, nullptr));
        // A feature button's fill picture: the upper and the lower part.
        for (const char* name : {"Feature1Button", "Feature2Button"}) {
            BaseNode* look = add<BaseNode>(collection.get(), name, nullptr);
            if (!looks) {
                add<SpriteNode>(look, "Empty", nullptr);
                add<SpriteNode>(look, "Full", nullptr);
                continue;
            }
            addButtonLooks(add<LookedSprite>(look, "Empty", nullptr));
            addButtonLooks(add<LookedSprite>(look, "Full", nullptr));
        }
        if (looks) {
            // A background that shows the button's look and an icon that
            // shows its marker as well (each state sets values of its own).
            for (const char* name : {"Game_UpgradeButton", "Game_UpgradeButtonMarker", "Game_SellButton",
                                     "Game_UnSellButton", "Game_UniqUpgradeButton", "Game_UniqUpgradeMarker",
                                     "Game_SteakHouseOrderButton", "Game_RuinButton"}) {
                BaseNode* look = add<BaseNode>(collection.get(), name, nullptr);
                addButtonLooks(add<LookedSprite>(look, "Bg", nullptr));
                SpriteNode* icon = add<LookedSprite>(look, "Icon", nullptr);
                addButtonLooks(icon);
                // Every marker turns the icon by an angle of its own: Question 10, Checked 20, Up1
                // 30 and so on to FirstShow at 60. The angle is part of what describe() writes, so
                // a wrong marker shows up as a different line.
                f32 turn = 10.f;
                for (const char* marker : {"Question", "Checked", "Up1", "Up3", "Hidden", "FirstShow"}) {
                    enginetest::addState(icon, state(marker, "<vector3d Name=\"Rotation\" Value=\"0;0;" +
                                                                 std::to_string(turn) + "\"/>"));
                    turn += 10.f;
                }
            }
        }
        collection->onLoaded();
        manager->setTemplateCollection(collection.get());
        templates = collection;
    }

    // Builds by hand the part of the scene that the pages look up by name. The names must agree
    // with the real scene file, which ThePagesHoldEveryNodeTheirCodeLooksUp checks on its own; a
    // new lookup needs its node both here and in that list.
    void buildTree()
    {
        SceneManager* m = manager.get();
        BaseNode* menu = add<BaseNode>(add<BaseNode>(screen.get(), "Scene", m), "GameMenu", m);
        TabSceneNode* tabs = add<TabSceneNode>(menu, "ActionsTabScene", m);
        // Adds a group's buttons under their plain names, which the screen searches for, and files
        // them under the prefixed key, which the tests use.
        const auto buttonsOf = [&](BaseNode* parent, std::initializer_list<const char*> names, const char* prefix) {
            for (const char* name : names)
                pages.buttons[std::string(prefix) + name] = add<Probe>(parent, name, m);
        };
        pages.tab7 = add<Probe>(tabs, "Tab7", m);
        Probe* progress = add<Probe>(pages.tab7, "ProgressNode", m);
        pages.buttons["Abort"] = add<Probe>(progress, "AbortButton", m);
        add<ProgressBarNode>(progress, "ProgressBar", m);
        add<TextNode>(progress, "Text", m);
        add<TextNode>(progress, "HintText", m);
        add<TextNode>(pages.tab7, "HintText", m);
        pages.hotel = add<Probe>(pages.tab7, "HotelButtonsNode", m);
        buttonsOf(pages.hotel,
                  {"UniqUpgradeButton", "UpgradeButton", "DestroyButton", "SellButton", "RepairButton",
                   "CustomAction1Button"},
                  "hotel.");
        pages.joy = add<Probe>(pages.tab7, "JoyButtonsNode", m);
        buttonsOf(pages.joy,
                  {"Upgrade2Button", "Upgrade3Button", "DestroyButton", "SellButton", "ActiveFeature1Button",
                   "ActiveFeature2Button", "CleanButton"},
                  "joy.");
        pages.service = add<Probe>(pages.tab7, "CustomServiceButtonsNode", m);
        buttonsOf(pages.service, {"CustomServeButton"}, "service.");

        pages.tab8 = add<Probe>(tabs, "Tab8", m);
        buttonsOf(pages.tab8, {"BuyButton", "LowBallButton"}, "buy.");
        add<TextNode>(pages.tab8, "PriceText", m);

        // The materials and the workers page have the same build and differ only in the name of
        // their list.
        for (const char* tab : {"Tab5", "Tab6"}) {
            BaseNode* page = add<BaseNode>(tabs, tab, m);
            add<TextNode>(add<BaseNode>(page, "ProgressNode", m), "Text", m);
            add<ListNode>(add<BaseNode>(page, "ButtonsNode", m),
                          std::string(tab) == "Tab5" ? "BuyMaterialsList" : "TrainWorkersList", m);
            add<TextNode>(page, "HintText", m);
        }
        BaseNode* tab12 = add<BaseNode>(tabs, "Tab12", m);
        buttonsOf(tab12, {"UniqUp1Button", "UniqUp2Button", "UniqUp3Button"}, "uniq.");
    }

    // A SetProps animator applies its values at once, so a state can be checked right after it is
    // set, with no time to pass.
    static std::string state(const std::string& name, const std::string& values)
    {
        return "<State Name=\"" + name + "\"><StartAnimator Type=\"SetProps\">" + values +
               "</StartAnimator></State>";
    }
    static std::string visible(bool shown)
    {
        return std::string("<bool Name=\"Visible\" Value=\"") + (shown ? "true" : "false") + "\"/>";
    }

    static void addButtonLooks(BaseNode* node)
    {
        // Three different tints make a change of the hover or enabled flag visible in the lines
        // describe() writes. With equal tints a stale look would go unnoticed.
        const char* looks[][2] = {{"Normal", "ffffffff"}, {"NormalHover", "ffffff80"}, {"NormalDisable", "8cffffff"}};
        for (const auto& look : looks)
            enginetest::addState(node, state(look[0], std::string("<color Name=\"TintColor\" Value=\"") + look[1] +
                                                          "\"/>"));
    }

    // The groups' states as the screen's scene file has them.
    void addPageLooks()
    {
        enginetest::addState(pages.hotel, state("Broken", "<color Name=\"TintColor\" Value=\"ffffd8cc\"/>"));
        enginetest::addState(pages.hotel, state("Repaired", "<color Name=\"TintColor\" Value=\"ffffffff\"/>"));
        // Each name spells out what it shows, and the rules below read it from the name.
        // "ShowUp2F1" begins with ShowUp2 and holds F1, so it shows Upgrade2Button and
        // ActiveFeature1Button and hides Upgrade3Button and ActiveFeature2Button. HideAll hides
        // all four.
        for (const char* group : {"ShowF1F2", "ShowUp2F1F2", "ShowF1", "ShowF2", "ShowUp2F1", "ShowUp2F2", "ShowUp2",
                                  "ShowUp3F1F2", "ShowUp3F1", "ShowUp3F2", "ShowUp3", "HideAll"}) {
            const std::string g = group;
            const bool all = g == "HideAll";
            enginetest::addState(button("joy.Upgrade2Button"), state(g, visible(g.rfind("ShowUp2", 0) == 0)));
            enginetest::addState(button("joy.Upgrade3Button"), state(g, visible(g.rfind("ShowUp3", 0) == 0)));
            enginetest::addState(button("joy.ActiveFeature1Button"),
                                 state(g, visible(!all && g.find("F1") != std::string::npos)));
            enginetest::addState(button("joy.ActiveFeature2Button"),
                                 state(g, visible(!all && g.find("F2") != std::string::npos)));
        }
        // Of the group's states only HideAll has a look for this button, and it shows it. The
        // others leave the button as it was.
        enginetest::addState(button("joy.CleanButton"), state("HideAll", visible(true)));
    }

    // Follows the path one name at a time and returns null as soon as a step is missing. Most
    // callers dereference the result, so a wrong path ends the test there.
    BaseNode* find(std::initializer_list<const char*> path) const
    {
        BaseNode* node = screen.get();
        for (const char* name : path)
            node = node ? node->findChild(NameId(name), 1) : nullptr;
        return node;
    }
    TextNode* text(std::initializer_list<const char*> path) const { return nodeCast<TextNode>(find(path)); }

    // Members are destroyed in reverse order of declaration. Standing first, the manager outlives
    // the level, the screen and the templates, whose nodes were built with a plain pointer to it.
    RefPtr<SceneManager> manager;
    RefPtr<TemplateCollectionNode> templates;
    RefPtr<GGameLevelScene> level;
    RefPtr<GBuildingsConfiguration> catalogue;
    RefPtr<GLevelConfiguration> configuration;
    RefPtr<GUpgradesConfiguration> shop;
    RefPtr<GLevelUpgradeState> upgrades;
    RefPtr<PanelsScreen> screen;
    Pages pages;
    bool looks;
};

// What each node below the node shows (its template's nodes too): one line
// a node, keyed by the node's parent.
void describe(BaseNode* node, const std::string& path, std::vector<std::pair<const BaseNode*, std::string>>& out)
{
    std::string line = path + (node->isVisible() ? " shown" : " hidden");
    const video::SColor tint = node->getTintColor();
    line += " tint " + std::to_string(tint.color);
    const core::vector3df& r = node->getRotation();
    const core::vector3df& b = node->getBounds();
    const core::vector3df& p = node->getPosition();
    for (f32 v : {r.Z, b.X, b.Y, p.Y})
        line += " " + std::to_string(v);
    if (TextNode* text = nodeCast<TextNode>(node))
        line += " \"" + text8(text->getText()) + "\"";
    if (BaseProgressBarNode* bar = nodeCast<BaseProgressBarNode>(node))
        line += " value " + std::to_string(bar->getValue());
    ControlNode* control = nodeCast<ControlNode>(node);
    if (control) {
        line += control->isEnabled() ? " enabled" : " disabled";
        line += " template " + name8(control->getTemplateName());
    }
    out.emplace_back(node->getParent(), line);
    // A control's template root is walked separately, before its ordinary children, because the
    // tints and markers of a button sit on the nodes of its template.
    if (control && control->getTemplateRoot())
        describe(control->getTemplateRoot(), path + "/template", out);
    for (u32 i = 0; i < node->getChildCount(); ++i)
        describe(node->getChild(i), path + "/" + name8(node->getChild(i)->getName()), out);
}

// Covers the owned-building page only, which is the page the timed test refreshes.
std::vector<std::pair<const BaseNode*, std::string>> looksOf(const Stage& stage)
{
    std::vector<std::pair<const BaseNode*, std::string>> out;
    describe(stage.pages.tab7, "Tab7", out);
    return out;
}

// Drops the parent pointers: two stages hold different nodes, so only the text of the lines can be
// compared between them.
std::vector<std::string> linesOf(const std::vector<std::pair<const BaseNode*, std::string>>& looks)
{
    std::vector<std::string> lines;
    for (const auto& look : looks)
        lines.push_back(look.second);
    return lines;
}

// A macro because it stands for three separate elements of a braced path, which no single constant
// could supply.
#define MENU "Scene", "GameMenu", "ActionsTabScene"

} // namespace

// ---- Owned-building page ------------------------------------------------------------------

TEST(GGamePlayPanels, OwnedBuildingPageShowsTheWorkOrTheGroupOfItsKind)
{
    struct Case {
        const char* what;
        const char* kind;
        s32 state;
        s32 service;
        const char* shown; // "work", "hotel", "joy", "service"
        bool abort;
        const char* title;
    };
    // The state alone does not give the title. State 1 is a building for Hotel1 but an upgrade for
    // Hotel2, which is of level 2, and state 3 is a repair, a restoration or a service depending
    // on the kind.
    const Case cases[] = {
        {"a hotel at rest", "Hotel1", 0, 0, "hotel", false, ""},
        {"a broken hotel", "Hotel1", 0, 1, "hotel", false, ""},
        {"being built", "Hotel1", 1, 0, "work", true, "InProgress_Building"},
        {"being upgraded", "Hotel2", 1, 0, "work", true, "InProgress_Upgrade"},
        {"being demolished", "Hotel1", 2, 0, "work", true, "InProgress_Destroy"},
        {"a repair", "Fountain", 3, 0, "work", true, "InProgress_Repare"},
        {"a restoration", "Ruin", 3, 0, "work", true, "InProgress_Restore"},
        {"a special building's service", "Kiosk", 3, 0, "work", true, "InProgress_Building"},
        {"a unique upgrade", "Hotel1", 6, 0, "work", true, "InProgress_Upgrade"},
        {"a hotel with a service need", "Hotel1", 0, 2, "service", false, ""},
        {"a casino", "Casino1", 0, 0, "joy", false, ""},
        {"a decoration", "Fountain", 0, 0, "joy", false, ""},
        {"a special building", "Kiosk", 0, 0, "service", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage({c.kind});
        GBuildingNode* b = stage.place(0);
        b->setServiceState(c.service);
        b->setState(c.state, nullptr);
        stage.screen->refreshBuildingPanel();

        BaseNode* work = stage.find({MENU, "Tab7", "ProgressNode"});
        const std::string shown = work->isVisible()                  ? "work"
                                  : stage.pages.hotel->isVisible()   ? "hotel"
                                  : stage.pages.joy->isVisible()     ? "joy"
                                  : stage.pages.service->isVisible() ? "service"
                                                                     : "none";
        EXPECT_EQ(shown, c.shown);
        // The chain above stops at the first visible view and would miss a second one, so the
        // views are also counted, each adding 0 or 1.
        const int shownCount = work->isVisible() + stage.pages.hotel->isVisible() + stage.pages.joy->isVisible() +
                               stage.pages.service->isVisible();
        EXPECT_EQ(shownCount, 1) << "one view at a time";
        if (shown == "work") {
            EXPECT_EQ(stage.button("Abort")->isVisible(), c.abort);
            EXPECT_EQ(text8(stage.text({MENU, "Tab7", "ProgressNode", "Text"})->getText()), c.title);
            EXPECT_EQ(text8(stage.text({MENU, "Tab7", "HintText"})->getText()), "") << "the tab's hint is emptied";
        }
    }
}

TEST(GGamePlayPanels, ServiceButtonTakesTheOrderOrTheRestorationTemplate)
{
    {
        Stage stage({"Hotel1"});
        Probe* serve = stage.button("service.CustomServeButton");
        // A name that the page would not choose itself, so finding it afterwards proves that the
        // refresh left the template alone.
        serve->setTemplateName(NameId("Earlier"));
        stage.place(0)->setServiceState(ESV_DIRTY);
        stage.screen->refreshBuildingPanel();
        EXPECT_TRUE(stage.pages.service->isVisible());
        EXPECT_EQ(name8(serve->getTemplateName()), "Earlier") << "a need other than the order keeps the template";
    }
    {
        Stage stage({"Ruin"});
        stage.place(0)->setServiceState(ESV_IDLE_SPECIAL);
        stage.screen->refreshBuildingPanel();
        Probe* serve = stage.button("service.CustomServeButton");
        EXPECT_EQ(name8(serve->getTemplateName()), "Game_RuinButton");
        EXPECT_TRUE(serve->isEnabled()) << "restoring costs what building costs, which the level can pay";
        // One below the Ruin's BuildMoneyCost of 1000, while the 100000 at the start covers it.
        // The button must follow the money at the next refresh, with no change to the building.
        stage.level->setMoney(999.f);
        stage.screen->refreshBuildingPanel();
        EXPECT_FALSE(serve->isEnabled());
    }
    {
        Stage stage({"Kiosk"});
        Probe* serve = stage.button("service.CustomServeButton");
        stage.place(0)->setServiceState(ESV_IN_SERVICE);
        stage.level->setMoney(500.f);
        stage.screen->refreshBuildingPanel();
        // The name comes from the ButtonName of the Kiosk's feature, unlike the Ruin, whose button
        // has a template for the kind.
        EXPECT_EQ(name8(serve->getTemplateName()), "Feature1Button");
        EXPECT_TRUE(serve->isEnabled()) << "money exactly the feature's cost";
        stage.level->setMoney(499.f);
        stage.screen->refreshBuildingPanel();
        EXPECT_FALSE(serve->isEnabled());
    }
}

TEST(GGamePlayPanels, HotelButtonsFollowSaleServiceAndStores)
{
    struct Case {
        const char* what;
        std::function<void(Stage&)> set;
        bool upgrade, sell, repair, destroy;
        const char* sellTemplate;
    };
    // With one worker both repair (2) and demolition (3) are out of reach, while two workers rule
    // out the demolition only and leave the upgrade, which takes one. Being on sale holds back the
    // upgrade but not the sale button, whose template then changes to the one that ends the sale.
    const Case cases[] = {
        {"at rest", [](Stage&) {}, true, true, false, true, "Game_SellButton"},
        {"on sale", [](Stage& s) { s.place(0)->setOnSale(true, 0, 1.f, false); }, false, true, false, true,
         "Game_UnSellButton"},
        {"broken", [](Stage& s) { s.place(0)->setServiceState(ESV_BROKEN); }, false, false, true, true,
         "Game_SellButton"},
        {"broken without materials for the repair",
         [](Stage& s) {
             s.place(0)->setServiceState(ESV_BROKEN);
             s.setProgress("<Mat V=\"19\"/>");
         },
         false, false, false, true, "Game_SellButton"},
        {"broken without workers for the repair",
         [](Stage& s) {
             s.place(0)->setServiceState(ESV_BROKEN);
             s.setProgress("<Wrk V=\"1\"/>");
         },
         false, false, false, false, "Game_SellButton"},
        {"too few workers to demolish", [](Stage& s) { s.setProgress("<Wrk V=\"2\"/>"); }, true, true, false, false,
         "Game_SellButton"},
        {"upgrade too dear", [](Stage& s) { s.level->setMoney(999.f); }, false, true, false, true, "Game_SellButton"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage({"Hotel1"});
        c.set(stage);
        // Selected again after the case's setup, which may have loaded progress into the level:
        // the refresh needs a selected building.
        stage.place(0)->setFocused(true);
        stage.screen->refreshBuildingPanel();
        EXPECT_EQ(stage.button("hotel.UpgradeButton")->isEnabled(), c.upgrade);
        EXPECT_EQ(name8(stage.button("hotel.UpgradeButton")->getTemplateName()), "Game_UpgradeButton");
        EXPECT_EQ(stage.button("hotel.SellButton")->isEnabled(), c.sell);
        EXPECT_EQ(name8(stage.button("hotel.SellButton")->getTemplateName()), c.sellTemplate);
        EXPECT_EQ(stage.button("hotel.RepairButton")->isEnabled(), c.repair);
        EXPECT_EQ(stage.button("hotel.DestroyButton")->isEnabled(), c.destroy);
        EXPECT_FALSE(stage.button("hotel.CustomAction1Button")->isVisible());
        // The hotel group has its look played on it directly, so "Broken" or "Repaired" is looked
        // for in played. The joy group's tests read lastState(), since its looks are set as
        // states.
        const std::vector<std::string>& played = stage.pages.hotel->played;
        EXPECT_EQ(played.empty() ? "" : played.back(), stage.place(0)->getServiceState() == ESV_BROKEN ? "Broken" : "Repaired");
    }

    // Both conditions at once: the place is on sale in a level where IsSellOn is false. The
    // template still follows the building, while the enabled flag follows the level.
    Stage stage({"Hotel1"}, "", "false");
    stage.place(0)->setOnSale(true, 0, 1.f, false);
    stage.screen->refreshBuildingPanel();
    EXPECT_FALSE(stage.button("hotel.SellButton")->isEnabled()) << "a level without selling takes no sale back either";
    EXPECT_EQ(name8(stage.button("hotel.SellButton")->getTemplateName()), "Game_UnSellButton");
}

TEST(GGamePlayPanels, HotelUniqueUpgradeButtonShowsWhatTheShopAndTheHotelAllow)
{
    struct Case {
        const char* what;
        const char* kind;
        const char* bought;
        bool applied;
        bool onSale;
        bool visible, enabled;
        const char* templateName;
        const char* state;
    };
    // Three sources decide in turn. A kind in no upgrade's list hides the button; a shop upgrade
    // not open at this level shows the question marker, as UniqUpgrade3 does at level index 2 when
    // it needs 5; an upgrade already applied shows its type as a state, Up1 for Pool.
    const Case cases[] = {
        {"no unique upgrade lists the kind", "Plain", "UniqUpgrade1", false, false, false, false, "", ""},
        {"unlocked", "Hotel1", "UniqUpgrade1", false, false, true, true, "Game_UniqUpgradeButton", ""},
        {"unlocked, on sale", "Hotel1", "UniqUpgrade1", false, true, true, false, "Game_UniqUpgradeButton", ""},
        {"not unlocked at this level", "Hotel1", "UniqUpgrade3", false, false, true, false, "Game_UpgradeButtonMarker",
         "Question"},
        {"already has one", "Hotel1", "UniqUpgrade1", true, false, true, false, "Game_UniqUpgradeMarker", "Up1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage({c.kind}, c.bought);
        if (c.applied)
            stage.place(0)->addUniqUpgrade(stage.catalogue->findUniqUpgrade(NameId("Pool")));
        if (c.onSale)
            stage.place(0)->setOnSale(true, 0, 1.f, false);
        stage.screen->refreshBuildingPanel();
        Probe* button = stage.button("hotel.UniqUpgradeButton");
        EXPECT_EQ(button->isVisible(), c.visible) << "also after the group's \"Repaired\"";
        // A hidden button's template and enabled flag are not judged, so those columns of the
        // first row carry no meaning.
        if (!c.visible)
            continue;
        EXPECT_EQ(button->isEnabled(), c.enabled);
        EXPECT_EQ(name8(button->getTemplateName()), c.templateName);
        // An empty state in a row means "not checked", not "no state was set".
        if (*c.state) {
            EXPECT_EQ(button->lastState(), c.state);
        }
    }
}

TEST(GGamePlayPanels, FeatureGroupStatesAndLocks)
{
    {
        SCOPED_TRACE("a truck station of one feature");
        Stage stage({"TruckStation"});
        stage.screen->refreshBuildingPanel();
        // The station's catalogue entry has one feature, yet the group shows both places: the
        // second is filled with a disabled question marker instead of being left out.
        EXPECT_EQ(stage.pages.joy->lastState(), "ShowF1F2");
        Probe* second = stage.button("joy.ActiveFeature2Button");
        EXPECT_EQ(name8(second->getTemplateName()), "Game_UpgradeButtonMarker");
        EXPECT_EQ(second->lastState(), "Question");
        EXPECT_FALSE(second->isEnabled());
        Probe* first = stage.button("joy.ActiveFeature1Button");
        EXPECT_EQ(name8(first->getTemplateName()), "Feature1Button");
        EXPECT_TRUE(first->isEnabled());
        EXPECT_FALSE(stage.button("joy.SellButton")->isVisible()) << "this group never sells";
    }
    struct Case {
        const char* what;
        const char* bought;
        const char* state;
        const char* upgrade2Template;
        bool upgrade2, upgrade3;
    };
    // Upgrade2Button is given up only when Casino3 alone is bought; its template then stays unset.
    // With both bought the state is again the one for Upgrade2, although Upgrade3Button is enabled
    // too, so the enabled flag does not tell whether a button is on view.
    const Case cases[] = {
        {"neither upgrade bought", "", "ShowUp2F1F2", "Game_UpgradeButtonMarker", false, false},
        {"the first upgrade bought", "Casino2", "ShowUp2F1F2", "Game_UpgradeButton", true, false},
        {"only the second upgrade bought", "Casino3", "ShowUp3F1F2", "", false, true},
        {"both bought", "Casino2;Casino3", "ShowUp2F1F2", "Game_UpgradeButton", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage({"Casino1"}, c.bought);
        stage.screen->refreshBuildingPanel();
        EXPECT_EQ(stage.pages.joy->lastState(), c.state);
        Probe* upgrade2 = stage.button("joy.Upgrade2Button");
        EXPECT_EQ(name8(upgrade2->getTemplateName()), c.upgrade2Template);
        EXPECT_EQ(upgrade2->isEnabled(), c.upgrade2);
        EXPECT_EQ(stage.button("joy.Upgrade3Button")->isEnabled(), c.upgrade3);
        if (std::string(c.bought).empty()) {
            EXPECT_EQ(upgrade2->lastState(), "Question");
        }
    }
    {
        SCOPED_TRACE("a running feature holds both back and shows its fill");
        Stage stage({"Casino1"});
        // An ASSERT, because a feature that did not start would leave the buttons in their resting
        // state and make the checks below pointless.
        ASSERT_TRUE(stage.place(0)->activateFeature(0));
        stage.screen->refreshBuildingPanel();
        EXPECT_FALSE(stage.button("joy.ActiveFeature1Button")->isEnabled());
        EXPECT_FALSE(stage.button("joy.ActiveFeature2Button")->isEnabled()) << "one feature at a time";
        ControlNode* root = stage.button("joy.ActiveFeature1Button")->getTemplateRoot();
        ASSERT_NE(root, nullptr);
        // Child 1 is "Full", the part that setFeatureFillIndicator shows for a fraction from 0 up
        // and hides for a negative one.
        EXPECT_TRUE(root->getChildren()[1]->isVisible()) << "the running feature shows its fill";
        EXPECT_FALSE(stage.button("joy.ActiveFeature2Button")->getTemplateRoot()->getChildren()[1]->isVisible());
    }
}

TEST(GGamePlayPanels, DirtyDecorationShowsCleaningOnlyWhenTheLevelCanPay)
{
    struct Case {
        const char* what;
        const char* progress;
        bool clean;
        const char* state;
    };
    // Cleaning is judged by the repair costs, 20 materials and 2 workers, so 19 and 1 are each one
    // short. When it cannot be paid the group falls back to the state without the clean button.
    const Case cases[] = {
        {"cleaning affordable", "", true, "HideAll"},
        {"too few materials", "<Mat V=\"19\"/>", false, "ShowUp2"},
        {"too few workers", "<Wrk V=\"1\"/>", false, "ShowUp2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage({"Fountain"});
        stage.setProgress(c.progress);
        // Progress is loaded first and the place is selected afterwards, so that the refresh has
        // its building whatever the load did to the focus.
        stage.place(0)->setFocused(true);
        stage.place(0)->setServiceState(ESV_DIRTY);
        stage.screen->refreshBuildingPanel();
        EXPECT_EQ(stage.button("joy.CleanButton")->isVisible(), c.clean);
        EXPECT_EQ(stage.pages.joy->lastState(), c.state);
    }
}

TEST(GGamePlayPanels, FeatureFillIndicatorCutsThePictureAtTheFillLine)
{
    Stage stage({"Hotel1"});
    // Any control with a two-part template will do here. The indicator works on the button it is
    // given, and not on the selected building.
    Probe* button = stage.button("service.CustomServeButton");
    button->setTemplateName(NameId("Feature1Button"));
    ControlNode* root = button->getTemplateRoot();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildren().size(), 2u);
    SpriteNode* upper = nodeCast<SpriteNode>(root->getChildren()[0]);
    SpriteNode* lower = nodeCast<SpriteNode>(root->getChildren()[1]);
    struct Case {
        f32 fraction;
        f32 upperHeight; // the lower part takes the rest of 101
    };
    // The heights fit 96 - 91 x fraction, rounded: one half gives 96 - 45.5 = 50.5, so 51, and the
    // lower part gets 101 - 51 = 50. A full picture still leaves 5 to the upper part and an empty
    // one 5 to the lower. A fraction of 2 is treated as 1.
    const Case cases[] = {{0.5f, 51.f}, {1.f, 5.f}, {0.f, 96.f}, {2.f, 5.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        stage.screen->setFeatureFillIndicator(button, c.fraction);
        EXPECT_EQ(upper->getBounds(), core::vector3df(119.f, c.upperHeight, 0.f));
        EXPECT_TRUE(lower->isVisible());
        EXPECT_EQ(lower->getBounds(), core::vector3df(119.f, 101.f - c.upperHeight, 0.f));
        // The lower part is moved down to the cut and its image pivot is moved by the same amount.
        // Both must change together, or the two parts would not join into one picture.
        EXPECT_EQ(lower->getPosition(), core::vector3df(0.f, c.upperHeight, 0.01f));
        EXPECT_EQ(lower->getImagePivotPoint(), core::vector2df(0.f, c.upperHeight));
    }
    // A negative fraction means that there is no fill to show: the upper part takes the whole
    // height of 101 and the lower one disappears.
    stage.screen->setFeatureFillIndicator(button, -1.f);
    EXPECT_EQ(upper->getBounds(), core::vector3df(119.f, 101.f, 0.f));
    EXPECT_FALSE(lower->isVisible());

    // A template of fewer parts is left alone.
    stage.screen->setFeatureFillIndicator(stage.button("hotel.SellButton"), 0.5f);
}

// The timed update refreshes the page of a busy building fifty times a
// second: over many ticks it must leave every node as a refresh that plays
// everything again would, and play no state that would change nothing.
TEST(GGamePlayPanels, ATimedRefreshChangesOnlyWhatDiffersAndLeavesWhatAFullOneWould)
{
    // Every row is played on two equal stages given the same start and the same ticks. One is
    // refreshed as usual, the other under GPlayEveryLook, which plays every look again. After each
    // tick both must show the same lines, and the usual refresh must not have played a state
    // without effect.
    struct Case {
        const char* what;
        const char* kind;
        const char* bought;
        std::function<void(Stage&)> start;
        std::function<void(Stage&, int)> tick;
    };
    // One step of 20 a tick brings a feature of 1000 to its end after 50 ticks and through its
    // recharge of 1000 after another 50. The rest of the 160 ticks shows it at rest.
    const auto runFeatures = [](Stage& s, int) { s.place(0)->updateFeatures(20); };
    const Case cases[] = {
        {"a casino's feature runs and recharges, its upgrades locked, its money and hover change", "Casino1", "",
         [](Stage& s) { ASSERT_TRUE(s.place(0)->activateFeature(0)); },
         [](Stage& s, int t) {
             s.place(0)->updateFeatures(20);
             // 400 is below the feature's cost of 500. The money goes short while the feature
             // still runs and comes back at tick 60, after it has ended, so the buttons must
             // change for money and for running time independently.
             if (t == 30)
                 s.level->setMoney(400.f);
             if (t == 60)
                 s.level->setMoney(100000.f);
             if (t == 70 || t == 120)
                 s.button("joy.ActiveFeature2Button")->setHovered(t == 70);
         }},
        {"a casino with only its second upgrade bought", "Casino1", "Casino3",
         [](Stage& s) { ASSERT_TRUE(s.place(0)->activateFeature(1)); }, runFeatures},
        {"a truck station's one feature, the second locked", "TruckStation", "",
         [](Stage& s) { ASSERT_TRUE(s.place(0)->activateFeature(0)); }, runFeatures},
        {"a kiosk's feature", "Kiosk", "",
         [](Stage& s) {
             s.place(0)->setServiceState(ESV_IN_SERVICE);
             ASSERT_TRUE(s.place(0)->activateFeature(0));
         },
         runFeatures},
        {"a hotel breaks, is mended and goes on sale", "Hotel1", "UniqUpgrade1", [](Stage&) {},
         [](Stage& s, int t) {
             // The condition picks two ticks and the inner choice tells them apart: broken at 40,
             // in service at 80. The sale below works likewise, on at 100 and off at 130.
             if (t == 40 || t == 80)
                 s.place(0)->setServiceState(t == 40 ? ESV_BROKEN : ESV_IN_SERVICE);
             if (t == 100 || t == 130)
                 s.place(0)->setOnSale(t == 100, 0, 1.f, false);
         }},
        {"a hotel with a unique upgrade being upgraded, then at rest", "Hotel1", "UniqUpgrade1",
         [](Stage& s) {
             s.place(0)->addUniqUpgrade(s.catalogue->findUniqUpgrade(NameId("Pool")));
             s.place(0)->setState(1, nullptr);
         },
         [](Stage& s, int t) {
             if (t == 50)
                 s.place(0)->setState(0, nullptr);
         }},
        {"a hotel whose unique upgrades are still locked", "Hotel1", "UniqUpgrade3", [](Stage&) {},
         [](Stage&, int) {}},
        {"a ruin to restore, its money short for a while", "Ruin", "",
         [](Stage& s) { s.place(0)->setServiceState(ESV_IDLE_SPECIAL); },
         [](Stage& s, int t) {
             // 999 is one short of the cost of restoring, so the button has to turn off at tick 50
             // and on again at 100 although the ruin itself does not change.
             if (t == 50 || t == 100)
                 s.level->setMoney(t == 50 ? 999.f : 100000.f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both stages have looks. Without state animators nothing would be noted as played, and
        // the check for needless plays would pass emptily.
        Stage timed({c.kind}, c.bought, "true", true);
        Stage full({c.kind}, c.bought, "true", true);
        c.start(timed);
        c.start(full);
        for (int t = 0; t < 160; ++t) {
            SCOPED_TRACE("tick " + std::to_string(t));
            c.tick(timed, t);
            c.tick(full, t);
            // Taken after the tick and before the refresh, so that changes the tick made itself,
            // such as a hover, are not credited to the refresh.
            std::multimap<const BaseNode*, std::string> before;
            for (const auto& look : looksOf(timed))
                before.insert(look);
            // The list is shared by all nodes of both stages and already holds plays from their
            // setup, from the ticks and from the previous full refresh.
            animatedPlays.clear();
            timed.screen->refreshBuildingPanel();
            // Copied before the other stage is refreshed, whose plays are added to the same list.
            const std::vector<const BaseNode*> plays = animatedPlays;
            {
                // In force for this block only. If it lived on into the next tick's ordinary
                // refresh, that one would replay everything too and the two stages could no longer
                // differ.
                GPlayEveryLook every;
                full.screen->refreshBuildingPanel();
            }
            const auto after = looksOf(timed);
            const std::vector<std::string> shown = linesOf(after);
            const std::vector<std::string> expected = linesOf(looksOf(full));
            // Without equal sizes the loop below could read past the end of the expected lines.
            ASSERT_EQ(shown.size(), expected.size());
            for (size_t i = 0; i < shown.size(); ++i)
                ASSERT_EQ(shown[i], expected[i]) << "the node shows what a full refresh shows";
            // The children of a node given a state: they changed, or the
            // state was not played.
            std::multimap<const BaseNode*, std::string> now(after.begin(), after.end());
            for (const BaseNode* parent : plays) {
                // Entries with the same key keep their order of insertion in a multimap, so both
                // lists follow the order of the walk and can be compared one to one.
                std::vector<std::string> was, is;
                for (auto it = before.equal_range(parent).first; it != before.equal_range(parent).second; ++it)
                    was.push_back(it->second);
                for (auto it = now.equal_range(parent).first; it != now.equal_range(parent).second; ++it)
                    is.push_back(it->second);
                // A parent without lines on one side is skipped. It is either outside the page or
                // belongs to a template that the refresh exchanged, and then there is no earlier
                // look to compare with.
                if (!was.empty() && !is.empty()) {
                    EXPECT_NE(was, is) << "a state played that changed nothing below " << is.front();
                }
            }
        }
    }
}

// ---- Buy, offer and purchase pages ------------------------------------------------------------

TEST(GGamePlayPanels, BuyPageOffersTheLowBallOnlyForABuildingOnSale)
{
    struct Case {
        const char* what;
        bool onSale;
        f32 lowBall;
        const char* state;
    };
    // A chance of 0.001 still counts as no low balls, and 0.002 is enough to offer one. The first
    // row shows that a high chance alone does not help when the building is not on sale.
    const Case cases[] = {
        {"not on sale", false, 50.f, "ShowBuyButton"},
        {"on sale without low balls", true, 0.001f, "ShowBuyButton"},
        {"on sale", true, 0.002f, "ShowLowBallAndBuyButton"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage({"Hotel1"});
        // The Stage makes every place owned, so ownership is taken back before the building is
        // offered for purchase.
        stage.place(0)->setOwned(false);
        stage.place(0)->setOnSale(c.onSale, 0, 1.f, false);
        stage.configuration->getModifiers().lowBallChance = c.lowBall;
        stage.screen->refreshBuyPanel();
        EXPECT_EQ(stage.pages.tab8->lastState(), c.state);
    }

    Stage stage({"Hotel1"});
    GBuildingNode* b = stage.place(0);
    b->setOwned(false);
    b->setOnSale(true, 0, 1.f, false);
    // The price is read from the building and not written as a number, so the test holds the
    // limits "exactly the price" and "half the price" whatever the price comes to.
    const f32 price = b->getPrice();
    ASSERT_GT(price, 0.f);
    stage.level->setMoney(price);
    stage.screen->refreshBuyPanel();
    EXPECT_TRUE(stage.button("buy.BuyButton")->isEnabled()) << "money exactly the price";
    EXPECT_TRUE(stage.button("buy.LowBallButton")->isEnabled());
    EXPECT_EQ(text8(stage.text({MENU, "Tab8", "PriceText"})->getText()), text8(formatMoney(roundHalfUp(price))));
    stage.level->setMoney(price / 2.f);
    stage.screen->refreshBuyPanel();
    EXPECT_FALSE(stage.button("buy.BuyButton")->isEnabled());
    EXPECT_TRUE(stage.button("buy.LowBallButton")->isEnabled()) << "half the price buys with a low ball";
}

TEST(GGamePlayPanels, PurchaseListsHoldTheLastOfferBackUntilItIsBought)
{
    struct Case {
        const char* bought;
        std::vector<std::string> materials;
        std::vector<std::string> workers;
    };
    const std::vector<std::string> m1to5 = {"Game_MaterialsButton1", "Game_MaterialsButton2", "Game_MaterialsButton3",
                                            "Game_MaterialsButton4", "Game_MaterialsButton5"};
    // There are six offers of materials but only five button templates, so the last offer uses the
    // fifth template again. For workers the fifth offer has a template of its own.
    std::vector<std::string> m6 = m1to5;
    m6.push_back("Game_MaterialsButton5");
    const std::vector<std::string> w1to4 = {"Game_WorkersButton1", "Game_WorkersButton2", "Game_WorkersButton3",
                                            "Game_WorkersButton4"};
    std::vector<std::string> w5 = w1to4;
    w5.push_back("Game_WorkersButton5");
    const Case cases[] = {
        {"", m1to5, w1to4},
        {"AdditionalMaterialsButton", m6, w1to4},
        {"AdditionalWorkersButton", m1to5, w5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bought);
        Stage stage({"Hotel1"}, c.bought);
        // The level text of the Stage names no offers, so these are the ones the configuration has
        // by itself. The expected lists below are written for just these counts.
        ASSERT_EQ(stage.configuration->getMaterialsOffers().size(), 6u);
        ASSERT_EQ(stage.configuration->getWorkersOffers().size(), 5u);
        stage.screen->fillMaterialsOffers();
        stage.screen->fillWorkersOffers();
        // Each pair holds the tab and a pointer to the expected list of the current case, which
        // lets one loop check both pages.
        for (const auto& list : {std::make_pair("Tab5", &c.materials), std::make_pair("Tab6", &c.workers)}) {
            ListNode* items = nodeCast<ListNode>(
                stage.find({MENU, list.first, "ButtonsNode",
                            std::string(list.first) == "Tab5" ? "BuyMaterialsList" : "TrainWorkersList"}));
            ASSERT_NE(items, nullptr);
            std::vector<std::string> templates;
            for (s32 i = 0; i < items->getItemsCount(); ++i) {
                templates.push_back(name8(items->getItemTemplate(i)));
                // The refresh of a page prices an item from the offer kept as its user data, so an
                // item without one could not be priced.
                EXPECT_NE(items->getItemUserData(i), nullptr);
            }
            EXPECT_EQ(templates, *list.second) << list.first;
        }
    }
}

TEST(GGamePlayPanels, PurchaseOffersArePricedAndEnabledByMoneyAndDelivery)
{
    Stage stage({"Hotel1"});
    stage.screen->fillMaterialsOffers();
    stage.screen->fillWorkersOffers();
    ListNode* materials = nodeCast<ListNode>(stage.find({MENU, "Tab5", "ButtonsNode", "BuyMaterialsList"}));
    ListNode* workers = nodeCast<ListNode>(stage.find({MENU, "Tab6", "ButtonsNode", "TrainWorkersList"}));
    ASSERT_TRUE(materials && workers);
    // The first figure is the amount shown and the second the price. The same offer goes into both
    // lists to show that the material price factor touches materials only: $15,000 there and
    // $10,000 for the workers.
    RefPtr<GDeliveryOffer> big(new GDeliveryOffer(12000.f, 10000.f, 1000.f));
    materials->setItemUserData(0, big.get());
    workers->setItemUserData(0, big.get());
    stage.configuration->getModifiers().materialPriceFactor = 1.5f;
    stage.level->setMoney(15000.f);

    stage.screen->refreshMaterialsTab();
    stage.screen->refreshWorkersTab();
    EXPECT_TRUE(materials->isItemEnabled(0)) << "money exactly the price (10000 x 1.5)";
    EXPECT_EQ(text8(materials->getItemText(0, 0)), "12,000");
    EXPECT_EQ(text8(materials->getItemText(0, 1)), "$15,000");
    EXPECT_EQ(text8(workers->getItemText(0, 0)), "12000") << "workers are counted without a delimiter";
    EXPECT_EQ(text8(workers->getItemText(0, 1)), "$10,000");
    // Offer 1 comes to 33,750 against 15,000 in hand, so it is off while offer 0, at exactly
    // 15,000, is on.
    EXPECT_FALSE(materials->isItemEnabled(1)) << "22,500 x 1.5 is too dear";
    EXPECT_FALSE(stage.find({MENU, "Tab5", "ProgressNode"})->isVisible());

    // Deliveries of both sorts are under way. The amount of 1234.5 is chosen to show the rounding
    // up to 1,235, and the single worker to ask for the singular text.
    stage.setProgress("<MatT V=\"3000\"/><MatAmount V=\"1234.5\"/><WrkT V=\"3000\"/><WrkAmount V=\"1\"/>");
    // More money than any offer costs, so that the delivery under way is the only thing left that
    // can disable the items.
    stage.level->setMoney(1e9f);
    stage.screen->refreshMaterialsTab();
    stage.screen->refreshWorkersTab();
    for (s32 i = 0; i < materials->getItemsCount(); ++i)
        EXPECT_FALSE(materials->isItemEnabled(i)) << "one delivery at a time, offer " << i;
    for (s32 i = 0; i < workers->getItemsCount(); ++i)
        EXPECT_FALSE(workers->isItemEnabled(i)) << "one group of workers at a time, offer " << i;
    EXPECT_TRUE(stage.find({MENU, "Tab5", "ProgressNode"})->isVisible());
    EXPECT_EQ(text8(stage.text({MENU, "Tab5", "ProgressNode", "Text"})->getText()), "1,235 materials");
    EXPECT_EQ(text8(stage.text({MENU, "Tab6", "ProgressNode", "Text"})->getText()), "1 worker");
    stage.setProgress("<WrkT V=\"3000\"/><WrkAmount V=\"2\"/>");
    stage.screen->refreshWorkersTab();
    EXPECT_EQ(text8(stage.text({MENU, "Tab6", "ProgressNode", "Text"})->getText()), "2 workers");
}

// ---- Unique-upgrade page ------------------------------------------------------------------------

TEST(GGamePlayPanels, UniqueUpgradePageJudgesEachSlotByItself)
{
    struct Slot {
        const char* templateName;
        bool enabled;
    };
    struct Case {
        const char* what;
        std::function<void(Stage&)> set;
        Slot slots[3];
    };
    // The template and the enabled flag answer different questions. Slot 2 keeps its own template
    // because its shop upgrade is open, but is disabled since no Up2 exists for the hotel. Slot 3
    // has an upgrade, RoofBar, but its shop upgrade is not open, so it shows the marker. Slot 1 is
    // the only one the cases can turn on or off.
    const Case cases[] = {
        // Up1 and Up3 exist for the kind, Up2 does not; the third shop
        // upgrade opens at a later level.
        {"as it is", [](Stage&) {},
         {{"Game_UniqUp1Button", true}, {"Game_UniqUp2Button", false}, {"Game_UpgradeButtonMarker", false}}},
        {"with the first already",
         [](Stage& s) { s.place(0)->addUniqUpgrade(s.catalogue->findUniqUpgrade(NameId("Pool"))); },
         {{"Game_UniqUp1Button", false}, {"Game_UniqUp2Button", false}, {"Game_UpgradeButtonMarker", false}}},
        {"on sale", [](Stage& s) { s.place(0)->setOnSale(true, 0, 1.f, false); },
         {{"Game_UniqUp1Button", false}, {"Game_UniqUp2Button", false}, {"Game_UpgradeButtonMarker", false}}},
        {"with a service need", [](Stage& s) { s.place(0)->setServiceState(ESV_BROKEN); },
         {{"Game_UniqUp1Button", false}, {"Game_UniqUp2Button", false}, {"Game_UpgradeButtonMarker", false}}},
        {"too poor", [](Stage& s) { s.level->setMoney(1999.f); },
         {{"Game_UniqUp1Button", false}, {"Game_UniqUp2Button", false}, {"Game_UpgradeButtonMarker", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage({"Hotel1"}, "UniqUpgrade1;UniqUpgrade2;UniqUpgrade3");
        c.set(stage);
        stage.screen->refreshUniqUpgradesPanel();
        // Slots count from 0 here, while the names of the nodes start at 1.
        for (u32 k = 0; k < 3; ++k) {
            Probe* button = stage.button("uniq.UniqUp" + std::to_string(k + 1) + "Button");
            EXPECT_TRUE(button->isVisible());
            EXPECT_EQ(name8(button->getTemplateName()), c.slots[k].templateName) << "slot " << k + 1;
            EXPECT_EQ(button->isEnabled(), c.slots[k].enabled) << "slot " << k + 1;
        }
        EXPECT_EQ(stage.button("uniq.UniqUp3Button")->lastState(), "Question") << "a locked slot asks";
    }

    // With only the first shop upgrade bought, slot 2 shows the question marker instead of the
    // template it had in the cases above.
    Stage stage({"Hotel1"}, "UniqUpgrade1");
    const GUniqUpgradeDescription* pool = stage.catalogue->findUniqUpgrade(NameId("Pool"));
    EXPECT_TRUE(stage.screen->canApplyUniqUpgrade(stage.place(0), pool));
    // No upgrade and no building both give false, so the page can ask about a slot for which the
    // lookup found nothing.
    EXPECT_FALSE(stage.screen->canApplyUniqUpgrade(stage.place(0), nullptr));
    EXPECT_FALSE(stage.screen->canApplyUniqUpgrade(nullptr, pool));
    stage.screen->refreshUniqUpgradesPanel();
    EXPECT_EQ(stage.button("uniq.UniqUp2Button")->lastState(), "Question") << "bought in the shop, not opened here";
}

// ---- The names the pages look up, against the real content -----------------------------------

namespace {

// The path is given relative to the assets' source folder and resolved from the folder of the test
// fixtures.
std::string contentFile(const std::string& relative)
{
    return enginetest::fixturePath("../../assets/src/" + relative);
}

// A scene file's element tree: each node's class, name, properties and
// state names.
struct SceneElement {
    std::string type;
    std::string name;
    std::map<std::string, std::string> properties;
    std::set<std::string> states;
    std::vector<SceneElement> children;

    // Looks at direct children only and returns the first of that name. The pointer leads into the
    // children vector, so it is good only while the root it came from lives and is not changed.
    const SceneElement* child(const std::string& childName) const
    {
        for (const SceneElement& c : children)
            if (c.name == childName)
                return &c;
        return nullptr;
    }
    const SceneElement* at(std::initializer_list<const char*> path) const
    {
        const SceneElement* e = this;
        // Once a step is missing the null is carried through the remaining steps, so a path of any
        // length can be tried without checks between.
        for (const char* step : path)
            e = e ? e->child(step) : nullptr;
        return e;
    }
    // Depth first, this one included.
    void visit(const std::function<void(const SceneElement&)>& f) const
    {
        f(*this);
        for (const SceneElement& c : children)
            c.visit(f);
    }
};

// The reader stands on a <SceneNode>.
void readElement(XmlReader* reader, SceneElement& out)
{
    out.type = text8(reader->getAttributeValue(core::stringw(L"Type")));
    // An empty element has no end tag to wait for; reading on would swallow the siblings that
    // follow. For the same reason depth is raised below only for elements that are not empty.
    if (reader->isEmptyElement())
        return;
    s32 depth = 0;
    bool inProperties = false;
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        const std::string name = text8(reader->getNodeName());
        if (type == XmlNodeType::ElementEnd) {
            if (name == "SceneNode" && depth == 0)
                return;
            if (name == "Properties")
                inProperties = false;
            --depth;
            continue;
        }
        if (type != XmlNodeType::Element)
            continue;
        if (name == "SceneNode") {
            out.children.emplace_back();
            // The reference to the new child stays valid during the call, because the call adds to
            // that child's own vector and not to this one.
            readElement(reader, out.children.back());
            continue;
        }
        // Only a Properties block directly under the node counts. Opening it raises depth to 1, so
        // its entries are taken at depth 1; a Properties block inside a state would start deeper
        // and is not mixed in.
        if (name == "Properties" && depth == 0)
            inProperties = true;
        else if (inProperties && depth == 1)
            out.properties[text8(reader->getAttributeValue(core::stringw(L"Name")))] =
                text8(reader->getAttributeValue(core::stringw(L"Value")));
        else if (name == "State")
            out.states.insert(text8(reader->getAttributeValue(core::stringw(L"Name"))));
        // Text and comments never get here, so this count and the one taken at the end tags stay
        // in balance.
        if (!reader->isEmptyElement())
            ++depth;
    }
}

SceneElement readScene(const std::string& path)
{
    RefPtr<XmlReader> reader = enginetest::openXmlFile(path);
    // Only the first SceneNode of the file is read, as the root. A file without one gives an
    // element with no children, and the lookups of the tests then fail.
    SceneElement root;
    while (reader->read())
        if (reader->getNodeType() == XmlNodeType::Element && reader->getNodeName() == L"SceneNode") {
            readElement(reader.get(), root);
            break;
        }
    // The names are filled in after the reading, when the properties are complete. The use of []
    // gives an element without a Name an empty one. A std::function is needed because the lambda
    // calls itself.
    std::function<void(SceneElement&)> name = [&](SceneElement& e) {
        e.name = e.properties["Name"];
        for (SceneElement& c : e.children)
            name(c);
    };
    name(root);
    return root;
}

// The scene file is read as text and no nodes are created, so a class name has to stand for "is a
// control". A further control class used by the pages must be added to this set, or the test will
// reject its nodes.
bool isControl(const std::string& type)
{
    static const std::set<std::string> controls = {"ControlNode", "SceneNode", "TabSceneNode", "ButtonNode",
                                                   "CheckBoxNode", "ListNode", "ProgressBarNode", "SliderNode"};
    return controls.count(type) > 0;
}

} // namespace

TEST(GGamePlayPanelsContent, ThePagesHoldEveryNodeTheirCodeLooksUp)
{
    const SceneElement scene = readScene(contentFile("scenes/GamePlayScene.vscn"));
    const SceneElement* tabs = scene.at({"Scene", "GameMenu", "ActionsTabScene"});
    ASSERT_NE(tabs, nullptr);
    // "control" accepts any class of the set above and serves nodes that are only shown, hidden or
    // enabled. Where a particular class is named, the type in the file must match it exactly.
    struct Lookup {
        std::vector<const char*> path;
        const char* kind; // "control", a class name, or "" for any node
    };
    const Lookup lookups[] = {
        {{"Tab7", "ProgressNode"}, "control"},
        {{"Tab7", "ProgressNode", "AbortButton"}, "control"},
        {{"Tab7", "ProgressNode", "ProgressBar"}, "ProgressBarNode"},
        {{"Tab7", "ProgressNode", "Text"}, "TextNode"},
        {{"Tab7", "ProgressNode", "HintText"}, "TextNode"},
        {{"Tab7", "HintText"}, "TextNode"},
        {{"Tab7", "HotelButtonsNode"}, "control"},
        {{"Tab7", "HotelButtonsNode", "UniqUpgradeButton"}, "control"},
        {{"Tab7", "HotelButtonsNode", "UpgradeButton"}, "control"},
        {{"Tab7", "HotelButtonsNode", "DestroyButton"}, "control"},
        {{"Tab7", "HotelButtonsNode", "SellButton"}, "control"},
        {{"Tab7", "HotelButtonsNode", "RepairButton"}, "control"},
        {{"Tab7", "HotelButtonsNode", "CustomAction1Button"}, "control"},
        {{"Tab7", "JoyButtonsNode"}, "control"},
        {{"Tab7", "JoyButtonsNode", "Upgrade2Button"}, "ButtonNode"},
        {{"Tab7", "JoyButtonsNode", "Upgrade3Button"}, "ButtonNode"},
        {{"Tab7", "JoyButtonsNode", "DestroyButton"}, "ButtonNode"},
        {{"Tab7", "JoyButtonsNode", "SellButton"}, "ButtonNode"},
        {{"Tab7", "JoyButtonsNode", "ActiveFeature1Button"}, "ButtonNode"},
        {{"Tab7", "JoyButtonsNode", "ActiveFeature2Button"}, "ButtonNode"},
        {{"Tab7", "JoyButtonsNode", "CleanButton"}, "ButtonNode"},
        {{"Tab7", "CustomServiceButtonsNode"}, "control"},
        {{"Tab7", "CustomServiceButtonsNode", "CustomServeButton"}, "control"},
        {{"Tab7", "BuildingInfoNode"}, ""},
        {{"Tab8", "BuyButton"}, "control"},
        {{"Tab8", "LowBallButton"}, "control"},
        {{"Tab8", "PriceText"}, "TextNode"},
        {{"Tab8", "BuildingInfoNode"}, ""},
        {{"Tab8", "HintText"}, "TextNode"},
        {{"Tab10", "OfferPriceText"}, "TextNode"},
        {{"Tab10", "BuildingInfoNode"}, ""},
        {{"Tab10", "HintText"}, "TextNode"},
        {{"Tab5", "ProgressNode", "Text"}, "TextNode"},
        {{"Tab5", "ButtonsNode", "BuyMaterialsList"}, "ListNode"},
        {{"Tab5", "HintText"}, "TextNode"},
        {{"Tab6", "ProgressNode", "Text"}, "TextNode"},
        {{"Tab6", "ButtonsNode", "TrainWorkersList"}, "ListNode"},
        {{"Tab6", "HintText"}, "TextNode"},
        {{"Tab12", "UniqUp1Button"}, "control"},
        {{"Tab12", "UniqUp2Button"}, "control"},
        {{"Tab12", "UniqUp3Button"}, "control"},
        {{"Tab12", "HintText"}, "TextNode"},
    };
    for (const Lookup& l : lookups) {
        const SceneElement* e = tabs;
        std::string where = "ActionsTabScene";
        // The path goes on growing after a missing step, so the message names the whole lookup and
        // not just the part that was found.
        for (const char* step : l.path) {
            e = e ? e->child(step) : nullptr;
            where += std::string("/") + step;
        }
        ASSERT_NE(e, nullptr) << where;
        const std::string kind = l.kind;
        if (kind == "control") {
            EXPECT_TRUE(isControl(e->type)) << where << " is a " << e->type;
        } else if (!kind.empty()) {
            EXPECT_EQ(e->type, kind) << where;
        }
    }

    // The states the code gives, each played by some child of the node.
    const auto statesBelow = [](const SceneElement* e) {
        // Gathers the states of the node and of its direct children, but no deeper, since a state
        // set on a node is played by its children. A name found only on a grandchild would not
        // prove that the state has an effect.
        std::set<std::string> all(e->states);
        for (const SceneElement& c : e->children)
            all.insert(c.states.begin(), c.states.end());
        return all;
    };
    const std::set<std::string> joy = statesBelow(tabs->at({"Tab7", "JoyButtonsNode"}));
    for (const char* state : {"ShowF1F2", "ShowUp2F1F2", "ShowF1", "ShowF2", "ShowUp2F1", "ShowUp2F2", "ShowUp2",
                              "ShowUp3F1F2", "ShowUp3F1", "ShowUp3F2", "ShowUp3", "HideAll"})
        EXPECT_TRUE(joy.count(state)) << state;
    const std::set<std::string> hotel = statesBelow(tabs->at({"Tab7", "HotelButtonsNode"}));
    EXPECT_TRUE(hotel.count("Broken") && hotel.count("Repaired"));
    const std::set<std::string> buy = statesBelow(tabs->child("Tab8"));
    EXPECT_TRUE(buy.count("ShowLowBallAndBuyButton") && buy.count("ShowBuyButton"));
}

TEST(GGamePlayPanelsContent, EveryTemplatePictureTextAndUpgradeTheyNameExists)
{
    const SceneElement collection = readScene(contentFile("scenes/TemplateCollection.vscn"));
    const auto findTemplate = [&](const std::string& name) { return collection.child(name); };

    // These names are written in code and not in the scene file, so no TemplateName property would
    // bring them up; the loops below add those that carry a number.
    std::vector<std::string> wanted = {"Game_SellButton", "Game_UnSellButton", "Game_UpgradeButton",
                                       "Game_UniqUpgradeButton", "Game_SteakHouseOrderButton"};
    for (s32 k = 1; k <= 3; ++k)
        wanted.push_back("Game_UniqUp" + std::to_string(k) + "Button");
    for (s32 k = 1; k <= 5; ++k) {
        wanted.push_back("Game_MaterialsButton" + std::to_string(k));
        wanted.push_back("Game_WorkersButton" + std::to_string(k));
    }
    RefPtr<GBuildingsConfiguration> buildings(new GBuildingsConfiguration);
    ASSERT_TRUE(buildings->load(enginetest::openXmlFile(contentFile(GBuildingsConfiguration::FILE_NAME)).get()));
    std::set<std::string> featureButtons;
    for (auto it = buildings->getBuildings().getIterator(); !it.atEnd(); ++it) {
        const GBuildingDescription* d = it.getValue().get();
        // The template of a special building is named after the building itself, as
        // Game_RuinButton is for Ruin. Every special building added to the catalogue therefore
        // needs a template of that form.
        if (isSpecialBuildingType(d->getType()))
            wanted.push_back("Game_" + name8(d->getName()) + "Button");
        for (u32 i = 0; i < d->getActiveFeatures().size(); ++i)
            featureButtons.insert(name8(d->getActiveFeatures()[i].buttonName));
    }
    // The loop over the feature buttons further down would pass without checking anything if the
    // set were empty.
    EXPECT_FALSE(featureButtons.empty());
    for (const std::string& name : wanted)
        EXPECT_NE(findTemplate(name), nullptr) << name;
    for (const std::string& name : featureButtons) {
        const SceneElement* t = findTemplate(name);
        ASSERT_NE(t, nullptr) << name;
        // The fill indicator takes the two parts by position and not by name, so the first two
        // children have to be sprites. Further children may follow.
        ASSERT_GE(t->children.size(), 2u) << name << " has the two parts of the fill picture";
        EXPECT_EQ(t->children[0].type, "SpriteNode") << name;
        EXPECT_EQ(t->children[1].type, "SpriteNode") << name;
    }
    // Searches the whole template, since a marker's state may sit on any of its nodes. An unknown
    // template gives an empty set, and the checks on it fail.
    const auto statesOf = [&](const char* name) {
        std::set<std::string> all;
        if (const SceneElement* t = findTemplate(name))
            t->visit([&](const SceneElement& e) { all.insert(e.states.begin(), e.states.end()); });
        return all;
    };
    const std::set<std::string> marker = statesOf("Game_UpgradeButtonMarker");
    EXPECT_TRUE(marker.count("Question") && marker.count("Checked"));
    const std::set<std::string> uniqMarker = statesOf("Game_UniqUpgradeMarker");
    EXPECT_TRUE(uniqMarker.count("Up1") && uniqMarker.count("Up2") && uniqMarker.count("Up3"));
    // The unique-upgrade types the hotel button shows as states.
    for (auto it = buildings->getUniqUpgrades().getIterator(); !it.atEnd(); ++it)
        EXPECT_TRUE(uniqMarker.count(name8(it.getValue()->getType()))) << name8(it.getValue()->getName());

    // Every template the pages and the panel templates name, and every
    // picture of the panel templates in the panels' atlas.
    const SceneElement scene = readScene(contentFile("scenes/GamePlayScene.vscn"));
    // Collected from the pages' own TemplateName properties, which adds the templates that only
    // the scene file names. The set is used again below to gather the text tags of these
    // templates.
    std::set<std::string> named;
    for (const char* tab : {"Tab5", "Tab6", "Tab7", "Tab8", "Tab10", "Tab12"})
        scene.at({"Scene", "GameMenu", "ActionsTabScene", tab})->visit([&](const SceneElement& e) {
            auto t = e.properties.find("TemplateName");
            if (t != e.properties.end())
                named.insert(t->second);
        });
    for (const std::string& name : named)
        EXPECT_NE(findTemplate(name), nullptr) << name;
    // Each line of the atlas is kept up to its first space, which is the name of the picture;
    // empty lines and lines that begin with # are passed over. If the file could not be opened the
    // set stays empty and every picture below is reported.
    std::set<std::string> atlas;
    {
        std::ifstream file(contentFile("atlases/GamePlayPanels.atlas"));
        std::string line;
        while (std::getline(file, line))
            if (!line.empty() && line[0] != '#')
                atlas.insert(line.substr(0, line.find(' ')));
    }
    for (const SceneElement& t : collection.children)
        if (t.name.rfind("Game_", 0) == 0 || featureButtons.count(t.name))
            t.visit([&](const SceneElement& e) {
                auto p = e.properties.find("AtlasTexture");
                // Pictures from other folders are not expected in this atlas. The atlas names
                // begin with "scenes/", which the scene files leave out, so the prefix is added
                // before the lookup.
                if (p != e.properties.end() && p->second.rfind("images/GamePlay/Panels/", 0) == 0) {
                    EXPECT_TRUE(atlas.count("scenes/" + p->second)) << t.name << ": " << p->second;
                }
            });

    // Texts: the tags the code asks for and the ones the pages and
    // templates show.
    RefPtr<Dictionary> dictionary(new Dictionary);
    ASSERT_TRUE(dictionary->load(enginetest::openXmlFile(contentFile("strings/Dictionary.xml")).get()));
    std::set<std::string> tags = {"MoneyDollar", "InProgress_Upgrade", "InProgress_UpgradeHint",
                                  "InProgress_Building", "InProgress_BuildingHint", "InProgress_Destroy",
                                  "InProgress_DestroyHint", "InProgress_Restore", "InProgress_RestoreHint",
                                  "InProgress_Repare", "InProgress_RepareHint", "InProgress_Feature",
                                  "InProgress_FeatureHint", "InProgress_MaterialsHint", "InProgress_WorkersHint"};
    for (const char* counted : {"InProgress_PBMaterials", "InProgress_PBWorker", "InProgress_PBWorkers"}) {
        tags.insert(counted);
        // A text without "#p" would exist and still lose the number, so the counted texts are
        // checked for the mark as well as for being there.
        EXPECT_NE(text8(dictionary->getText(counted)).find("#p"), std::string::npos) << counted;
    }
    const auto collectTags = [&](const SceneElement& e) {
        for (const auto& p : e.properties) {
            const std::string& v = p.second;
            // Takes the tags in pairs of percent signs. In "%A% %B%" the signs stand at 0, 2, 4
            // and 6: the first round takes A and moves to 2, the next starts at 4 and takes B.
            // Without the move to the closing sign, it would be taken for an opening one and the
            // blank between the tags would count as a tag. A lone sign ends the search.
            for (size_t a = v.find('%'); a != std::string::npos; a = v.find('%', a + 1)) {
                const size_t b = v.find('%', a + 1);
                if (b == std::string::npos)
                    break;
                tags.insert(v.substr(a + 1, b - a - 1));
                a = b;
            }
        }
    };
    for (const char* tab : {"Tab5", "Tab6", "Tab7", "Tab8", "Tab10", "Tab12"})
        scene.at({"Scene", "GameMenu", "ActionsTabScene", tab})->visit(collectTags);
    for (const std::string& name : named)
        if (const SceneElement* t = findTemplate(name))
            t->visit(collectTags);
    // An unknown tag comes back as the tag itself between percent signs, so any other text shows
    // that the dictionary has it.
    for (const std::string& tag : tags)
        EXPECT_NE(text8(dictionary->getText(tag.c_str())), "%" + tag + "%") << tag;

    // The shop upgrades the panels ask for.
    RefPtr<GUpgradesConfiguration> shop(new GUpgradesConfiguration);
    // The real shop file is used here and not the short text the Stage loads, which lists no
    // AdditionalWorkersButton.
    ASSERT_TRUE(shop->load(enginetest::openXmlFile(contentFile(GUpgradesConfiguration::FILE_NAME)).get()));
    for (const char* name : {"UniqUpgrade1", "UniqUpgrade2", "UniqUpgrade3", "AdditionalMaterialsButton",
                             "AdditionalWorkersButton"}) {
        const GUpgrade* upgrade = shop->find(NameId(name));
        ASSERT_NE(upgrade, nullptr) << name;
        EXPECT_GT(upgrade->Price, 0) << name << " is sold in the shop";
        // A text that translate() returns unchanged had no tag that could be replaced, so a
        // difference shows that the description is really in the dictionary.
        EXPECT_NE(text8(dictionary->translate(upgrade->Info)), text8(upgrade->Info)) << name << "'s description";
    }
}
