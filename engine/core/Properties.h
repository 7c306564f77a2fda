#pragma once
// Properties: an ordered collection of named property values, the unit in
// which reflected state is stored: the "Properties" element of every node
// in a scene file, animation items' values, profile parameters, and the
// game's configuration records.
//
// Items keep the order in which they were added; that is the order of
// writing and of index access. Names are compared exactly. add never
// replaces: a second item of the same name is appended, and from then on
// the name finds the later item (the earlier one is still written and
// reachable by index). set replaces the value of the item the name finds,
// so a value keeps its place when it changes.
//
// The collection holds one reference to each value; get and getValueAt
// share the stored value, so changing it in place changes the collection.
// A value may be null (an element whose name is no type name). The content
// manager is what content kinds read names with; it is not counted.
//
// In XML the collection is one element (by default "Properties") whose
// children are the values, each written by its own writeXml:
//   <Properties>
//       <vector3d Name="Position" Value="10.000000;20.000000;0.000000" />
//   </Properties>
//
// Typed getters give 0, false, 0.0 or the empty text for a missing name, a
// null value or a value of another kind (getString and getStringW take the
// text form of any kind). Main thread only.
//
// Names are interned in the name table (NameIdTable), and an item refers to
// the table's copy, which stays where it is for the whole run: items live in
// one array and cost no allocation of their own, however often the same
// names are read. A collection of a few items, as nodes and animation items
// have, is searched from its last item back; a larger one keeps an index
// from name id to the last item of that name.

#include "engine/core/PropertyData.h"
#include "engine/core/PropertyTable.h"
#include "engine/core/TreeMap.h"

#include <memory>

namespace engine {

class CContentManager;

struct PropertyItem {
    const core::stringc* name = nullptr; // the name table's copy
    s32 nameId = -1;
    RefPtr<CPropertyData> value;
};

class Properties : public ReferenceCounted {
public:
    explicit Properties(CContentManager* contentManager = nullptr);
    ~Properties() override;
    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;

    void add(const core::stringc& name, const RefPtr<CPropertyData>& value);
    void set(const core::stringc& name, const RefPtr<CPropertyData>& value);
    // Null when the name is missing or its item holds no value.
    RefPtr<CPropertyData> get(const core::stringc& name) const;
    s32 findIndex(const core::stringc& name) const;
    // Indexes outside [0, count) give null, the empty name or do nothing.
    RefPtr<CPropertyData> getValueAt(s32 index) const;
    void setValueAt(s32 index, const RefPtr<CPropertyData>& value);
    // The stored value of an index below getCount, not copied (valid until
    // the collection changes).
    const RefPtr<CPropertyData>& valueAt(u32 index) const { return items[index].value; }
    u32 getCount() const { return count; }
    const core::stringc& getNameAt(s32 index) const;
    void removeAt(s32 index);
    void remove(const core::stringc& name);
    void clear();
    // A new collection (count 1) with the same names and clones of the values.
    Properties* clone() const;

    CContentManager* getContentManager() const { return contentManager; }

    // Empties the collection and reads the children of the current element,
    // named elementName ("Properties" when empty), up to its end tag. With
    // checkName, a current element of another name gives false and an empty
    // collection. Without it the reader may also stand on an element that
    // holds the collection's: reading then ends at that element's end too,
    // and at the collection's element written empty. False for a null
    // reader.
    bool readXml(XmlReader* reader, bool checkName, const core::stringw& elementName);
    // The values (null ones are left out), each followed by a line break;
    // with writeElement, inside an element named elementName ("Properties"
    // when empty); with writeHeader, after the XML header. False for a null
    // writer.
    bool writeXml(XmlWriter* writer, bool writeHeader, const core::stringw& elementName, bool writeElement) const;
    // Reads the child element the reader is on: a value of the kind its name
    // names (null when none does), added under its "Name" attribute. An
    // element without a name adds nothing.
    void readItem(XmlReader* reader);

    void addInt(const core::stringc& name, s32 value);
    void addBool(const core::stringc& name, bool value);
    void addFloat(const core::stringc& name, f32 value);
    void addColor(const core::stringc& name, u32 color);
    void addString(const core::stringc& name, const core::stringc& value);
    void addStringW(const core::stringc& name, const core::stringw& value);
    void addVector2d(const core::stringc& name, const core::vector2df& value);
    void addVector3d(const core::stringc& name, const core::vector3df& value);
    void addStringWArray(const core::stringc& name, const core::array<core::stringw>& strings);
    // The value grabs the collection.
    void addProperties(const core::stringc& name, Properties* properties);
    void setInt(const core::stringc& name, s32 value);
    void setBool(const core::stringc& name, bool value);
    void setFloat(const core::stringc& name, f32 value);
    void setString(const core::stringc& name, const core::stringc& value);
    void setStringW(const core::stringc& name, const core::stringw& value);
    s32 getInt(const core::stringc& name) const;
    bool getBool(const core::stringc& name) const;
    f32 getFloat(const core::stringc& name) const;
    core::stringc getString(const core::stringc& name) const;
    core::stringw getStringW(const core::stringc& name) const;

private:
    // Collections up to this many items have no index.
    static constexpr u32 kUnindexedItems = 16;
    // As many items as a node saves live in the collection itself.
    static constexpr u32 kInlineItems = 4;

    bool isIndex(s32 index) const { return index >= 0 && static_cast<u32>(index) < count; }
    // Appends an item of an interned name.
    void append(const core::stringc* name, s32 nameId, const RefPtr<CPropertyData>& value);
    void rebuildIndex();

    CContentManager* contentManager;
    // count items in order, in inlineItems or in storage.
    PropertyItem* items = inlineItems;
    u32 count = 0;
    u32 capacity = kInlineItems;
    PropertyItem inlineItems[kInlineItems];
    std::unique_ptr<PropertyItem[]> storage;
    // Only above kUnindexedItems: name id to the index of the last item of
    // that name.
    TreeMap<s32, s32> nameIndex;
};

// The stored entries of table (those given a default), in table order and
// under their stored keys:
// load sets each that properties holds through its setter (the last item
// of the name) and leaves the others; save appends each that is not at its
// default, and those saved always.
void loadStoredProperties(const PropertyTable& table, PropertyObject* object, const Properties* properties);
void saveStoredProperties(const PropertyTable& table, PropertyObject* object, Properties* properties);

// Sets member from the value stored under key, converted as the property
// tables convert it (PropertyConversion: a value of another kind gives the
// member's zero); false, leaving member as it is, when the key is absent.
template <class Member>
bool loadPropertyValue(const Properties* properties, const core::stringc& key, Member& member)
{
    const s32 index = properties->findIndex(key);
    if (index < 0)
        return false;
    member = PropertyConversion<Member>::fromValue(properties->getValueAt(index));
    return true;
}

// "properties": a value holding a nested collection (or none). It has no
// text form. Equal only to a value holding the same collection object; it
// never interpolates. A clone holds a clone of the collection. In XML the
// collection's values are the children of a "properties" element; a value
// without a collection writes nothing. A collection read from XML uses the
// value's content manager, which the factory gives it from the collection
// being read, so content values nested at any depth load like the others.
class CPropertyDataProperties : public PropertyDataKind<CPropertyDataProperties, EPDT_PROPERTIES> {
public:
    static constexpr const wchar_t* TYPE_NAME = L"properties";
    static constexpr const wchar_t* CLASS_NAME = L"CPropertyDataProperties";
    CPropertyDataProperties() = default;
    // Grabs the collection; the content manager is the collection's.
    explicit CPropertyDataProperties(Properties* collection);

    CPropertyData* clone() const override;
    // The nested collection is cloned, never shared: copied only by clone.
    bool assign(const CPropertyData&) override { return false; }
    core::stringw toStringW() const override { return core::stringw(); }
    core::stringc toString() const override { return core::stringc(); }
    void fromString(const core::stringc&) override {}
    void fromStringW(const core::stringw&) override {}
    bool sameValue(const CPropertyDataProperties& other) const { return other.properties.get() == properties.get(); }
    bool interpolateTo(const CPropertyDataProperties&, CPropertyDataProperties&, f32) const { return false; }
    void readXml(XmlReader* reader) override;
    void writeXml(XmlWriter* writer, const core::stringc& name) const override;

    RefPtr<Properties> properties;
    // What a collection read from XML resolves content names with; not
    // counted, may be null.
    CContentManager* contentManager = nullptr;
};

} // namespace engine
