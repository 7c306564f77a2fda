/*
 * Checks what a building place shows and how it answers input, with a small template collection
 * built in code instead of loaded content. A stage joins a test level with a scene manager; each
 * place is added to both, then given its template, and the tests call the place and read the
 * outcome back from the cloned badges. The test nodes carry marks that can be read as numbers: a
 * scale for each played state, a counter for states received, a fixed hit box. Badges belong to
 * the applied template, so they have to be looked up after it is applied and again once it is
 * replaced.
 */
#include "BuildingTestLevel.h"

#include "game/level/BuildingContentNames.h"
#include "game/nodes/GCounterTextNode.h"
#include "game/nodes/GSelectGridNode.h"
#include "game/nodes/GShieldEffects.h"
#include "game/simulation/GNumberFormat.h"

#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"

#include "engine/scene/SceneTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace gametest;

namespace {

// A node that counts the states it is given.
class StateCounter : public BaseNode {
public:
    // Drops its own creation reference, so the parent is the sole owner and the caller writes just
    // new. The parent must not be null here, and the caller must not drop the node a second time.
    // The other constructor, which cloning needs, leaves the reference alone.
    StateCounter(const char* name, BaseNode* parent) : BaseNode(ContentId(), parent, nullptr)
    {
        setName(NameId(name));
        drop();
    }
    void setState(NameId state, StateFallback fallback = nullptr) override
    {
        // Counts the request before the base handles it, so a state the node has no definition
        // for, such as "Alert" on the dial's sector, is counted as well.
        ++counts[state.getId()];
        BaseNode::setState(state, fallback);
    }
    // Keeps the type through cloning. The dial test casts the sector found under an applied
    // template to StateCounter without a check, which holds only if the copy is one too.
    BaseNode* clone(BaseNode* parent, SceneManager* manager) override { return cloneAs<StateCounter>(parent, manager); }
    StateCounter(const ContentId& id, BaseNode* parent, SceneManager* manager) : BaseNode(id, parent, manager) {}
    int count(NameId state) const
    {
        // Uses find and not the index operator, which would insert an entry and could not be
        // called from a const method. A state that never came counts as 0.
        auto it = counts.find(state.getId());
        return it == counts.end() ? 0 : it->second;
    }

    // The sector's look, as a sector node reflects it.
    const PropertyTable& getPropertyTable() const override
    {
        // Built once, on the first call, and shared by all counters. The defaults given here
        // repeat the members' initial values, 360 and opaque white; change both together. Through
        // these names a dial can set the sector's angle and colour without knowing this class.
        static const PropertyTable table = PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
                                               .add<&StateCounter::angle2>("Angle2", 360)
                                               .add<&StateCounter::fillColor>("FillColor", video::SColor(0xFFFFFFFFu));
        return table;
    }

    // Keyed by the number of the state's name. Tests clear it directly to start a fresh count.
    std::map<s32, int> counts;
    s32 angle2 = 360;
    video::SColor fillColor{0xFFFFFFFFu};
};

// A node hit over its whole box.
class HitBox : public BaseNode {
public:
    HitBox(const ContentId& id, BaseNode* parent, SceneManager* manager) : BaseNode(id, parent, manager) {}
    // Tests the box alone, so a press hits or misses by the bounds set on the node and needs no
    // picture.
    bool hitTest(const core::vector2df& point) override { return isPointInside(point); }
    BaseNode* clone(BaseNode* parent, SceneManager* manager) override { return cloneAs<HitBox>(parent, manager); }
};

// Returns a borrowed pointer: after the drop only the parent keeps the node alive, so a null
// parent would leave the caller with a destroyed node.
BaseNode* plain(const char* name, BaseNode* parent)
{
    BaseNode* node = new BaseNode(ContentId(), parent, nullptr);
    node->setName(NameId(name));
    node->drop();
    return node;
}

// Same ownership as plain(): the parent holds the node and the caller must not drop it.
TextNode* text(const char* name, BaseNode* parent)
{
    TextNode* node = new TextNode(ContentId(), parent, nullptr);
    node->setName(NameId(name));
    node->drop();
    return node;
}

// A dial: "Progress" with a background, a sector and a pointer.
BaseNode* dial(BaseNode* parent)
{
    BaseNode* progress = plain("Progress", parent);
    // The order of these three is relied on: the dial test takes the sector as child 1 and the
    // pointer as child 2. Add further parts after them.
    plain("Back", progress);
    // No drop here, because this constructor has already done it.
    new StateCounter("Sector", progress);
    plain("Pointer", progress);
    return progress;
}

// The collection: a "Hotel" template with the badges, "RepairIcon", the
// jackpot letter, the serve-area grid and the shield.
RefPtr<TemplateCollectionNode> templates()
{
    RefPtr<TemplateCollectionNode> collection(new TemplateCollectionNode(ContentId(), nullptr, nullptr));
    BaseNode* hotel = plain("Hotel", collection.get());
    // Gives the otherwise empty template an area that can be hit. It is 50 by 50 from the place's
    // corner, so the mouse test's point (10, 10) lies on it and (150, 150) beside it.
    HitBox* face = new HitBox(ContentId(), hotel, nullptr);
    face->drop();
    face->setName(NameId("Face"));
    face->setBounds(core::vector3df(50.f, 50.f, 0.f));
    TextNode* smile = text("SmileIcon", hotel);
    // Has to be created before the bonus text, since the highlight test reads the picture as the
    // smile's first child.
    SpriteNode* picture = new SpriteNode(ContentId(), smile, nullptr);
    picture->drop();
    // The smile's states play on its picture.
    enginetest::addState(picture, "<State Name=\"Normal\"><StartAnimator Type=\"SetProps\"><vector3d "
                                  "Name=\"Scale\" Value=\"1;1;1\" /></StartAnimator></State>");
    // Normal sets the scale to 1 and Highlight to 2, so the picture's scale tells which of the two
    // was played last.
    enginetest::addState(picture, "<State Name=\"Highlight\"><StartAnimator Type=\"SetProps\"><vector3d "
                                  "Name=\"Scale\" Value=\"2;2;2\" /></StartAnimator></State>");
    text("IncomeBonusText", smile);
    text("RatingText", hotel);
    text("WorkersText", hotel);
    BaseNode* forSale = plain("ForSaleNode", hotel);
    dial(forSale);
    // The sign's states play on it: Show and Hide leave their marks on its scale.
    SpriteNode* sign = new SpriteNode(ContentId(), forSale, nullptr);
    sign->drop();
    sign->setName(NameId("Sign"));
    enginetest::addState(sign, "<State Name=\"Show\"><StartAnimator Type=\"SetProps\"><vector3d "
                               "Name=\"Scale\" Value=\"2;2;2\" /></StartAnimator></State>");
    // With Show at 2 and Hide at 3, an untouched sign still has scale 1. That tells "never hidden"
    // from "hidden", which a visibility flag could not.
    enginetest::addState(sign, "<State Name=\"Hide\"><StartAnimator Type=\"SetProps\"><vector3d "
                               "Name=\"Scale\" Value=\"3;3;3\" /></StartAnimator></State>");
    GCounterTextNode* price = new GCounterTextNode(ContentId(), hotel, nullptr);
    price->drop();
    price->setName(NameId("PriceText"));
    BaseNode* phone = plain("PhoneIcon", hotel);
    dial(phone);
    // A template of its own beside "Hotel", as are the letter, the grid and the shield. The copies
    // hang on the building itself, so tests look for them from the building and not with badge().
    plain("RepairIcon", collection.get());
    BaseNode* letter = plain("MoneyLetterUp", collection.get());
    text("Text", letter);
    dial(letter);
    GSelectGridNode* grid = new GSelectGridNode(ContentId(), collection.get(), nullptr);
    grid->drop();
    grid->setName(NameId("ServeArea"));
    // The serve-area test depends on this cell size: a place at (205, 10) is drawn from the grid
    // corner (200, 0).
    grid->setCellSize(core::vector2df(50.f, 50.f));
    grid->setGridColor(video::SColor(0xFF3A9A50u));
    // The shield with its four parts: the dome, and the helicopter's holder,
    // node, picture and ray.
    GGameShieldEffect* shield = new GGameShieldEffect(ContentId(), collection.get(), nullptr);
    shield->drop();
    shield->setName(NameId("ShieldScene"));
    // Returns nothing: the parent owns each sprite, and tests reach them through the shield alone.
    auto sprite = [](const char* name, BaseNode* parent) {
        SpriteNode* node = new SpriteNode(ContentId(), parent, nullptr);
        node->drop();
        node->setName(NameId(name));
    };
    sprite("Shield", shield);
    // Two nodes bear the name "Heli": this plain one inside the holder, and the sprite below it.
    // The nesting matters, as the shield test requires the effect to find all its parts.
    BaseNode* heli = plain("Heli", plain("HelicopterHolder", shield));
    sprite("Heli", heli);
    sprite("Ray", heli);
    // Called last, when every template is in place under the collection.
    collection->onLoaded();
    return collection;
}

// The world of one test. Members are destroyed in reverse order, so the scene manager's reference
// goes before the level that made the places. The parent pointer is borrowed from the manager's
// tree and must not be used after it.
struct Stage {
    Stage() : manager(new SceneManager(ContentId(), nullptr, nullptr))
    {
        // The RefPtr returned by templates() ends with this statement, so the collection lives on
        // only through the reference the manager keeps.
        manager->setTemplateCollection(templates().get());
        parent = plain("Level", manager.get());
        parent->setSceneManager(manager.get(), nullptr);
    }
    // A place of the level on the stage with its template applied.
    GBuildingNode& place(const RefPtr<GBuildingDescription>& description, bool owned = true)
    {
        // The number of places so far becomes the new place's position: the first gets 0, the next
        // 1. The serve-area test counts on this, with its park at 0 and the covered hotels at 1
        // and 2.
        GBuildingNode& b = level.addPlace(static_cast<s32>(level.buildings.size()), description, owned);
        parent->addChild(&b);
        // The manager holds the template collection, so it is set before the template is named and
        // applied.
        b.setSceneManager(manager.get(), nullptr);
        // Every place starts with the "Hotel" template whatever its description is called, so a
        // park or an empty lot has the same badges to check.
        b.setTemplateName(NameId("Hotel"));
        b.applyTemplate();
        return b;
    }

    BuildingTestLevel level;
    RefPtr<SceneManager> manager;
    BaseNode* parent = nullptr;
};

// Searches below the template's root, so it finds nothing attached to the building directly, and
// gives null for a missing badge. Don't keep the result across a change of template, which frees
// the old badges.
BaseNode* badge(GBuildingNode& b, const char* name) { return b.getTemplateRoot()->findChild(NameId(name)); }

// The cast is not checked, so the node must exist and be a text node or derive from one, as the
// price counter does.
core::stringw textOf(BaseNode* node) { return nodeCast<TextNode>(node)->getText(); }

} // namespace

TEST(GBuildingPresentation, TheSmileShowsTheBonusWithItsSignAndColour)
{
    EXPECT_STREQ(GBuildingNode::smilePicture(-1), L"levels/common/Smiles/Red.png");
    // 14 and 15 stand on either side of the step from blue to green, so a shift of that limit by
    // one fails here.
    EXPECT_STREQ(GBuildingNode::smilePicture(14), L"levels/common/Smiles/Blue.png");
    EXPECT_STREQ(GBuildingNode::smilePicture(15), L"levels/common/Smiles/Green.png");

    Stage stage;
    GBuildingNode& hotel = stage.place(building("Hotel", 0, 1));
    BaseNode* smile = badge(hotel, "SmileIcon");
    ASSERT_TRUE(smile);
    EXPECT_FALSE(smile->isVisible()) << "no bonus shown, none of its own: no smile";
    // With true, the number passed is shown in place of the building's own bonus, which is still 0
    // here.
    hotel.refreshSmileIcon(true, 14);
    EXPECT_TRUE(smile->isVisible());
    EXPECT_EQ(textOf(smile), core::stringw(L"+14%"));
    hotel.refreshSmileIcon(true, -3);
    EXPECT_EQ(textOf(smile), core::stringw(L"-3%"));
    hotel.refreshSmileIcon(true, 0);
    EXPECT_FALSE(smile->isVisible());

    stage.level.configuration = RefPtr<GLevelConfiguration>(new GLevelConfiguration);
    // Set before the configuration is handed over, because that call recomputes the bonus and
    // refreshes the smile by itself; no refresh is called before the text is read.
    stage.level.configuration->getModifiers().prIncomeBonus = 20.f;
    hotel.setLevelConfiguration(stage.level.configuration.get());
    EXPECT_EQ(textOf(smile), core::stringw(L"+20%")) << "the own bonus after a recomputation";
    hotel.refreshSmileIcon(true, -5);
    EXPECT_EQ(textOf(smile), core::stringw(L"-5%")) << "a preview of 0 or less has no plus, whatever the own bonus";
}

TEST(GBuildingPresentation, ClearingHighlightsPutsBackTheBadgesAHighlightChangedAndShowsFrozenOnes)
{
    Stage stage;
    GBuildingNode& hotel = stage.place(building("Hotel", 0, 1));
    // The clears are called on this second place to prove that they reach badges on the whole
    // level and not just the caller's own.
    GBuildingNode& other = stage.place(building("Hotel", 0, 1));
    BaseNode* smile = badge(hotel, "SmileIcon");
    ASSERT_TRUE(smile && smile->getChild(0));
    BaseNode* picture = smile->getChild(0);
    hotel.setSmileState(1);
    EXPECT_EQ(picture->getScale(), core::vector3df(2.f, 2.f, 2.f)) << "highlighted";
    other.clearAllHighlights();
    EXPECT_EQ(picture->getScale(), core::vector3df(1.f, 1.f, 1.f)) << "a clear from any place puts every badge back";
    hotel.setSmileState(1);
    other.clearAllHighlightsBesideRecalculation();
    EXPECT_EQ(picture->getScale(), core::vector3df(1.f, 1.f, 1.f)) << "and so does the clear beside a recalculation";

    // Frozen badges keep a preview until the clear shows the place's own
    // values again.
    hotel.refreshSmileIcon(true, 14);
    // Frozen only after the preview is up. The plain refresh that follows would otherwise show the
    // own bonus of 0 and hide the smile.
    hotel.setBadgesFrozen(true);
    hotel.refreshSmileIcon();
    EXPECT_TRUE(smile->isVisible()) << "frozen: the preview stays";
    other.clearAllHighlightsBesideRecalculation();
    EXPECT_FALSE(hotel.areBadgesFrozen());
    EXPECT_FALSE(smile->isVisible()) << "its own bonus is 0: no smile";
}

TEST(GBuildingPresentation, TheBuyersDialShowsOnlyWhileARequestWaitsAndAlertsOnce)
{
    Stage stage;
    GBuildingNode& hotel = stage.place(building("Hotel", 0, 1, floatProperty("SellPrice", 5000.f)));
    BaseNode* phone = badge(hotel, "PhoneIcon");
    ASSERT_TRUE(phone);
    hotel.setOnSale(true, 0, 1.f, false);
    EXPECT_FALSE(phone->isVisible()) << "on sale without a buyer: no phone";
    hotel.setBuyRequest(true);
    EXPECT_TRUE(phone->isVisible());
    hotel.setBuyRequest(false);
    EXPECT_FALSE(phone->isVisible());

    BaseNode* progress = phone->findChild(NameId("Progress"));
    auto* sector = static_cast<StateCounter*>(progress->getChild(1));
    const NameId alert("Alert");
    struct Look {
        // The angle is the value times 360, so 0.25 gives 90. Red rises to full over the first
        // half and green falls over the second: at 0.25 red is at half, 0x80, with green full, and
        // at 0.5 both are full, which is yellow.
        f32 value;
        s32 angle;
        u32 colour;
    } looks[] = {{0.f, 0, 0xFF00FF00u}, {0.25f, 90, 0xFF80FF00u}, {0.5f, 180, 0xFFFFFF00u}, {1.f, 360, 0xFFFF0000u}};
    for (const Look& l : looks) {
        hotel.setProgressArc(progress, l.value);
        EXPECT_EQ(sector->angle2, l.angle) << "the sector ends at the value's share of a turn";
        EXPECT_EQ(sector->fillColor.color, l.colour) << "green, through yellow, to red; value " << l.value;
        EXPECT_EQ(progress->getChild(2)->getRotation().Z, static_cast<f32>(l.angle)) << "the pointer turns with it";
    }
    // The loop ended at 1, past the alert's limit, so the dial is first taken back to 0 to let it
    // alert again. The counts are cleared after that, to leave out what the loop caused.
    hotel.setProgressArc(progress, 0.f);
    sector->counts.clear();
    hotel.setProgressArc(progress, 0.8f);
    hotel.setProgressArc(progress, 0.9f);
    EXPECT_EQ(sector->count(alert), 1) << "past 0.75 the dial alerts once, not on every tick";
    // Going back to 0 is what arms the alert again; a second 0.8 without it would count nothing.
    hotel.setProgressArc(progress, 0.f);
    hotel.setProgressArc(progress, 0.8f);
    EXPECT_EQ(sector->count(alert), 2) << "a dial that starts again alerts again";
}

TEST(GBuildingPresentation, TheTemplateGivesTheBadgesAndTheServiceIcons)
{
    Stage stage;
    GBuildingNode& hotel = stage.place(building("Hotel", 0, 1, floatProperty("SellPrice", 12500.f)), false);
    EXPECT_TRUE(hotel.getServeAreaNode()) << "the serve-area grid is cloned from its template";
    EXPECT_FALSE(hotel.getServeAreaNode()->isVisible());
    hotel.setOnSale(true, 0, 1.f, false);
    EXPECT_EQ(textOf(badge(hotel, "PriceText")).size() > 0, true) << "the price is written";

    ASSERT_TRUE(hotel.setServiceState(ESV_BROKEN));
    BaseNode* icon = hotel.findChild(NameId("RepairIcon"), 1);
    ASSERT_TRUE(icon) << "a broken building shows the repair icon";
    hotel.setCanBeBroken(false);
    // Put back in service first, so that the refused break can be seen: the state must still be
    // this one afterwards.
    hotel.setServiceState(ESV_IN_SERVICE);
    EXPECT_FALSE(hotel.setServiceState(ESV_BROKEN)) << "refused while the building cannot break";
    EXPECT_EQ(hotel.getServiceState(), ESV_IN_SERVICE);

    hotel.setShieldEffect(true);
    ASSERT_TRUE(hotel.findChild(NameId("ShieldScene"), 1)) << "the shield is cloned once and shown";
    // The repeated call must not make a second clone. If it did, the single switch-off below would
    // leave one behind and the search after it would find it.
    hotel.setShieldEffect(true);
    hotel.setShieldEffect(false);
    EXPECT_FALSE(hotel.findChild(NameId("ShieldScene"), 1)) << "and leaves the tree when switched off";

    hotel.showWorkersCount(3);
    EXPECT_EQ(textOf(badge(hotel, "WorkersText")), core::stringw(L"x3"));
    hotel.showWorkersCount(0);
    EXPECT_FALSE(badge(hotel, "WorkersText")->isVisible());
}

TEST(GBuildingPresentation, AMissingTemplateOrDescriptionIsLoggedAndChangesNothing)
{
    Stage stage;
    GBuildingNode& hotel = stage.place(building("Hotel", 0, 1));
    // Starts capturing before the four bad calls, each of which should add its own message and
    // leave the place's state as it was.
    enginetest::LogCapture log;
    hotel.setTemplateName(NameId("NoSuchBuilding"));
    hotel.setDescription(nullptr, false, false);
    EXPECT_FALSE(hotel.setServiceState(7));
    hotel.setState(5, nullptr);
    const std::string text = log.text();
    EXPECT_NE(text.find("no template \"NoSuchBuilding\""), std::string::npos) << text;
    EXPECT_NE(text.find("no building description"), std::string::npos) << text;
    EXPECT_NE(text.find("unknown service state 7"), std::string::npos) << text;
    EXPECT_NE(text.find("unknown building state 5"), std::string::npos) << text;
    EXPECT_EQ(hotel.getState(), EBS_IDLE);
    EXPECT_EQ(hotel.getDescription()->getName(), NameId("Hotel")) << "the description stays";
    EXPECT_EQ(hotel.getServiceState(), ESV_IN_SERVICE);
    EXPECT_FALSE(badge(hotel, "SmileIcon")) << "without a template there are no badges, and nothing breaks";
    // These calls run with no badges at all. Nothing is expected of them but that they return, so
    // reaching the end of the test is the check.
    hotel.refreshSmileIcon(true, 20);
    hotel.setOnSale(true, 0, 1.f, true);
    hotel.setBuyRequest(true);
}

TEST(GBuildingPresentation, JackpotLettersComeAtTheirDrawnTimesWithTheirMoney)
{
    Stage stage;
    // Each range has equal ends, so whatever is drawn at random comes out fixed: a letter after
    // 2000, a wait of 500 and a money share of 0.5.
    GBuildingNode& casino = stage.place(building("Hotel", 0, 1,
                                                 floatProperty("Income", 1000.f) +
                                                     "<vector2d Name=\"JackPotTimeRange\" Value=\"2000;2000\"/>"
                                                     "<vector2d Name=\"JackPotWaitTimeRange\" Value=\"500;500\"/>"
                                                     "<vector2d Name=\"JackPotMoneyRange\" Value=\"0.5;0.5\"/>"));
    casino.update(50);
    EXPECT_EQ(casino.getNextJackpotTime(), 2000) << "the first tick past the start draws the time";
    EXPECT_TRUE(stage.level.letters.empty());
    // Forty ticks of 50 make 2000, which equals the drawn time but does not exceed it. The tick
    // that did the drawing is not part of the sum, and the one after the loop brings the letter.
    for (int i = 0; i < 40; ++i)
        casino.update(50);
    EXPECT_TRUE(stage.level.letters.empty()) << "not before the time is exceeded";
    casino.update(50);
    ASSERT_EQ(stage.level.letters.size(), 1u) << "one letter once the drawn time has passed";
    const GMoneyLetter& record = *stage.level.letters[0];
    // 1000 x 0.01 x 0.5 is 5, plus 1 is 6, and 100 times that is 600.
    EXPECT_FLOAT_EQ(record.money, 600.f) << "100 x floor(1000 x 0.01 x 0.5 + 1)";
    EXPECT_EQ(record.waitTime, 500);
    EXPECT_EQ(record.building, &casino);
    BaseNode* letter = casino.findChild(NameId("MoneyLetterUp"), 1);
    ASSERT_TRUE(letter) << "the letter is a clone of its template on the building";
    EXPECT_TRUE(GBuildingNode::isMoneyLetter(letter));
    EXPECT_FALSE(casino.isWantFocus());
    EXPECT_EQ(casino.getLetterTimer(), 0);

    casino.setState(EBS_CONSTRUCTION, nullptr);
    // Sixty ticks make 3000, well past the drawn 2000, so a timer still running would have brought
    // a second letter. The one counted below is the first, still on record.
    for (int i = 0; i < 60; ++i)
        casino.update(50);
    EXPECT_EQ(stage.level.letters.size(), 1u) << "no letters while work runs on the building";
}

TEST(GBuildingPresentation, AnEmptyPlacePreviewsADescriptionTintedAndGoesBack)
{
    Stage stage;
    GBuildingNode& lot = stage.place(building("BuildingPlace", 0, 0));
    lot.previewDescription(building("Hotel", 0, 1).get());
    // Only the alpha differs from the untinted white: 0xCC is 204 of 255, or four fifths.
    EXPECT_EQ(lot.getTintColor().color, 0xCCFFFFFFu);
    EXPECT_TRUE(badge(lot, "SmileIcon")) << "the previewed building's template is shown";
    // The preview's badges replaced the place's own: the place works on the
    // ones shown, not on those the template freed.
    lot.refreshSmileIcon(true, 14);
    ASSERT_TRUE(badge(lot, "SmileIcon"));
    EXPECT_TRUE(badge(lot, "SmileIcon")->isVisible());
    EXPECT_EQ(textOf(badge(lot, "SmileIcon")), core::stringw(L"+14%"));
    // Null ends the preview and brings the full white tint back.
    lot.previewDescription(nullptr);
    EXPECT_EQ(lot.getTintColor().color, 0xFFFFFFFFu);
    GBuildingNode& hotel = stage.place(building("Hotel", 0, 1));
    hotel.previewDescription(building("Hotel2", 0, 2).get());
    EXPECT_EQ(hotel.getTintColor().color, 0xFFFFFFFFu) << "a built place shows no preview";
}

TEST(GBuildingPresentation, TheMouseHoldsAndPressesThePlaceAndIsPassedOnAfterThePress)
{
    Stage stage;
    GBuildingNode& hotel = stage.place(building("Hotel", 0, 1));
    // Nothing is drawn in this test, so the place's transform is brought up to date by hand before
    // points are tested against it.
    hotel.updateAbsoluteTransform();
    RefPtr<CEventInputMouseLeftButtonDown> downOff(new CEventInputMouseLeftButtonDown(150, 150));
    RefPtr<CEventInputMouseLeftButtonDown> downOn(new CEventInputMouseLeftButtonDown(10, 10));
    RefPtr<CEventInputMouseLeftButtonUp> upOff(new CEventInputMouseLeftButtonUp(150, 150));
    RefPtr<CEventInputMouseLeftButtonUp> upOn(new CEventInputMouseLeftButtonUp(10, 10));

    EXPECT_FALSE(hotel.onMouseDown(downOff.get())) << "a press beside the place is not its";
    EXPECT_FALSE(hotel.isPressed());
    EXPECT_TRUE(hotel.onMouseDown(downOn.get())) << "a press on the place is taken";
    EXPECT_TRUE(hotel.isPressed());
    EXPECT_FALSE(hotel.onMouseUp(upOff.get())) << "releasing is never taken";
    EXPECT_FALSE(hotel.isPressed()) << "released beside it, the place lets go";
    EXPECT_TRUE(hotel.onMouseDown(downOn.get()));
    // Read between press and release, so that events posted by the press itself are not taken for
    // those of the release.
    const u32 queued = stage.manager->getPostedEventCount();
    EXPECT_FALSE(hotel.onMouseUp(upOn.get()));
    EXPECT_GT(stage.manager->getPostedEventCount(), queued)
        << "released on it, the place is pressed through: its press goes out to the level's selection";
    EXPECT_FALSE(hotel.isPressed());

    hotel.setEnabled(false);
    EXPECT_FALSE(hotel.onMouseDown(downOn.get())) << "a disabled place takes no press";
}

TEST(GBuildingPresentation, ASignNeverShownIsNotHiddenAgainButOneShownIs)
{
    Stage stage;
    GBuildingNode& hotel = stage.place(building("Hotel", 0, 1, floatProperty("SellPrice", 5000.f)));
    BaseNode* forSale = badge(hotel, "ForSaleNode");
    ASSERT_TRUE(forSale);
    BaseNode* sign = forSale->findChild(NameId("Sign"));
    ASSERT_TRUE(sign);
    // Reads the mark left by the sign's last state: 1 untouched, 2 shown, 3 hidden.
    const auto scale = [&] { return sign->getScale().X; };
    EXPECT_EQ(scale(), 1.f) << "a place not for sale leaves its sign as the template gives it";
    hotel.setOnSale(false, 0, 1.f, false);
    EXPECT_EQ(scale(), 1.f) << "a sign that was never shown is not faded out (and so never flashes)";
    hotel.setOnSale(true, 0, 1.f, false);
    EXPECT_EQ(scale(), 2.f) << "shown";
    hotel.setOnSale(false, 0, 1.f, false);
    EXPECT_EQ(scale(), 3.f) << "and hidden again";
}

TEST(GBuildingPresentation, AWonSaleCountsThePriceDownToWhatThePlayerGot)
{
    Stage stage;
    GBuildingNode& hotel = stage.place(building("Hotel", 0, 1, floatProperty("SellPrice", 5000.f)));
    auto* price = nodeCast<GCounterTextNode>(badge(hotel, "PriceText"));
    ASSERT_TRUE(price);
    hotel.setOnSale(true, 0, 1.f, false);
    const s32 asked = static_cast<s32>(roundHalfUp(hotel.getPrice()));
    ASSERT_GT(asked, 0);
    // The expected end divides first and rounds after. Rounding the price before the division
    // could differ by one.
    const s32 got = static_cast<s32>(roundHalfUp(hotel.getPrice() / 4.f));

    // The 2 marks the sale as won and the 4 is the divisor of the price; the same place was taken
    // off sale with 0 and 1 in the sign's test, where nothing was won.
    hotel.setOnSale(false, 2, 4.f, false);
    EXPECT_TRUE(price->isCounting()) << "the price counts down rather than jumping";
    EXPECT_EQ(price->getStartValue(), asked);
    EXPECT_EQ(price->getEndValue(), got) << "down to the price over the divisor";
    // A second counter writes the expected text, so the test does not depend on how money is
    // formatted. It lives on the stack without a parent, so it must never be dropped.
    GCounterTextNode probe(ContentId(), nullptr, nullptr);
    probe.showValue(asked);
    EXPECT_EQ(price->getText(), probe.getText()) << "the count starts at the asked price";
    // One step longer than the whole count, so a single update is sure to finish it.
    price->update(static_cast<u32>(price->getCountingTime()) + 1u);
    EXPECT_FALSE(price->isCounting());
    probe.showValue(got);
    EXPECT_EQ(price->getText(), probe.getText()) << "and ends at what the player got";

    hotel.setOnSale(false, 2, 2.f, false);
    EXPECT_EQ(price->getEndValue(), static_cast<s32>(roundHalfUp(hotel.getPrice() / 2.f)))
        << "a second win counts again, to its own end";
    hotel.setOnSale(true, 0, 1.f, false);
    EXPECT_FALSE(price->isCounting()) << "a new sale stops the count and shows its own price";
    EXPECT_EQ(textOf(price), formatMoney(roundHalfUp(hotel.getPrice())));
}

TEST(GBuildingPresentation, TheServeAreaGridDrawsTheOutlineOfTheCoveredPlacesOnItsCells)
{
    Stage stage;
    // The two areas are offsets from the park. At position 0 it covers positions 1 and 2, which
    // the loop below fills.
    GBuildingNode& park = stage.place(building("Park", 3, 1, "",
                                               "<ServeArea Name=\"Park\" IncomeBonus=\"5\"><Area Value=\"1;0\"/>"
                                               "<Area Value=\"2;0\"/></ServeArea>"));
    RefPtr<GBuildingDescription> hotel = building("Hotel", 0, 1);
    // The second place stands a little off the grid's 50-unit cells.
    const core::vector3df at[] = {{100.f, 0.f, 0.f}, {205.f, 10.f, 0.f}};
    for (const core::vector3df& p : at) {
        GBuildingNode& b = stage.place(hotel);
        b.setPosition(p);
        b.setBounds(core::vector3df(100.f, 100.f, 0.f));
    }
    GSelectGridNode* grid = park.getServeAreaNode();
    ASSERT_TRUE(grid);
    park.showServeAreaEffects(park.getDescription(), false, true, -1);
    EXPECT_TRUE(grid->isVisible());
    ASSERT_TRUE(grid->hasExplicitLines()) << "the grid draws the outline, not its plain cells";

    // Two cells side by side: their shared edge leaves, six stay, each on
    // the grid's lines.
    using Segment = std::pair<std::pair<f32, f32>, std::pair<f32, f32>>;
    auto segment = [](f32 x1, f32 y1, f32 x2, f32 y2) {
        // Puts the smaller end first, so an edge compares equal whichever way it was drawn: (300,
        // 100) to (200, 100) is stored as (200, 100) to (300, 100).
        std::pair<f32, f32> a(x1, y1), b(x2, y2);
        return a < b ? Segment(a, b) : Segment(b, a);
    };
    // Two squares of 100 have eight edges. The one at x = 200 belongs to both and drops out twice,
    // which leaves six. The second square starts at 200 and not at 205, since the outline follows
    // the grid.
    const std::set<Segment> expected = {segment(100, 0, 200, 0),     segment(200, 0, 300, 0),
                                        segment(300, 0, 300, 100),   segment(300, 100, 200, 100),
                                        segment(200, 100, 100, 100), segment(100, 100, 100, 0)};
    const core::array<S2DVertex>& lines = grid->getLineVertices();
    // Two vertices make a line. The size is checked before the set is filled, because a set would
    // hide an edge drawn twice.
    ASSERT_EQ(lines.size(), 2u * expected.size());
    std::set<Segment> drawn;
    for (u32 i = 0; i + 1 < lines.size(); i += 2) {
        drawn.insert(segment(lines[i].position.X, lines[i].position.Y, lines[i + 1].position.X, lines[i + 1].position.Y));
        EXPECT_EQ(lines[i].color.color, grid->getGridColor().color) << "in the grid's colour";
    }
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(park.getServeAreaOutline().size(), expected.size());

    park.clearAllHighlights();
    EXPECT_FALSE(grid->isVisible());
}

TEST(GBuildingPresentation, TheShieldGuardsItsBuildingUntilThePlotIsEmptyAndIdle)
{
    Stage stage;
    GBuildingNode& lot = stage.place(building("BuildingPlace", 0, 0));
    // Work has to start before the shield is switched on: an empty plot that is idle would make
    // the shield cancel at its first update.
    lot.setState(EBS_CONSTRUCTION, nullptr);
    EXPECT_FALSE(lot.isEmptyIdlePlot()) << "work is under way";
    lot.setShieldEffect(true);
    auto* shield = nodeCast<GGameShieldEffect>(lot.findChild(NameId("ShieldScene"), 1));
    ASSERT_TRUE(shield) << "the shield is the real effect, cloned under the building";
    EXPECT_EQ(shield->getBuilding(), &lot);
    EXPECT_FALSE(shield->isFreeStanding());
    ASSERT_TRUE(shield->hasAllParts());
    EXPECT_TRUE(shield->update(30)) << "it flies while the building is worked on";

    // Only the building's state changes. The shield asks its building on each update, so the next
    // one ends it without a call to switch it off.
    lot.setState(EBS_IDLE, nullptr);
    EXPECT_TRUE(lot.isEmptyIdlePlot());
    EXPECT_FALSE(shield->update(30)) << "an empty idle plot has nothing to guard";
    EXPECT_EQ(shield->getChildCount(), 0u) << "the shield cancelled itself";

    GBuildingNode& hotel = stage.place(building("Hotel", 0, 1));
    EXPECT_FALSE(hotel.isEmptyIdlePlot());
    hotel.setShieldEffect(true);
    auto* guarding = nodeCast<GGameShieldEffect>(hotel.findChild(NameId("ShieldScene"), 1));
    ASSERT_TRUE(guarding);
    EXPECT_TRUE(guarding->update(30)) << "a built place keeps its shield";
    hotel.setShieldEffect(false);
    EXPECT_FALSE(hotel.findChild(NameId("ShieldScene"), 1));
}
