/*
 * Opens a tutorial controller over a screen's scene and later takes it down, with the caller's
 * RefPtr carrying it between the two calls.
 */
#include "game/map/ScreenTutorial.h"

#include "game/ui/GGameContext.h"

#include "engine/scene/SceneManager.h"

namespace game {

RefPtr<GTutorialController> openScreenTutorial(EventReceiver& screen, BaseNode* parent, GGameContext* context,
                                               ReferenceCounted* owner, XmlReader* reader)
{
    if (!parent)
        return RefPtr<GTutorialController>();
    // A missing context or manager only leaves templates null; the controller is still built,
    // loaded and hooked.
    SceneManager* manager = context ? context->getMainSceneManager() : nullptr;
    TemplateCollectionNode* templates = manager ? manager->getTemplateCollection() : nullptr;
    RefPtr<GTutorialController> tutorial(new GTutorialController(parent, templates, owner));
    tutorial->loadTutorial(reader, nullptr);
    screen.addPreHandler(tutorial.get());
    return tutorial;
}

void closeScreenTutorial(EventReceiver& screen, RefPtr<GTutorialController>& tutorial)
{
    if (!tutorial)
        return;
    // This second reference keeps the controller alive through unhooking and stop() once the
    // caller's field has let go.
    RefPtr<GTutorialController> ending = tutorial;
    tutorial = RefPtr<GTutorialController>();
    screen.removePreHandler(ending.get());
    ending->stop();
}

} // namespace game
