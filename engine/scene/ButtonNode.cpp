// ButtonNode and BackButtonNode
//   - construction, identity and reflection
//   - text, image and their template nodes
//   - the back button

#include "engine/scene/ButtonNode.h"

#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ContentPropertyData.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"

namespace engine {

namespace {

struct ButtonNames {
    const NameId text{"Text"};
    const NameId image{"Image"};
};

// The names are built on the first call, not at program start, so they don't depend on the order
// in which static objects of other files are initialized.
const ButtonNames& buttonNames()
{
    static const ButtonNames names;
    return names;
}

} // namespace

// ---- Construction, identity and reflection -----------------------------------

ButtonNode::ButtonNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    setFocusOnHover(true);
}

ButtonNode::~ButtonNode()
{
    // Drops the template nodes only. The image has its own reference, which has to survive a
    // change of template, so it is dropped separately here.
    releaseParts();
    if (image)
        image->drop();
}

const PropertyTable& ButtonNode::getClassPropertyTable()
{
    static const PropertyTable table = PropertyTable::derivedFrom(ControlNode::getClassPropertyTable())
                                           .add<&ButtonNode::setText, &ButtonNode::text>("Text", core::stringw())
                                           .add<&ButtonNode::setImage, &ButtonNode::getImage>("Image", nullptr);
    return table;
}

// ---- Text, image and their template nodes ----------------------------------------

CAtlasTexture* ButtonNode::getImage() const
{
    return image;
}

TextNode* ButtonNode::getTextNode() const
{
    return textNode;
}

SpriteNode* ButtonNode::getImageNode() const
{
    return imageNode;
}

void ButtonNode::setText(const core::stringw& value)
{
    text = value;
    if (textNode)
        textNode->setText(text);
}

void ButtonNode::setImage(CAtlasTexture* frame)
{
    // The new frame is grabbed before the old one is dropped, so a frame kept alive only through
    // the old one survives the swap. Setting the same frame leaves the counts alone but still
    // reaches the image node below; applyTemplate relies on this.
    if (frame != image) {
        if (frame)
            frame->grab();
        if (image)
            image->drop();
        image = frame;
    }
    if (imageNode)
        imageNode->setAtlasTexture(image);
}

void ButtonNode::releaseParts()
{
    if (textNode)
        textNode->drop();
    if (imageNode)
        imageNode->drop();
    textNode = nullptr;
    imageNode = nullptr;
}

void ButtonNode::applyTemplate()
{
    if (!getSceneManager())
        return;
    // Keeps the button alive to the end of the function, since its members are used after the base
    // call even if that call drops the last other reference.
    RefPtr<ButtonNode> self = RefPtr<ButtonNode>::share(this);
    ControlNode::applyTemplate();
    // Clears both pointers before the lookup. With no template root, or no matching child, they
    // stay null and the setters below merely keep their values.
    releaseParts();
    if (ControlNode* root = getTemplateRoot()) {
        const ButtonNames& names = buttonNames();
        textNode = nodeCast<TextNode>(root->findChild(names.text, 1));
        imageNode = nodeCast<SpriteNode>(root->findChild(names.image, 1));
        if (textNode)
            textNode->grab();
        if (imageNode)
            imageNode->grab();
    }
    // Both setters get the button's own stored values, which changes nothing in the button but
    // fills the newly bound nodes.
    setText(text);
    setImage(image);
}

bool ButtonNode::onLanguageChanged(CEventLanguageChanged* event)
{
    ControlNode::onLanguageChanged(event);
    // Hands over the unchanged text once more, so that the node translates its tags for the new
    // language.
    if (textNode)
        textNode->setText(text);
    return false;
}

// ---- The back button ----------------------------------------------------------------

const EventMap& BackButtonNode::getEventMap()
{
    static const EventMap map = EventMap::derivedFrom(ControlNode::getEventMap()).on<&BackButtonNode::onBackPressed>();
    return map;
}

bool BackButtonNode::onBackPressed(CEventNodePressed* event)
{
    SceneManager* manager = getSceneManager();
    // The pressed event of a control below this one can climb through here too; it must not
    // navigate.
    if (event->getControl() != this)
        return false;
    if (SceneNode* scene = manager ? manager->getCurrentScene() : nullptr) {
        const SceneStateNames& states = sceneStates();
        // The temporary reference holds the scene until navigateBack has returned, even if the
        // change of scene releases it.
        RefPtr<SceneNode>::share(scene)->navigateBack(0, states.navBackFrom, states.navBackTo);
    }
    return false;
}

} // namespace engine
