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
// The names are the building's own lists, so that what the code looks up
// and what is checked are one list; only the names the level's tasks and
// the sound pack add are listed here.

#include "tests/assets/ContentChecks.h"
#include "tests/assets/ContentOnDisk.h"
#include "tests/assets/GameNodeFactory.h"

#include "game/level/BuildingContentNames.h"
#include "game/ui/GameClassIds.h"
#include "game/simulation/GBuildingsConfiguration.h"

#include "engine/core/Dictionary.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/core/EngineServices.h"
#include "engine/core/NodeFactory.h"
#include "engine/scene/Animator.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/KeyFrame.h"
#include "engine/scene/TemplateCollectionNode.h"

#include "support/LogCapture.h"

#include <map>
#include <set>

using namespace engine;
using namespace enginetest;

namespace {

// ---- What the building node and the level look up ------------------------------

// The names come from the building's own lists (BuildingContentNames.h);
// what is said here of each is where it must stand, the class the node
// keeps it as, and the states played on it.

template <size_t N>
std::vector<std::string> names(const char* const (&list)[N])
{
    return {list, list + N};
}

std::string nameOf(NameId id) { return id.getString().c_str(); }

// A child of every building template: whether it must be a direct child of
// the template, the class it must be a kind of (0: any node), and its
// states.
struct Part {
    bool direct = false;
    u32 kind = 0;
    std::vector<std::string> states;
};

Part partOf(const std::string& name)
{
    namespace B = game::BuildingContent;
    static const std::map<std::string, Part> parts = {
        {nameOf(B::Selector), {true, ENT_SPRITE_NODE, {nameOf(B::Normal), "Focus"}}},
        {nameOf(B::SmileIcon), {true, ENT_TEXT_NODE, names(B::SmileStates)}},
        {nameOf(B::WorkersText), {true, ENT_TEXT_NODE, {}}},
        {nameOf(B::StarIcons), {false, 0, names(B::StarStates)}},
        {nameOf(B::IncomeBonusText), {false, ENT_TEXT_NODE, {}}},
        {nameOf(B::FeatureText), {false, 0, names(B::FeatureTextStates)}},
        {nameOf(B::ForSaleNode), {false, 0, names(B::ForSaleStates)}},
        {nameOf(B::PriceText), {false, game::GCI_COUNTER_TEXT_NODE, {}}},
        {nameOf(B::SaleDiscount), {false, 0, names(B::SaleDiscountStates)}},
        {nameOf(B::PhoneIcon), {false, 0, {nameOf(B::Active)}}},
        {nameOf(B::RatingText), {false, ENT_TEXT_NODE, {nameOf(B::Rating), nameOf(B::Normal), nameOf(B::RatingUpgrade)}}},
        {nameOf(B::Feature1Icon), {false, 0, names(B::FeatureIconStates)}},
        {nameOf(B::Feature2Icon), {false, 0, names(B::FeatureIconStates)}},
    };
    auto it = parts.find(name);
    return it == parts.end() ? Part() : it->second;
}

// The states every building template plays on the building itself: the
// building's own, and those the level's tasks play ("Setting" states of
// the levels' settings are added from the levels).
std::vector<std::string> buildingStates()
{
    std::vector<std::string> states = names(game::BuildingContent::BuildingStates);
    for (const char* state : {"Normal", "AfterBuild", "Restoring", "CancelRestoring", "MoneyBurst"})
        states.push_back(state);
    return states;
}

// A template cloned by name: its class (0: any node), the states played
// on it and its direct children.
struct Cloned {
    u32 kind = 0;
    std::vector<std::string> states;
    std::vector<std::string> parts;
};

Cloned clonedOf(const std::string& name)
{
    namespace B = game::BuildingContent;
    const std::vector<std::string> letterStates = {nameOf(B::Appear), nameOf(B::Disappear), nameOf(B::DisappearHit)};
    const std::vector<std::string> letterParts = {nameOf(B::Text), nameOf(B::Progress)};
    const std::vector<std::string> iconStates = {nameOf(B::Appear), nameOf(B::Disappear)};
    if (name == nameOf(B::RepairIcon) || name == nameOf(B::DirtyIcon))
        return {0, iconStates, {}};
    if (name == nameOf(B::MoneyLetter) || name == nameOf(B::MoneyLetterUp))
        return {0, letterStates, letterParts};
    if (name == nameOf(B::LevelUpEffect))
        return {0, {"Anim"}, {}};
    if (name == nameOf(B::ServeArea))
        return {game::GCI_SELECT_GRID_NODE, names(B::ColourStates), {}};
    if (name == nameOf(B::ShieldScene))
        return {game::GCI_GAME_SHIELD_EFFECT, {}, {}};
    ADD_FAILURE() << "the content check knows nothing of the template " << name;
    return {};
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

bool isKind(const BaseNode* node, u32 kind) { return kind == 0 || node->isKindOf(kind); }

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
    EXPECT_TRUE(sector->isKindOf(game::GCI_ELLIPSE_SECTOR_NODE)) << classOf(sector) << " at " << where << ": the second part of the dial";
    EXPECT_TRUE(sector->getStateAnimator(game::BuildingContent::Alert)) << where << ": the sector blinks its alert";
    EXPECT_TRUE(animates(progress, nameOf(game::BuildingContent::Normal))) << where << ": the dial returns to normal";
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

} // namespace

TEST(BuildingsContent, EveryDescriptionHasATemplateWithTheBadgesAndStatesTheBuildingUses)
{
    ContentOnDisk content(&gameNodeFactory());
    content.loadAllAtlases();
    LogCapture log;
    TemplateCollectionNode* templates = content.loadTemplates(L"levels/common/TemplateCollection.vscn");
    ASSERT_TRUE(templates) << "the levels' template collection loads";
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
        for (const char* partName : game::BuildingContent::ChildNames) {
            const Part part = partOf(partName);
            const BaseNode* node = look->findChild(NameId(partName), part.direct ? 1 : -1);
            if (!node) {
                ADD_FAILURE() << name << " has no " << (part.direct ? "direct child " : "part ") << partName;
                continue;
            }
            EXPECT_TRUE(isKind(node, part.kind)) << partName << " is a " << classOf(node) << ", where a class of id "
                                                 << part.kind << " is kept";
            for (const std::string& state : part.states)
                EXPECT_TRUE(animates(node, state)) << partName << " shows the state " << state;
        }
        if (const BaseNode* smile = look->findChild(game::BuildingContent::SmileIcon, 1)) {
            ASSERT_GT(smile->getChildCount(), 0u);
            EXPECT_TRUE(smile->getChild(0)->isKindOf(ENT_SPRITE_NODE)) << "the smile's picture is its first child";
        }
        for (NameId icon : {game::BuildingContent::Feature1Icon, game::BuildingContent::Feature2Icon})
            if (const BaseNode* node = look->findChild(icon, -1)) {
                ASSERT_GE(node->getChildCount(), 2u) << nameOf(icon);
                EXPECT_TRUE(node->getChild(0)->isKindOf(ENT_SPRITE_NODE) && node->getChild(1)->isKindOf(ENT_SPRITE_NODE))
                    << nameOf(icon) << " fills with its two pictures";
            }
        for (NameId sign : {game::BuildingContent::ForSaleNode, game::BuildingContent::PhoneIcon})
            if (const BaseNode* node = look->findChild(sign, -1))
                expectDial(node->findChild(game::BuildingContent::Progress, 1), name + "/" + nameOf(sign));

        std::vector<std::string> states = buildingStates();
        for (const std::string& setting : settings)
            states.push_back(game::BuildingContent::SettingPrefix + setting);
        const core::array<game::GActiveFeatureDescription>& features = description->getActiveFeatures();
        for (u32 i = 0; i < features.size(); ++i) {
            const std::string number = game::BuildingContent::FeaturePrefix + std::to_string(i + 1);
            const std::string stop = game::BuildingContent::StopSuffix;
            const std::string feature = nameOf(features[i].featureName);
            for (const std::string& state : {number, number + stop, feature, feature + stop})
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
    const BaseNode* place = templates->getTemplate(game::BuildingContent::BuildingPlace);
    ASSERT_TRUE(place);
    for (const std::string& setting : settings)
        for (const std::string& state : {"DestroySetting" + setting, "DoneSetting" + setting})
            EXPECT_TRUE(animates(place, state)) << "the empty lot shows " << state;
    EXPECT_TRUE(animates(place, "Destroy"));
    const BaseNode* truck = templates->getTemplate(game::BuildingContent::TruckStation);
    ASSERT_TRUE(truck);
    const BaseNode* smoke = truck->findChild(game::BuildingContent::Smoke, 1);
    EXPECT_TRUE(smoke && animates(smoke, "NoEffect")) << "the truck station's smoke can be switched off";
    const BaseNode* featureNode = truck->findChild(game::BuildingContent::FeatureNode, -1);
    EXPECT_TRUE(featureNode && animates(featureNode, nameOf(game::BuildingContent::Stop))) << "the truck station's delivery node stops";

    for (const char* clonedName : game::BuildingContent::TemplateNames) {
        const Cloned cloned = clonedOf(clonedName);
        const BaseNode* node = templates->getTemplate(NameId(clonedName));
        if (!node) {
            ADD_FAILURE() << "no template " << clonedName;
            continue;
        }
        EXPECT_TRUE(isKind(node, cloned.kind)) << clonedName << " is a " << classOf(node);
        for (const std::string& state : cloned.states)
            EXPECT_TRUE(animates(node, state)) << clonedName << " shows the state " << state;
        for (const std::string& part : cloned.parts)
            EXPECT_TRUE(node->findChild(NameId(part.c_str()), 1)) << clonedName << " has its " << part;
    }
    for (NameId letter : {game::BuildingContent::MoneyLetter, game::BuildingContent::MoneyLetterUp})
        if (const BaseNode* node = templates->getTemplate(letter)) {
            const BaseNode* text = node->findChild(game::BuildingContent::Text, 1);
            EXPECT_TRUE(text && text->isKindOf(ENT_TEXT_NODE)) << nameOf(letter) << " shows its money";
            expectDial(node->findChild(game::BuildingContent::Progress, 1), nameOf(letter));
        }
    // The serve area's grid and markers take their colour themselves.
    if (const BaseNode* area = templates->getTemplate(game::BuildingContent::ServeArea)) {
        for (const char* colour : game::BuildingContent::ColourStates)
            EXPECT_TRUE(area->getStateAnimator(NameId(colour))) << "the serve area turns " << colour;
    }
    EXPECT_EQ(log.text().find("ERR: "), std::string::npos) << log.text();
}

TEST(BuildingsContent, TheSmilesCuesAndTextsTheBuildingAsksForExist)
{
    ContentOnDisk content(&gameNodeFactory());
    content.loadAllAtlases();
    for (const wchar_t* smile : game::BuildingContent::Pictures) {
        RefPtr<CAtlasTexture> picture(content.content->getAtlasTexture(smile, false));
        EXPECT_TRUE(picture) << "the smile " << toUtf8(smile);
    }

    const Catalogue catalogue;
    const std::set<std::string> cues = soundCues();
    std::vector<std::string> wanted = BuildingCues;
    RefPtr<Dictionary> dictionary = contentDictionary();
    ASSERT_TRUE(dictionary) << "the content's dictionary loads";
    auto known = [&](const std::string& tag) {
        const core::stringw text = dictionary->getText(tag.c_str());
        return !text.empty() && text != fromUtf8(("%" + tag + "%").data(), tag.size() + 2);
    };
    EXPECT_TRUE(known(game::BuildingContent::MoneyDollar)) << "prices and letters are shown as MoneyDollar";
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
    const game::GBuildingDescription* place = catalogue.configuration->findBuilding(game::BuildingContent::BuildingPlace);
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
