/*
 * Binds a modal box's texts to nodes of its template and turns a button press into a result index.
 * The texts are stored in the box, so they can be set before a template exists: applyTemplate
 * finds the nodes and fills them, and later setter calls reach the bound nodes at once. Each bound
 * node is held by a reference that releaseParts gives back, on rebinding and on destruction.
 * Events the base class leaves are offered to the buttons.
 */
#include "engine/scene/MessageBoxNode.h"

#include "engine/scene/ButtonNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TextNode.h"

namespace engine {

namespace {

struct MessageBoxParts {
    const NameId title{"TitleText"};
    const NameId body{"BodyText"};
    const NameId button{"Button"};
};

const MessageBoxParts& parts()
{
    static const MessageBoxParts names;
    return names;
}

} // namespace

MessageBoxNode::MessageBoxNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

MessageBoxNode::~MessageBoxNode()
{
    releaseParts();
}

const EventMap& MessageBoxNode::getEventMap()
{
    static const EventMap map = EventMap::derivedFrom(SceneNode::getEventMap()).on<&MessageBoxNode::onButtonPressed>();
    return map;
}

void MessageBoxNode::setTitleText(const core::stringw& text)
{
    titleText = text;
    if (titleNode)
        titleNode->setText(titleText);
}

void MessageBoxNode::setBodyText(const core::stringw& text)
{
    bodyText = text;
    if (bodyNode)
        bodyNode->setText(bodyText);
}

void MessageBoxNode::setButtonTexts(const core::array<core::stringw>& texts)
{
    buttonTexts = texts;
    showButtonTexts();
}

void MessageBoxNode::showButtonTexts()
{
    // Texts beyond the last button are not shown but stay stored, so a later template with more
    // buttons can use them.
    for (u32 i = 0; i < buttons.size(); ++i)
        buttons[i]->setText(i < buttonTexts.size() ? buttonTexts[i] : core::stringw());
}

void MessageBoxNode::releaseParts()
{
    if (titleNode)
        titleNode->drop();
    if (bodyNode)
        bodyNode->drop();
    // Cleared after the drop, so that a second call, as from the destructor, gives back nothing
    // twice.
    titleNode = nullptr;
    bodyNode = nullptr;
    for (u32 i = 0; i < buttons.size(); ++i)
        buttons[i]->drop();
    buttons.clear();
}

void MessageBoxNode::applyTemplate()
{
    if (!getSceneManager())
        return;
    // Keeps the box alive to the end of the call, even if applying the template drops other
    // references to it.
    RefPtr<MessageBoxNode> self = RefPtr<MessageBoxNode>::share(this);
    ControlNode::applyTemplate();
    // The old parts are released only after the base call; until then their references keep the
    // pointers valid.
    releaseParts();
    if (ControlNode* root = getTemplateRoot()) {
        const MessageBoxParts& names = parts();
        titleNode = nodeCast<TextNode>(root->findChild(names.title, 1));
        bodyNode = nodeCast<TextNode>(root->findChild(names.body, 1));
        if (titleNode)
            titleNode->grab();
        if (bodyNode)
            bodyNode->grab();
        for (u32 i = 0; i < root->getChildCount(); ++i) {
            ButtonNode* button = nodeCast<ButtonNode>(root->getChild(i));
            if (button && button->getName() == names.button) {
                button->grab();
                buttons.push_back(button);
            }
        }
    }
    if (titleNode)
        titleNode->setText(titleText);
    if (bodyNode)
        bodyNode->setText(bodyText);
    showButtonTexts();
}

bool MessageBoxNode::onButtonPressed(CEventNodePressed* event)
{
    for (u32 i = 0; i < buttons.size(); ++i) {
        if (buttons[i] != event->getControl())
            continue;
        // Set before navigating, so the index is in place whenever the box's departure is handled.
        result = s32(i);
        const SceneStateNames& states = sceneStates();
        navigateBack(0, states.navBackFrom, states.navBackTo);
        return true;
    }
    return false;
}

bool MessageBoxNode::routeToChildren(u32 phase, CEvent* event)
{
    if (ControlNode::routeToChildren(phase, event))
        return true;
    // The list may change while a button handles the event.
    core::array<ButtonNode*> targets(buttons);
    // The copied array holds plain pointers; without these references, a handler that applies the
    // template again could free a button still to be visited.
    for (u32 i = 0; i < targets.size(); ++i)
        targets[i]->grab();
    bool handled = false;
    for (u32 i = 0; i < targets.size() && !handled; ++i)
        handled = targets[i]->deliver(phase, event);
    for (u32 i = 0; i < targets.size(); ++i)
        targets[i]->drop();
    return handled;
}

} // namespace engine
