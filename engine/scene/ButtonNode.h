#pragma once
// ButtonNode: a control whose look comes entirely from its template and
// which shows a text and an image in two nodes of that template: its direct
// children named "Text" (a text node) and "Image" (a sprite node), bound
// again (and grabbed) each time the template is applied. The button keeps
// its Text (which may hold dictionary tags; the text node translates them)
// and its Image (an atlas frame, held with a reference) whether or not a
// template shows them. A button takes the focus when it is hovered. The
// game's own buttons derive from it. Class name "ButtonNode", type id 9.
//
// BackButtonNode: a button that takes the current scene back to the scene
// it was opened from ("NavBackFrom", "NavBackTo") when its press completes;
// the pressed event still climbs to the scene like any button's. Class name
// "BackButtonNode", type id 10.

#include "engine/scene/ControlNode.h"

namespace engine {

class CAtlasTexture;
class SpriteNode;
class TextNode;

class ButtonNode : public NodeClass<ButtonNode, ControlNode> {
public:
    static constexpr u32 TYPE_ID = ENT_BUTTON_NODE;
    static constexpr char CLASS_NAME[] = "ButtonNode";

    ButtonNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~ButtonNode() override;

    bool onLanguageChanged(CEventLanguageChanged* event) override;
    // Restyles the button, then binds the template's "Text" and "Image".
    void applyTemplate() override;

    static const PropertyTable& getClassPropertyTable();

    void setText(const core::stringw& text);
    const core::stringw& getText() const { return text; }
    // Holds the frame (null: none) and shows it in the image node.
    void setImage(CAtlasTexture* frame);
    CAtlasTexture* getImage() const;
    TextNode* getTextNode() const;
    SpriteNode* getImageNode() const;

private:
    void releaseParts();

    core::stringw text;
    CAtlasTexture* image = nullptr;
    TextNode* textNode = nullptr;
    SpriteNode* imageNode = nullptr;
};

class BackButtonNode : public NodeClass<BackButtonNode, ButtonNode> {
public:
    static constexpr u32 TYPE_ID = ENT_BACK_BUTTON_NODE;
    static constexpr char CLASS_NAME[] = "BackButtonNode";

    using NodeClass::NodeClass;

    // Its own CEventNodePressed: the current scene goes back one step.
    virtual bool onBackPressed(CEventNodePressed* event);
    static const EventMap& getEventMap();
};

} // namespace engine
