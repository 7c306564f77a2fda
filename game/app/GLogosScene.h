#pragma once
// GLogosScene: the first scene ("scenes/LogosScene.vscn"). On entering it
// loads the dictionary "strings/Dictionary.xml", sets the window caption
// from its "TitleName" and the thousands delimiter; then it shows the logos
// of the application's logo queue (logos/Logos.xml) one after the other,
// each for its Time, cross-fading between two layers: the child "Scene"
// holds "Logo2", which shows the logo of the moment, and "Logo1", which
// takes a copy of the previous one while it fades out. Each layer has a
// background rectangle "Bg" (a GRectangleNode, tinted with the logo's
// BgColor) and a sprite "Logo"; the scene file's states "Swap" (both
// layers) and "Swap0" (layer 2, for the first logo) make the fades. A
// stretched logo is scaled to fit 1024 x 768 and centred; any other is
// centred at its own size. Escape or a left click ends a skippable logo at
// once. When the queue is empty the last logo fades out for 1000 ms, and
// the game goes on to the loading screen (mode 0: the main menu), whose
// scene is loaded at the fade-out's second update and held until the scene
// ends, so that its pictures and fonts are ready when it opens. A logo's
// BgColor becomes its background rectangle's fill colour: the scene file's
// fades work on the rectangles' tint, which multiplies it.
//
// Missing children only skip the copying and fading that need them; the
// timing runs all the same. Class name "GLogosScene", type id 2002.

#include "game/ui/GBaseSceneNode.h"

namespace engine {
class SpriteNode;
}

namespace game {

class GRectangleNode;

// Where a logo of the image's size goes on a layer: stretched (and with a
// size), scaled to fit 1024 x 768 by its longer side and centred on the
// screen, drawn over the sprite's bounds; otherwise centred on the layer at
// the image's own size (the sprite takes it).
struct GLogoPlacement {
    core::vector2df position;
    core::vector2df size;
    s32 stretch;
};
GLogoPlacement placeLogo(const core::dimension2d<u32>& imageSize, bool stretched, const core::vector3df& layerBounds);

class GLogosScene : public NodeClass<GLogosScene, GBaseSceneNode> {
public:
    static constexpr u32 TYPE_ID = GCI_LOGOS_SCENE;
    static constexpr char CLASS_NAME[] = "GLogosScene";

    GLogosScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    void onLoaded() override;
    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool onSceneChanged(CEventSceneSwitchFinished* event) override;
    bool onKeyUp(CEventInputKeyUp* event) override;
    // A left button down ends a skippable logo and goes no further.
    bool routeToChildren(u32 phase, CEvent* event) override;
    bool update(u32 elapsedMs) override;

    // Shows the next logo of the queue; false when it was empty (the last
    // logo then fades out).
    bool showNextLogo();
    // Loads the dictionary, sets the caption and the thousands delimiter.
    void loadDictionary();
    // Ends the logo on screen when it is skippable; always true.
    virtual bool skipLogo(CEvent* event);

    bool isSkippable() const { return skippable; }
    s32 getRemaining() const { return remaining; }
    bool isFinished() const { return finished; }

private:
    // The second layer's logo is copied to the first, which fades it out
    // ("Swap"); nothing without the first layer's children.
    void moveShownLogoToLayerOne();
    void preloadLoadingScreen();

    bool skippable = false;
    s32 remaining = 0;
    BaseNode* layer1 = nullptr;
    BaseNode* layer2 = nullptr;
    GRectangleNode* background1 = nullptr;
    GRectangleNode* background2 = nullptr;
    SpriteNode* image1 = nullptr;
    SpriteNode* image2 = nullptr;
    bool finished = false;
    RefPtr<SceneNode> loadingScreen;
    bool loadingScreenAsked = false;
};

} // namespace game
