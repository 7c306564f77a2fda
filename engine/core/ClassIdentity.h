#pragma once
// ClassIdentity: the identity block of a reflected class family (nodes,
// animator items, particle emitters), written once. A class derives through
// it and declares its own TYPE_ID and CLASS_NAME:
//
//   class SpriteNode : public NodeClass<SpriteNode, BaseNode> {
//   public:
//       static constexpr u32 TYPE_ID = ENT_SPRITE_NODE;
//       static constexpr char CLASS_NAME[] = "SpriteNode";
//       ...
//   };
//
// It answers that id and name, is a kind of its own id and of every kind
// Base is, and lends the property table that Derived's scope names (its own
// when it declares one, else the nearest base's). Base's constructors are
// inherited, so a class constructs it with Base's arguments.

#include "engine/core/PropertyTable.h"

namespace engine {

template <class Derived, class Base>
class ClassIdentity : public Base {
public:
    using Base::Base;

    const PropertyTable& getPropertyTable() const override { return Derived::getClassPropertyTable(); }
    const core::stringc& getClassName() const override
    {
        static const core::stringc name(Derived::CLASS_NAME);
        return name;
    }
    const core::stringw& getClassNameW() const override
    {
        static const core::stringw name(Derived::CLASS_NAME);
        return name;
    }
    u32 getTypeId() const override { return Derived::TYPE_ID; }
    bool isKindOf(u32 typeId) const override { return typeId == Derived::TYPE_ID || Base::isKindOf(typeId); }
};

} // namespace engine
