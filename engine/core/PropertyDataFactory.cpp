#include "engine/core/PropertyDataFactory.h"

#include "engine/core/EngineServices.h"
#include "engine/core/Properties.h"

namespace engine {

namespace {

template <class Kind>
CPropertyData* createEmpty(CContentManager*)
{
    return new Kind();
}

} // namespace

PropertyDataFactory::PropertyDataFactory()
{
    registerType(L"bool", &createEmpty<CPropertyDataBool>);
    registerType(L"int", &createEmpty<CPropertyDataInt>);
    registerType(L"float", &createEmpty<CPropertyDataFloat>);
    registerType(L"color", &createEmpty<CPropertyDataColor>);
    registerType(L"colorf", &createEmpty<CPropertyDataColorf>);
    registerType(L"vector2d", &createEmpty<CPropertyDataVector2d>);
    registerType(L"vector3d", &createEmpty<CPropertyDataVector3d>);
    registerType(L"rect", &createEmpty<CPropertyDataRect>);
    registerType(L"string", &createEmpty<CPropertyDataString>);
    registerType(L"stringw", &createEmpty<CPropertyDataStringW>);
    registerType(L"stringwArray", &createEmpty<CPropertyDataStringWArray>);
    // "font", "atlasTexture" and "sound" join here with the content kinds.
    registerType(L"properties", &createEmpty<CPropertyDataProperties>);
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
