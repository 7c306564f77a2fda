#include "engine/core/PropertyDataFactory.h"

#include "engine/core/EngineServices.h"
#include "engine/core/Properties.h"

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

PropertyDataFactory::~PropertyDataFactory() { creators.clear(); }

void PropertyDataFactory::registerType(const core::stringw& typeName, PropertyDataCreator creator)
{
    if (creator)
        creators.insert(typeName, creator);
}

CPropertyData* PropertyDataFactory::create(const core::stringw& typeName, CContentManager* contentManager) const
{
    TreeMap<core::stringw, PropertyDataCreator>::ConstIterator it = creators.find(typeName);
    return it.atEnd() ? nullptr : it.getValue()(contentManager);
}

PropertyDataFactory& getPropertyDataFactory()
{
    return *EngineServices::getInstance()->getPropertyDataFactory();
}

} // namespace engine
