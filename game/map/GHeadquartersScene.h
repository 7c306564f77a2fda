#pragma once
// GHeadquartersScene: the player's headquarters
// ("scenes/HeadquartersScene.vscn"): a picture of parts bought one by one,
// one part for each gold medal won from the fourth level on, and a rank
// board that replays the rating earned since the last visit through the
// ranks reached.
//
// Parts: every node of "Upgrades" whose name starts with "up"; a part
// inside another stays hidden until the outer one is bought. Each has a
// "HitArea" child that decides hovering; its states are "CanBeBuy",
// "CanBeBuySelected" (hovered), "Buy" (just bought) and "AlreadyBought".
// A purchase is stored in the profile at once ("BoughtHQUpgrades"). The
// rank board ("RankLabel": "TotalRank", "TotalRating", "NextRank",
// "RankProgressBarEffect", "RankProgressBar" with "ProgressBg" and
// "Progress") plays a queue of segments, one per rank touched, from
// "LastHQShownRating" to the sum of "Ratings"; leaving stores the sum.
//
// Leaving (the back button, Escape) goes back to the map it was opened
// from, else on to the next level's comic, the main menu (after the final
// credits) or the map. The developer key R (developer mode only) empties
// the bought parts. One tutorial ("scenes/HQTutorial1.xml"): while it runs
// only "up02" shows and clicks buy nothing for the first 5 s.
//
// The tutorial controller is owned (one reference); node pointers point
// into the scene's own tree. Class name "GHeadquartersScene", type id 2018.
// Main thread only.

#include "game/ui/GBaseSceneNode.h"

#include "game/meta/GLevelScores.h"

namespace engine {
class TextNode;
class XmlReader;
}

namespace game {

class GCounterTextNode;
class GTutorialController;

class GHeadquartersScene : public NodeClass<GHeadquartersScene, GBaseSceneNode> {
public:
    static constexpr u32 TYPE_ID = GCI_HEADQUARTERS_SCENE;
    static constexpr char CLASS_NAME[] = "GHeadquartersScene";
    static constexpr u32 MAX_HIT_AREAS = 100;
    static constexpr s32 TUTORIAL_PURCHASE_LOCK_MS = 5000;

    // One rank's part of the rank board's replay; times in ms. Each delay
    // counts down and its action runs once when it passes below 0.
    struct RankSegment {
        f32 fromFraction = 0.f;
        f32 toFraction = 0.f;
        s32 ratingStart = 0;
        s32 ratingEnd = 0;
        s32 rankRatingTo = 0;
        core::stringw rankName;
        core::stringw nextRankName;
        f32 duration = 5000.f;
        f32 elapsed = 0.f;
        f32 rankInDelay = 20.f;
        f32 rankOutDelay = 4300.f;
        f32 rankTextDelay = 1.f;
        f32 counterDelay = 1.f;
        f32 effectDelay = 4800.f;
        f32 nextRankDelay = 10.f;

        // Shortens the times by the share of the range the bar crosses (at
        // least 0.2 of them).
        void scaleTiming();
    };

    struct Part {
        BaseNode* node = nullptr;
        s32 lastState = -1;
    };

    GHeadquartersScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GHeadquartersScene() override;

    void onLoaded() override;
    bool onKeyUp(CEventInputKeyUp* event) override;
    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool onSceneChanged(CEventSceneSwitchFinished* event) override;
    bool onNodePressed(CEventNodePressed* event) override;
    bool update(u32 elapsedMs) override;
    bool routeToChildren(u32 phase, CEvent* event) override;

    // The queue from total rating a to b over the ranks (sorted ascending).
    static core::array<RankSegment> buildRankSegments(const core::array<GRank>& ranks, s32 a, s32 b);

    void trackPartHover(const core::vector2df& mouse);
    void buyHoveredPart(const core::vector2df& mouse);
    void refreshPartStates();
    void leave();

    const core::array<Part>& getParts() const { return parts; }
    const core::array<NameId>& getBought() const { return bought; }
    const core::array<RankSegment>& getRankSegments() const { return segments; }
    BaseNode* getHoveredPart() const { return hoveredPart; }
    bool canBuy() const { return canBuyPart; }
    s32 getPurchaseLock() const { return purchaseLock; }
    GTutorialController* getTutorial() const { return tutorial.get(); }
    u32 getHoverCount() const { return hoverCount; }

private:
    void bindChildren();
    void readBoughtHQUpgrades();
    void collectParts(BaseNode* node, bool clearFirst);
    void collectPartsBelow(BaseNode* node);
    s32 countGoldMedals() const;
    bool isBought(NameId name) const;
    bool isPart(const BaseNode* node) const;
    void hoverPart(BaseNode* part);
    void unhoverPart(BaseNode* part);
    void setPartState(Part& part, NameId state);
    void destroyTutorial();
    void setUpRankBoard();
    void updateRankBoard(f32 dt);
    void setBar(f32 fraction);
    void showNextRank(const core::stringw& name, s32 ratingTo);
    void showRating(s32 rating);

    RefPtr<GTutorialController> tutorial;
    core::stringc tutorialFlagKey;
    BaseNode* innerScene = nullptr;
    BaseNode* upgrades = nullptr;
    core::array<NameId> bought;
    core::array<NameId> boughtThisVisit;
    core::array<NameId> tutorialParts;
    core::array<Part> parts;
    core::array<BaseNode*> hitAreas;
    TextNode* totalRank = nullptr;
    GCounterTextNode* totalRating = nullptr;
    TextNode* nextRank = nullptr;
    BaseNode* progressEffect = nullptr;
    BaseNode* progressBg = nullptr;
    BaseNode* progress = nullptr;
    core::array<RankSegment> segments;
    BaseNode* hoveredPart = nullptr;
    bool canBuyPart = false;
    s32 purchaseLock = -1;
    // The hit areas the mouse is over, and how many, for this visit.
    bool hitAreaHovered[MAX_HIT_AREAS] = {};
    u32 hoverCount = 0;
};

} // namespace game
