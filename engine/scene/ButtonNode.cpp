// ButtonNode and BackButtonNode
//   - construction, identity and reflection
//   - text, image and their template nodes
//   - properties and copying
//   - the back button

#include "engine/scene/ButtonNode.h"

#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ContentPropertyData.h"
#include "engine/scene/NodeProperties.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"

namespace engine {

namespace {

struct ButtonNames {
    const NameId text{"Text"};
    const NameId image{"Image"};
    const core::stringc textKey{"Text"};
    const core::stringc imageKey{"Image"};
};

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
    releaseParts();
    if (image)
        image->drop();
}

const PropertyTable& ButtonNode::getClassPropertyTable()
{
    static const PropertyTable table = PropertyTable::derivedFrom(ControlNode::getClassPropertyTable())
                                           .add<&ButtonNode::setText, &ButtonNode::text>("Text")
                                           .add<&ButtonNode::setImage, &ButtonNode::getImage>("Image");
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
    RefPtr<ButtonNode> self = RefPtr<ButtonNode>::share(this);
    ControlNode::applyTemplate();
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
    setText(text);
    setImage(image);
}

bool ButtonNode::onLanguageChanged(CEventLanguageChanged* event)
{
    ControlNode::onLanguageChanged(event);
    if (textNode)
        textNode->setText(text);
    return false;
}

// ---- Properties and copying ----------------------------------------------------------

void ButtonNode::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    if (!source || source == this)
        return;
    RefPtr<BaseNode> held = RefPtr<BaseNode>::share(source);
    ControlNode::copyFrom(source, sceneManager);
    if (ButtonNode* button = nodeCast<ButtonNode>(source)) {
        setText(button->text);
        setImage(button->image);
    }
}

void ButtonNode::saveProperties(Properties* properties)
{
    if (!properties)
        return;
    ControlNode::saveProperties(properties);
    const ButtonNames& names = buttonNames();
    if (!text.empty())
        properties->addStringW(names.textKey, text);
    if (image)
        addAtlasTexture(*properties, names.imageKey, image);
}

void ButtonNode::loadProperties(Properties* properties)
{
    if (!properties)
        return;
    ControlNode::loadProperties(properties);
    const ButtonNames& names = buttonNames();
    core::stringw loadedText;
    if (loadPropertyValue(properties, names.textKey, loadedText))
        setText(loadedText);
    RefPtr<CAtlasTexture> frame;
    if (loadPropertyValue(properties, names.imageKey, frame))
        setImage(frame.get());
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
    if (event->getControl() != this)
        return false;
    if (SceneNode* scene = manager ? manager->getCurrentScene() : nullptr) {
        const SceneStateNames& states = sceneStates();
        RefPtr<SceneNode>::share(scene)->navigateBack(0, states.navBackFrom, states.navBackTo);
    }
    return false;
}

} // namespace engine
