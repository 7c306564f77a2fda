// The buildings' content against what the building node and the level look
// up by name, so that no badge, state or effect is silently missing (the
// node skips a child it does not find): a template in the levels' template
// collection for every description of the catalogue, with its children of
// the kinds the node keeps them as and the states it plays on them; the
// icons, letters, effects and serve area it clones; the smiles it shows;
// the sound cues and dictionary texts it asks for; and the catalogue's own
// rules (the empty lot, the unique upgrades' types, the kinds the build
// lists offer).
//
// The names are listed here, beside the checks that use them. Classes of
// the game not registered yet are read as stand-ins that keep their class
// name.

#include "tests/assets/ContentOnDisk.h"

#include "game/app/GameClasses.h"
#include "game/simulation/GBuildingsConfiguration.h"

#include "engine/core/Dictionary.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/core/EngineServices.h"
#include "engine/core/NodeFactory.h"
#include "engine/scene/Animator.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/EngineClasses.h"
#include "engine/scene/KeyFrame.h"
#include "engine/scene/TemplateCollectionNode.h"

#include "support/LogCapture.h"

#include <set>

using namespace engine;
using namespace enginetest;

namespace {

// ---- What the building node and the level look up ------------------------------

// The children of every building template: the name, whether it must be a
// direct child of the template, and the engine class it must be a kind of
// (empty: any node; a game class is compared by its class name).
struct Part {
    const char* name;
    bool direct;
    const char* kind;
    std::vector<const char*> states;
};

const std::vector<Part>& buildingParts()
{
    static const std::vector<Part> parts = {
        {"Selector", true, "SpriteNode", {"Focus", "Normal"}},
        {"SmileIcon", true, "TextNode", {"Normal", "Highlight", "NegativeIncome", "IncomeUpgrade"}},
        {"WorkersText", true, "TextNode", {}},
        {"StarIcons", false, "", {"Level0", "Level1", "Level2", "Level3", "LevelUp0", "LevelUp1", "LevelUp2", "LevelUp3"}},
        {"IncomeBonusText", false, "TextNode", {}},
        {"FeatureText", false, "", {"Income", "Rating", "Guests", "IncomeUpgrade", "RatingUpgrade", "GuestsUpgrade", "Normal"}},
        {"ForSaleNode", false, "", {"Show", "Hide", "Lose", "Win"}},
        {"PriceText", false, "GCounterTextNode", {}},
        {"SaleDiscount", false, "", {"BuildingPriceBonus", "BuyPriceDiscount"}},
        {"PhoneIcon", false, "", {"Active"}},
        {"RatingText", false, "TextNode", {"Rating", "Normal", "RatingUpgrade"}},
        {"Feature1Icon", false, "", {"Ready", "Active", "Recharging"}},
        {"Feature2Icon", false, "", {"Ready", "Active", "Recharging"}},
        {"MoneyBurst", false, "", {}},
        {"FakeRect", false, "", {}},
    };
    return parts;
}

// The states every building template plays on the building itself (the
// "Setting" states of the levels' settings are added from the levels).
const std::vector<std::string> BuildingStates = {
    "Done",           "Owned",        "NotOwned",  "Press",     "Focus",    "KillFocus",      "Normal",         "NormalHover",
    "FocusHover",     "NormalKillHover", "FocusKillHover", "AfterBuild", "Restoring", "CancelRestoring", "MoneyBurst"};

// The templates cloned by name, their class and the states played on them.
struct Cloned {
    const char* name;
    const char* kind;
    std::vector<const char*> states;
    std::vector<const char*> parts; // direct children
};

const std::vector<Cloned>& clonedTemplates()
{
    static const std::vector<Cloned> templates = {
        {"RepairIcon", "", {"Appear", "Disappear"}, {}},
        {"DirtyIcon", "", {"Appear", "Disappear"}, {}},
        {"MoneyLetter", "", {"Appear", "Disappear", "DisappearHit"}, {"Text", "Progress"}},
        {"MoneyLetterUp", "", {"Appear", "Disappear", "DisappearHit"}, {"Text", "Progress"}},
        {"LevelUpEffect", "", {"Anim"}, {}},
        {"ServeArea", "GSelectGridNode", {"Blue", "Green", "Red", "Normal"}, {}},
    };
    return templates;
}

// The cues the building plays by name, besides each description's own.
const std::vector<std::string> BuildingCues = {"ForSale",         "BuyRequest",         "TimedActionEnd", "FeatureFactory",
                                               "FeatureREAgency", "FeaturePRAgency",    "Upgrading",      "Building",
                                               "Destroying",      "CleaningDecoration", "MoneyLetter",    "ObjFound"};

// The kinds the build lists offer (the first level of each chain).
const std::vector<std::string> OfferedKinds = {"Camping1",      "Hostel1",        "GuestHouse1",    "BusinessHotel1",
                                               "HotelN51",      "HotelN61",       "SteakHouse1",    "WeddingChapel1",
                                               "Casino1",       "Fountain1",      "NeonStatue1",    "RollerCoaster1",
                                               "AlleyOfStars1", "TruckStation",   "REAgency",       "PRAgency"};

// ---- Stand-ins for the game's classes not registered yet -------------------------

class StandInNode : public BaseNode {
public:
    StandInNode(const ContentId& id, BaseNode* parent, SceneManager* manager, const char* className)
        : BaseNode(id, parent, manager), name(className), wideName(widen(className))
    {
    }
    const core::stringc& getClassName() const override { return name; }
    const core::stringw& getClassNameW() const override { return wideName; }
    BaseNode* clone(BaseNode* newParent, SceneManager* manager) override
    {
        SceneManager* target = manager ? manager : getSceneManager();
        auto* copy = new StandInNode(getContentId(), newParent, target, name.c_str());
        copy->copyFrom(this, target);
        copy->onLoaded();
        if (newParent)
            copy->drop();
        return copy;
    }

private:
    core::stringc name;
    core::stringw wideName;
};

const char* const GameClassNames[] = {"GCounterTextNode", "GEllipseSectorNode", "GSelectGridNode"};

template <size_t I>
BaseNode* createStandIn(const ContentId& id)
{
    return new StandInNode(id, nullptr, nullptr, GameClassNames[I]);
}

NodeFactory& factory()
{
    NodeFactory& nodes = *EngineServices::getInstance()->getNodeFactory();
    registerEngineClasses(nodes);
    game::registerStartUpClasses(nodes);
    game::registerGameClasses(nodes);
    // The factory keeps the first creator of a name: the real classes stay.
    nodes.registerNodeClass(L"GCounterTextNode", &createStandIn<0>);
    nodes.registerNodeClass(L"GEllipseSectorNode", &createStandIn<1>);
    nodes.registerNodeClass(L"GSelectGridNode", &createStandIn<2>);
    return nodes;
}

std::string classOf(const BaseNode* node) { return toUtf8(node->getClassNameW()); }

bool isKind(const BaseNode* node, const std::string& kind)
{
    if (kind.empty())
        return true;
    if (kind == "TextNode")
        return node->isKindOf(ENT_TEXT_NODE);
    if (kind == "SpriteNode")
        return node->isKindOf(ENT_SPRITE_NODE);
    return classOf(node) == kind;
}

// A state shows on a node when one of its descendants animates it (the
// node's setState plays its children), or the node itself does (a node
// that is played directly).
bool animates(const BaseNode* node, const std::string& state)
{
    if (node->getStateAnimator(NameId(state.c_str())))
        return true;
    for (u32 i = 0; i < node->getChildCount(); ++i)
        if (animates(node->getChild(i), state))
            return true;
    return false;
}

// A control's state shows when it, or the state the control falls back to
// for a node that lacks it ("Normal" for "KillFocus" ...), is animated.
bool animatesControlState(const BaseNode* node, const std::string& state)
{
    for (NameId played(state.c_str()); played.getId() != -1; played = controlStateFallback(played))
        if (animates(node, played.getString().c_str()))
            return true;
    return false;
}

// A round dial: at least three children, the second an ellipse sector that
// can blink its alert, the third the pointer.
void expectDial(const BaseNode* progress, const std::string& where)
{
    ASSERT_TRUE(progress) << where << " has its dial";
    ASSERT_GE(progress->getChildCount(), 3u) << where << ": a dial of a face, a sector and a pointer";
    const BaseNode* sector = progress->getChild(1);
    EXPECT_EQ(classOf(sector), "GEllipseSectorNode") << where << ": the second part of the dial";
    EXPECT_TRUE(sector->getStateAnimator(NameId("Alert"))) << where << ": the sector blinks its alert";
    EXPECT_TRUE(animates(progress, "Normal")) << where << ": the dial returns to normal";
}

struct Catalogue {
    Catalogue() : configuration(new game::GBuildingsConfiguration())
    {
        const std::string path = contentPath("levels/common/BuildingsConfiguration.xml");
        RefPtr<ReadFile> file(openReadFile(fromUtf8(path.data(), path.size())));
        EXPECT_TRUE(file);
        RefPtr<XmlReader> reader(new XmlReader(file.get()));
        EXPECT_TRUE(configuration->load(reader.get()));
    }
    std::vector<game::GBuildingDescription*> descriptions() const
    {
        std::vector<game::GBuildingDescription*> all;
        for (auto it = configuration->getBuildings().getIterator(); !it.atEnd(); ++it)
            all.push_back(it.getValue().get());
        return all;
    }
    RefPtr<game::GBuildingsConfiguration> configuration;
};

std::string nameOf(NameId id) { return id.getString().c_str(); }

// The settings the levels are played in.
std::set<std::string> levelSettings()
{
    std::set<std::string> settings;
    for (const std::string& file : contentFiles("LevelConfiguration.xml")) {
        const XmlElement level = readContentXml(file);
        for (const XmlElement* value : level.all("int"))
            if (value->attribute("Name") == "SettingIndex")
                settings.insert(value->attribute("Value"));
    }
    EXPECT_FALSE(settings.empty()) << "the levels name their settings";
    return settings;
}

} // namespace

TEST(BuildingsContent, EveryDescriptionHasATemplateWithTheBadgesAndStatesTheBuildingUses)
{
    ContentOnDisk content(&factory());
    content.loadAllAtlases();
    LogCapture log;
    RefPtr<BaseNode> loaded(content.content->getSceneNode(L"levels/common/TemplateCollection.vscn"));
    ASSERT_TRUE(loaded && loaded->isKindOf(ENT_TEMPLATE_COLLECTION_NODE)) << "the levels' template collection loads";
    auto* templates = static_cast<TemplateCollectionNode*>(loaded.get());
    const std::set<std::string> settings = levelSettings();

    const Catalogue catalogue;
    const std::vector<game::GBuildingDescription*> descriptions = catalogue.descriptions();
    EXPECT_GT(descriptions.size(), 30u);
    for (const game::GBuildingDescription* description : descriptions) {
        const std::string name = nameOf(description->getName());
        SCOPED_TRACE(name);
        const BaseNode* look = templates->getTemplate(description->getName());
        if (!look) {
            ADD_FAILURE() << "no template " << name << " for its description";
            continue;
        }
        for (const Part& part : buildingParts()) {
            const BaseNode* node = look->findChild(NameId(part.name), part.direct ? 1 : -1);
            if (!node) {
                ADD_FAILURE() << name << " has no " << (part.direct ? "direct child " : "part ") << part.name;
                continue;
            }
            EXPECT_TRUE(isKind(node, part.kind)) << part.name << " is a " << classOf(node) << ", where a " << part.kind << " is kept";
            for (const char* state : part.states)
                EXPECT_TRUE(animates(node, state)) << part.name << " shows the state " << state;
        }
        if (const BaseNode* smile = look->findChild(NameId("SmileIcon"), 1)) {
            ASSERT_GT(smile->getChildCount(), 0u);
            EXPECT_TRUE(smile->getChild(0)->isKindOf(ENT_SPRITE_NODE)) << "the smile's picture is its first child";
        }
        for (const char* icon : {"Feature1Icon", "Feature2Icon"})
            if (const BaseNode* node = look->findChild(NameId(icon), -1)) {
                ASSERT_GE(node->getChildCount(), 2u) << icon;
                EXPECT_TRUE(node->getChild(0)->isKindOf(ENT_SPRITE_NODE) && node->getChild(1)->isKindOf(ENT_SPRITE_NODE))
                    << icon << " fills with its two pictures";
            }
        for (const char* sign : {"ForSaleNode", "PhoneIcon"})
            if (const BaseNode* node = look->findChild(NameId(sign), -1))
                expectDial(node->findChild(NameId("Progress"), 1), name + "/" + sign);

        std::vector<std::string> states = BuildingStates;
        for (const std::string& setting : settings)
            states.push_back("Setting" + setting);
        const core::array<game::GActiveFeatureDescription>& features = description->getActiveFeatures();
        for (u32 i = 0; i < features.size(); ++i) {
            const std::string number = "Feature" + std::to_string(i + 1);
            const std::string feature = nameOf(features[i].featureName);
            for (const std::string& state : {number, number + "Stop", feature, feature + "Stop"})
                states.push_back(state);
        }
        for (const std::string& state : states)
            EXPECT_TRUE(animatesControlState(look, state)) << "the building shows the state " << state;
        // The restoration stretches the two-key animation of each direct
        // child over the time it takes.
        bool stretched = false;
        for (u32 i = 0; i < look->getChildCount(); ++i)
            if (Animator* restoring = look->getChild(i)->getStateAnimator(NameId("Restoring")))
                for (u32 k = 0; k < restoring->getItemCount(); ++k)
                    if (const auto* keys = dynamic_cast<const KeyFrame*>(restoring->getItem(k)))
                        stretched = stretched || keys->getKeys().size() >= 2;
        EXPECT_TRUE(stretched) << "the restoration shows a key-frame animation of two keys or more";
    }

    // The empty lot plays the demolition; the truck station has its smoke
    // and the node its delivery plays on.
    const BaseNode* place = templates->getTemplate(NameId("BuildingPlace"));
    ASSERT_TRUE(place);
    for (const std::string& setting : settings)
        for (const std::string& state : {"DestroySetting" + setting, "DoneSetting" + setting})
            EXPECT_TRUE(animates(place, state)) << "the empty lot shows " << state;
    EXPECT_TRUE(animates(place, "Destroy"));
    const BaseNode* truck = templates->getTemplate(NameId("TruckStation"));
    ASSERT_TRUE(truck);
    const BaseNode* smoke = truck->findChild(NameId("Smoke"), 1);
    EXPECT_TRUE(smoke && animates(smoke, "NoEffect")) << "the truck station's smoke can be switched off";
    const BaseNode* featureNode = truck->findChild(NameId("FeatureNode"), -1);
    EXPECT_TRUE(featureNode && animates(featureNode, "Stop")) << "the truck station's delivery node stops";

    for (const Cloned& cloned : clonedTemplates()) {
        const BaseNode* node = templates->getTemplate(NameId(cloned.name));
        if (!node) {
            ADD_FAILURE() << "no template " << cloned.name;
            continue;
        }
        EXPECT_TRUE(isKind(node, cloned.kind)) << cloned.name << " is a " << classOf(node);
        for (const char* state : cloned.states)
            EXPECT_TRUE(animates(node, state)) << cloned.name << " shows the state " << state;
        for (const char* part : cloned.parts)
            EXPECT_TRUE(node->findChild(NameId(part), 1)) << cloned.name << " has its " << part;
    }
    for (const char* letter : {"MoneyLetter", "MoneyLetterUp"})
        if (const BaseNode* node = templates->getTemplate(NameId(letter))) {
            const BaseNode* text = node->findChild(NameId("Text"), 1);
            EXPECT_TRUE(text && text->isKindOf(ENT_TEXT_NODE)) << letter << " shows its money";
            expectDial(node->findChild(NameId("Progress"), 1), letter);
        }
    // The serve area's grid and markers take their colour themselves.
    if (const BaseNode* area = templates->getTemplate(NameId("ServeArea")))
        for (const char* colour : {"Blue", "Green", "Red", "Normal"})
            EXPECT_TRUE(area->getStateAnimator(NameId(colour))) << "the serve area turns " << colour;
    EXPECT_EQ(log.text().find("ERR: "), std::string::npos) << log.text();
}

TEST(BuildingsContent, TheSmilesCuesAndTextsTheBuildingAsksForExist)
{
    ContentOnDisk content(&factory());
    content.loadAllAtlases();
    for (const char* smile : {"Red.png", "Blue.png", "Green.png"}) {
        const std::string name = std::string("levels/common/Smiles/") + smile;
        RefPtr<CAtlasTexture> picture(content.content->getAtlasTexture(fromUtf8(name.data(), name.size()), false));
        EXPECT_TRUE(picture) << "the smile " << name;
    }

    const Catalogue catalogue;
    std::set<std::string> cues;
    const XmlElement pack = readContentXml("sounds/SoundPack.xml");
    for (const XmlElement* cue : pack.all("SoundCue"))
        cues.insert(cue->attribute("Name"));
    std::vector<std::string> wanted = BuildingCues;
    RefPtr<Dictionary> dictionary(new Dictionary());
    {
        const std::string path = contentPath("strings/Dictionary.xml");
        RefPtr<ReadFile> file(openReadFile(fromUtf8(path.data(), path.size())));
        ASSERT_TRUE(file);
        RefPtr<XmlReader> reader(new XmlReader(file.get()));
        ASSERT_TRUE(dictionary->load(reader.get()));
    }
    auto known = [&](const std::string& tag) {
        const core::stringw text = dictionary->getText(tag.c_str());
        return !text.empty() && text != fromUtf8(("%" + tag + "%").data(), tag.size() + 2);
    };
    EXPECT_TRUE(known("MoneyDollar")) << "prices and letters are shown as MoneyDollar";
    for (const game::GBuildingDescription* description : catalogue.descriptions()) {
        const std::string name = nameOf(description->getName());
        for (NameId cue : {description->getSelectedSound(), description->getBuiltSound()})
            if (cue.getId() != -1)
                wanted.push_back(nameOf(cue));
        // The display name is a tag the panels look up as it stands.
        const std::string tag = description->getDisplayName().c_str();
        EXPECT_TRUE(tag.find('%') == std::string::npos && known(tag)) << name << " shows the name %" << tag << "%";
    }
    for (const std::string& cue : wanted)
        EXPECT_TRUE(cues.count(cue)) << "the sound pack plays the cue " << cue;
}

TEST(BuildingsContent, TheCatalogueDescribesTheEmptyLotAndOffersEveryKindAndUpgrade)
{
    const Catalogue catalogue;
    const game::GBuildingDescription* place = catalogue.configuration->findBuilding(NameId("BuildingPlace"));
    ASSERT_TRUE(place) << "every place starts as, and is demolished into, the empty lot";
    EXPECT_EQ(place->getLevel(), 0);
    EXPECT_EQ(place->getType(), 0) << "an empty lot shows the income bonus a hotel would get there";
    EXPECT_STREQ(place->getDisplayName().c_str(), "BuildingPlace") << "the panels know the empty lot by its display name";

    // A kind the player builds works once built: special buildings (Type 4
    // and above) stand idle until restored and cover several places.
    for (const std::string& kind : OfferedKinds) {
        std::set<std::string> seen;
        for (const game::GBuildingDescription* d = catalogue.configuration->findBuilding(NameId(kind.c_str()));
             d && seen.insert(nameOf(d->getName())).second;
             d = catalogue.configuration->findBuilding(d->getNextLevelName())) {
            EXPECT_LT(d->getType(), 4) << nameOf(d->getName()) << " is built by the player";
            EXPECT_GT(d->getLevel(), 0) << nameOf(d->getName());
        }
        EXPECT_FALSE(seen.empty()) << "the catalogue describes " << kind;
    }

    // The unique upgrades' panel offers one upgrade of each type "Up1" to
    // "Up3" (income, guests, rating); the first nonzero bonus is the one
    // that counts.
    std::map<std::string, int> ofType;
    for (auto it = catalogue.configuration->getUniqUpgrades().getIterator(); !it.atEnd(); ++it) {
        const game::GUniqUpgradeDescription* upgrade = it.getValue().get();
        const std::string type = nameOf(upgrade->getType());
        const std::string name = nameOf(upgrade->getName());
        ++ofType[type];
        const s32 counted = upgrade->getIncomeBonus() != 0   ? 1
                            : upgrade->getRatingBonus() != 0 ? 3
                            : upgrade->getGuestsBonus() != 0 ? 2
                                                             : 0;
        EXPECT_EQ("Up" + std::to_string(counted), type) << name << ": the bonus that counts is the one of its type";
        EXPECT_FALSE(upgrade->getBuildingTypes().empty()) << name;
        for (u32 i = 0; i < upgrade->getBuildingTypes().size(); ++i) {
            const game::GBuildingDescription* hotel = catalogue.configuration->findBuilding(upgrade->getBuildingTypes()[i]);
            EXPECT_TRUE(hotel && hotel->getType() == 0) << name << " is bought for hotels";
        }
    }
    for (const char* type : {"Up1", "Up2", "Up3"})
        EXPECT_GT(ofType[type], 0) << "a unique upgrade of the type " << type;
    EXPECT_EQ(ofType.size(), 3u) << "no unique upgrade of a type the panel does not offer";
}
