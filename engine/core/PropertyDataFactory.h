#pragma once
// PropertyDataFactory: makes an empty property value from its type name, the
// element name of a value in XML, so that a Properties collection can read
// values of every kind. Names are compared exactly ("int", not "Int").
//
// The constructor registers the core's kinds; the libraries above add
// theirs through their registration lists when the services hub is made
// (EngineServices). Registration never replaces, so a name keeps the first
// creator registered under it. A creator hands back a new value with count
// 1; the kinds that keep a content manager (content references, nested
// collections) get the one given to it, the others ignore it. One factory
// serves the process; it is only read once the hub is built. Main thread
// only.

#include "engine/core/PropertyData.h"

namespace engine {

class CContentManager;

using PropertyDataCreator = CPropertyData* (*)(CContentManager* contentManager);

class PropertyDataFactory : public ReferenceCounted {
public:
    PropertyDataFactory();
    ~PropertyDataFactory() override;
    PropertyDataFactory(const PropertyDataFactory&) = delete;
    PropertyDataFactory& operator=(const PropertyDataFactory&) = delete;

    void registerType(const core::stringw& typeName, PropertyDataCreator creator);
    // Registers a kind (a PropertyDataKind) under its own type name.
    template <class Kind>
    void registerKind()
    {
        registerType(Kind::TYPE_NAME, &Kind::createForFactory);
    }
    // A new value (count 1) of that type name, or null for a name nobody
    // registered.
    CPropertyData* create(const core::stringw& typeName, CContentManager* contentManager = nullptr) const;

private:
    struct Creator {
        core::stringw typeName;
        PropertyDataCreator create;
    };
    // In the order of registration. There are a few dozen kinds at most,
    // whose names mostly differ in length: a search compares lengths first,
    // which is quicker than a tree of names.
    core::array<Creator> creators;

    PropertyDataCreator findCreator(const core::stringw& typeName) const;
};

// The factory of the services hub (EngineServices), which Properties reads
// values with.
PropertyDataFactory& getPropertyDataFactory();

} // namespace engine
