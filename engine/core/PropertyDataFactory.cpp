/*
 * Pairs type names with creator functions in a linear list and makes property values from it. The
 * constructor fills the list through registerType, which uses the same findCreator search as
 * create, there to turn away names already taken.
 */
#include "engine/core/PropertyDataFactory.h"

#include "engine/core/EngineServices.h"
#include "engine/core/Properties.h"

#include <cwchar>

namespace engine {

// The kinds of the engine's core, in this order; the libraries above add
// their own (content references) when they give the services hub their
// registration lists.
PropertyDataFactory::PropertyDataFactory()
{
    registerKind<CPropertyDataBool>();
    registerKind<CPropertyDataInt>();
    registerKind<CPropertyDataFloat>();
    registerKind<CPropertyDataColor>();
    registerKind<CPropertyDataColorf>();
    registerKind<CPropertyDataVector2d>();
    registerKind<CPropertyDataVector3d>();
    registerKind<CPropertyDataRect>();
    registerKind<CPropertyDataString>();
    registerKind<CPropertyDataStringW>();
    registerKind<CPropertyDataStringWArray>();
    registerKind<CPropertyDataProperties>();
}

PropertyDataFactory::~PropertyDataFactory() = default;

void PropertyDataFactory::registerType(const core::stringw& typeName, PropertyDataCreator creator)
{
    // A null creator is dropped silently, so null from findCreator can only mean an unknown name.
    if (creator && !findCreator(typeName))
        creators.push_back(Creator{typeName, creator});
}

CPropertyData* PropertyDataFactory::create(const core::stringw& typeName, CContentManager* contentManager) const
{
    const PropertyDataCreator creator = findCreator(typeName);
    return creator ? creator(contentManager) : nullptr;
}

PropertyDataCreator PropertyDataFactory::findCreator(const core::stringw& typeName) const
{
    const u32 length = typeName.size();
    for (u32 i = 0; i < creators.size(); ++i) {
        const core::stringw& name = creators[i].typeName;
        // Equal lengths must be established first, since wmemcmp reads that many characters from
        // both strings; "int" against "float" stops at 3 versus 5.
        if (name.size() == length && std::wmemcmp(name.c_str(), typeName.c_str(), length) == 0)
            return creators[i].create;
    }
    return nullptr;
}

PropertyDataFactory& getPropertyDataFactory()
{
    // The hub's pointer is dereferenced unchecked, so the hub must already hold its factory when
    // this is called.
    return *EngineServices::getInstance()->getPropertyDataFactory();
}

} // namespace engine
