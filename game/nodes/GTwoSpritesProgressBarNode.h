#pragma once
// GTwoSpritesProgressBarNode: a progress bar drawn from two pictures of the
// bar's size laid over it: "AtlasTexture2" shows over the part the value
// has reached, "AtlasTexture1" over the rest, neither scaled. A bar wider
// than high (or square) fills from the left, a higher one from the bottom.
//
// The two pictures are sprites the bar makes for itself: unlisted children
// (never saved, never cloned with the bar's children), each cropping its
// picture to its bounds, drawn before the bar's template and children. The
// sprites are laid out again whenever the range or the value is set and
// after a copy; a change of the bar's Bounds alone waits for the next.
// The bar holds both sprites and releases them when it dies. Class name
// "GTwoSpritesProgressBarNode". Main thread only.

#include "game/ui/GameClassIds.h"

#include "engine/scene/ProgressBarNode.h"

namespace engine {
class CAtlasTexture;
class SpriteNode;
}

namespace game {

class GTwoSpritesProgressBarNode : public NodeClass<GTwoSpritesProgressBarNode, BaseProgressBarNode> {
public:
    static constexpr u32 TYPE_ID = GCI_TWO_SPRITES_PROGRESS_BAR_NODE;
    static constexpr char CLASS_NAME[] = "GTwoSpritesProgressBarNode";

    GTwoSpritesProgressBarNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GTwoSpritesProgressBarNode() override;

    void render(RenderList& renderList) override;
    void updateAbsoluteTransform() override;
    void updateAbsoluteColor() override;
    void copyFrom(BaseNode* source, SceneManager* sceneManager) override;
    void updateProgress() override;

    static const PropertyTable& getClassPropertyTable();

    CAtlasTexture* getAtlasTexture1() const;
    void setAtlasTexture1(CAtlasTexture* frame);
    CAtlasTexture* getAtlasTexture2() const;
    void setAtlasTexture2(CAtlasTexture* frame);
    // The part not reached yet (1) and the part reached (2).
    SpriteNode* getSprite1() const { return sprite1; }
    SpriteNode* getSprite2() const { return sprite2; }

private:
    SpriteNode* sprite1 = nullptr;
    SpriteNode* sprite2 = nullptr;
};

} // namespace game
