#pragma once
// MessageBoxNode: the modal message box: a small scene with a title, a body
// text and a row of buttons, laid out entirely by a template of the scene
// manager's template collection. The scene manager makes one for a scene
// (SceneManager::showMessageBox), gives it its template name and texts,
// places it over the scene and plays "NavTo". Its parts are the template's
// direct children named "TitleText" and "BodyText" (text nodes) and every
// button named "Button", in child order; they are bound (and grabbed) each
// time the template is applied, and show the texts stored here. The first
// press of one of its buttons records the button's index and takes the box
// back ("NavBackFrom"); once it has left, the scene manager posts the index
// to the scene that opened it (CEventMessageBoxResult).
//
// Texts may be dictionary tags: the text nodes translate them. A clone
// copies the scene, not the texts or the result. Class name
// "MessageBoxNode", type id 7.

#include "engine/scene/SceneNode.h"

namespace engine {

class ButtonNode;
class TextNode;

class MessageBoxNode : public NodeClass<MessageBoxNode, SceneNode> {
public:
    static constexpr u32 TYPE_ID = ENT_MESSAGE_BOX_NODE;
    static constexpr char CLASS_NAME[] = "MessageBoxNode";

    MessageBoxNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~MessageBoxNode() override;

    void applyTemplate() override;
    // Event 65 from one of the box's buttons: records it and goes back.
    virtual bool onButtonPressed(CEventNodePressed* event);

    // What the children do not take goes to the buttons, which stand in
    // the (unlisted) template root.
    bool routeToChildren(u32 phase, CEvent* event) override;
    static const EventMap& getEventMap();

    void setTitleText(const core::stringw& text);
    void setBodyText(const core::stringw& text);
    // One text per button in order; the buttons beyond the texts show none.
    void setButtonTexts(const core::array<core::stringw>& texts);
    const core::stringw& getTitleText() const { return titleText; }
    const core::stringw& getBodyText() const { return bodyText; }
    const core::array<core::stringw>& getButtonTexts() const { return buttonTexts; }
    // The index of the pressed button; 0 until one is pressed.
    s32 getResult() const { return result; }
    u32 getButtonCount() const { return buttons.size(); }
    ButtonNode* getButton(u32 index) const { return index < buttons.size() ? buttons[index] : nullptr; }

private:
    void releaseParts();
    void showButtonTexts();

    s32 result = 0;
    core::stringw titleText;
    core::stringw bodyText;
    core::array<core::stringw> buttonTexts;
    TextNode* titleNode = nullptr;
    TextNode* bodyNode = nullptr;
    core::array<ButtonNode*> buttons;
};

} // namespace engine
