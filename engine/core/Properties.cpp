// Properties: core operations, XML reading and writing, typed operations,
// then the "properties" value kind.

#include "engine/core/Properties.h"

#include "engine/core/Logger.h"
#include "engine/core/PropertyDataFactory.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"

#include <cstring>
#include <cwchar>
#include <vector>

namespace engine {

namespace {

// Built on the first call and returned by reference, so the readers and writers that fall back to
// it don't build a string per call.
const core::stringw& defaultElementName()
{
    static const core::stringw name(L"Properties");
    return name;
}

const core::stringw& nameAttribute()
{
    static const core::stringw name(L"Name");
    return name;
}

// Collections nested inside "properties" values are read, written and
// cloned recursively; the depth is bounded so that a damaged file (or a
// collection that holds itself) cannot exhaust the stack.
const u32 kMaxNesting = 32;
// One count shared by reading, writing and cloning, raised and lowered without a lock, so these
// recursions must not run on two threads at once.
u32 nesting = 0;

// Holds one level of the nesting count for its scope. Callers must ask isEntered before they
// recurse; a refused guard changes nothing and only tells them to stop.
class NestingGuard {
public:
    // With the count at 0 to 31 the guard enters and raises it. At 32 it is refused, so the 33rd
    // level is the first one left out.
    NestingGuard() : entered(nesting < kMaxNesting)
    {
        if (entered)
            ++nesting;
    }
    ~NestingGuard()
    {
        if (entered)
            --nesting;
    }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    bool isEntered() const { return entered; }

private:
    // Remembered because the destructor may lower only a count this guard raised; a refused guard
    // that lowered it would let the recursion go deeper than the limit.
    bool entered;
};

// The limit is spelled out in the text, so it has to change together with kMaxNesting.
void reportTooDeep(const wchar_t* what)
{
    core::stringw message(L"Properties nested more than 32 levels deep: ");
    message += what;
    logError(message);
}

// A copy of an element name that needs no allocation when it is short.
class ElementName {
public:
    explicit ElementName(const core::stringw& name) : length(name.size())
    {
        if (length > kShort) {
            large.assign(name.c_str(), name.c_str() + length);
            text = large.data();
        } else {
            // Neither buffer gets a terminating zero; the text is only valid together with length.
            std::wmemcpy(shortText, name.c_str(), length);
            text = shortText;
        }
    }
    // text may point into this object's own shortText, so a member-wise copy would point into the
    // object it was copied from.
    ElementName(const ElementName&) = delete;
    ElementName& operator=(const ElementName&) = delete;

    bool is(const core::stringw& other) const
    {
        // Sizes are compared first, so the memory compare never runs past the shorter of the two
        // names.
        return other.size() == length && std::wmemcmp(other.c_str(), text, length) == 0;
    }

private:
    static constexpr u32 kShort = 32;
    u32 length;
    const wchar_t* text;
    wchar_t shortText[kShort];
    std::vector<wchar_t> large;
};

// The name table's entry for the 8-bit form of a wide name (each
// character's low byte, as narrow makes it); a known name costs no
// allocation.
NameIdTable::Interned internNarrowed(const core::stringw& name)
{
    char shortText[64];
    std::vector<char> large;
    const u32 length = name.size();
    char* text = shortText;
    // The length travels with the text, so no terminator is needed: a name of exactly 64
    // characters still fits the stack buffer and 65 go to the heap.
    if (length > sizeof shortText) {
        large.resize(length);
        text = large.data();
    }
    for (u32 i = 0; i < length; ++i)
        text[i] = narrowUnit(name[i]);
    return NameIdTable::get().internName(text, length);
}

// Moves the reader to the end tag of the current element.
void skipElement(XmlReader* reader)
{
    // An element written empty has no end tag. Reading on from it would run into the elements that
    // follow, so the reader stays where it is.
    if (reader->getNodeType() != XmlNodeType::Element || reader->isEmptyElement())
        return;
    // Starts at 1 for the element the reader stands on. In <a><b/><c></c></a> the empty b is not
    // counted, c takes the depth to 2 and back to 1, and the end of a brings it to 0. If the text
    // ends early, read answers false and the loop stops there.
    u32 depth = 1;
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::Element && !reader->isEmptyElement())
            ++depth;
        else if (type == XmlNodeType::ElementEnd && --depth == 0)
            return;
    }
}

// A new value of the kind holding value, for the typed add and set.
template <class Kind, class T>
RefPtr<CPropertyData> makeValue(const T& value)
{
    RefPtr<CPropertyData> made;
    Kind::create(made, value);
    return made;
}

// The value held when it is of the kind, else the kind's zero.
template <class Kind>
typename Kind::ValueType valueOf(const RefPtr<CPropertyData>& value)
{
    // A null value and one of another kind both end up as the zero of the type: 0, false or an
    // empty value, with no conversion between kinds.
    const Kind* held = propertyDataAs<Kind>(value);
    return held ? held->value : typename Kind::ValueType();
}

} // namespace

//
// Core operations
//

Properties::Properties(CContentManager* manager) : contentManager(manager) {}

// Goes through clear so that the values are released while the collection is already a valid empty
// one.
Properties::~Properties() { clear(); }

// Appends without looking for the name, so a name can occur several times. Lookups find the newest
// item, and the older ones stay in the list and are written to XML too.
void Properties::add(const core::stringc& name, const RefPtr<CPropertyData>& value)
{
    const NameIdTable::Interned interned = NameIdTable::get().internName(name.c_str(), name.size());
    append(interned.name, interned.id, value);
}

// Takes a name already interned: the item keeps the pointer, not a copy, so the string must be the
// name table's own. clone and readItem call this directly to save a second lookup.
void Properties::append(const core::stringc* name, s32 nameId, const RefPtr<CPropertyData>& value)
{
    if (count == capacity) {
        // items points either at the inline array or at the block storage owns. The items are
        // moved over before storage is replaced, because that assignment frees the old block.
        std::unique_ptr<PropertyItem[]> larger(new PropertyItem[capacity * 2]);
        for (u32 i = 0; i < count; ++i)
            larger[i] = std::move(items[i]);
        storage = std::move(larger);
        items = storage.get();
        capacity *= 2;
    }
    items[count++] = PropertyItem{name, nameId, value};
    // Up to kUnindexedItems the list is scanned and nameIndex stays empty. The item that crosses
    // the limit indexes the whole list once; later ones add just themselves.
    if (count == kUnindexedItems + 1) {
        rebuildIndex();
    } else if (count > kUnindexedItems) {
        const s32 index = static_cast<s32>(count) - 1;
        // The position is set on the returned iterator even when the id was there before, so a
        // repeated name leads to its newest item, as the backward scan does.
        nameIndex.insert(nameId, index).iterator->setValue(index);
    }
}

// Replaces the value of the newest item of that name, which keeps its place in the order; older
// items of the same name are untouched.
void Properties::set(const core::stringc& name, const RefPtr<CPropertyData>& value)
{
    const s32 index = findIndex(name);
    if (index >= 0)
        items[static_cast<u32>(index)].value = value;
    else
        add(name, value);
}

// For a missing name findIndex gives -1, which getValueAt turns into a null pointer. A stored null
// value looks the same here; findIndex tells them apart.
RefPtr<CPropertyData> Properties::get(const core::stringc& name) const { return getValueAt(findIndex(name)); }

s32 Properties::findIndex(const core::stringc& name) const
{
    const u32 length = name.size();
    if (count <= kUnindexedItems) {
        // Runs from the newest item to the oldest. Testing before the decrement keeps the unsigned
        // counter from wrapping: with count 0 the body is not entered.
        for (u32 i = count; i-- > 0;) {
            const core::stringc& itemName = *items[i].name;
            if (itemName.size() == length && std::memcmp(itemName.c_str(), name.c_str(), length) == 0)
                return static_cast<s32>(i);
        }
        return -1;
    }
    // A name the table has never seen is no item's.
    const s32 id = NameIdTable::get().find(name.c_str(), length);
    // The table is searched, not added to, so asking for unknown names doesn't make it grow; id 0
    // means the name isn't there.
    if (id == 0)
        return -1;
    TreeMap<s32, s32>::ConstIterator it = nameIndex.find(id);
    return it.atEnd() ? -1 : it.getValue();
}

RefPtr<CPropertyData> Properties::getValueAt(s32 index) const
{
    return isIndex(index) ? items[static_cast<u32>(index)].value : RefPtr<CPropertyData>();
}

void Properties::setValueAt(s32 index, const RefPtr<CPropertyData>& value)
{
    if (isIndex(index))
        items[static_cast<u32>(index)].value = value;
}

// The reference is to the table's string or to the shared empty one, not to the item, so it
// survives changes to the collection.
const core::stringc& Properties::getNameAt(s32 index) const
{
    return isIndex(index) ? *items[static_cast<u32>(index)].name : getEmptyStringc();
}

void Properties::removeAt(s32 index)
{
    if (!isIndex(index))
        return;
    // Taken out first: releasing the value may run code that looks at the
    // collection.
    const RefPtr<CPropertyData> removed = std::move(items[index].value);
    // Closes the gap and keeps the order: removing index 0 from A, B, C leaves B, C. The removed
    // value is released when the function returns, after the list and its index are consistent
    // again.
    for (u32 i = static_cast<u32>(index); i + 1 < count; ++i)
        items[i] = std::move(items[i + 1]);
    items[--count] = PropertyItem();
    // The items behind the gap moved down by one, so their indexed positions are stale. An older
    // item of the removed name may also become the one to find, and the list may have shrunk below
    // the index limit.
    rebuildIndex();
}

// Takes out only the newest item of the name; an older one then becomes visible to lookups.
void Properties::remove(const core::stringc& name)
{
    const s32 index = findIndex(name);
    if (index >= 0)
        removeAt(index);
}

void Properties::clear()
{
    // Emptied first: releasing the values may run code that looks at the
    // collection.
    std::unique_ptr<PropertyItem[]> released = std::move(storage);
    PropertyItem* const held = items;
    const u32 heldCount = count;
    items = inlineItems;
    count = 0;
    capacity = kInlineItems;
    nameIndex.clear();
    // A heap block lives on in released until the function returns, but the inline array belongs
    // to the object and can't be handed over. Its items are moved to a local array first, and that
    // releases them at the end of this block, when the collection already counts as empty.
    if (held == inlineItems) {
        PropertyItem values[kInlineItems];
        for (u32 i = 0; i < heldCount; ++i)
            values[i] = std::move(held[i]);
    }
}

void Properties::rebuildIndex()
{
    nameIndex.clear();
    if (count <= kUnindexedItems)
        return;
    // Oldest to newest, so for a repeated name the last position written is the newest item's.
    for (u32 i = 0; i < count; ++i)
        nameIndex.insert(items[i].nameId, static_cast<s32>(i)).iterator->setValue(static_cast<s32>(i));
}

// The values are cloned while the name pointers are shared. Going through append keeps order and
// repeated names and builds the copy's index. The caller owns the returned reference.
Properties* Properties::clone() const
{
    Properties* copy = new Properties(contentManager);
    for (u32 i = 0; i < count; ++i)
        copy->append(items[i].name, items[i].nameId, clonePropertyData(items[i].value));
    return copy;
}

//
// XML
//

bool Properties::readXml(XmlReader* reader, bool checkName, const core::stringw& elementName)
{
    if (!reader)
        return false;
    // From here on the old content is gone, even when the name check below fails and the answer is
    // false. Only a null reader leaves the set as it was.
    clear();
    // Copied: callers may pass a name that lives in the reader.
    const ElementName name(elementName.empty() ? defaultElementName() : elementName);
    if (checkName && !name.is(reader->getNodeName()))
        return false;
    if (reader->isEmptyElement())
        return true;
    // The reader may stand on the collection's element or on an element
    // that holds it (a profile's "Profile" around its "Parameters"). The
    // collection ends at its own end tag, at its own element written empty,
    // or at the end of the holding element, so a short or missing element
    // never takes in what follows it.
    const bool onElement = reader->getNodeType() == XmlNodeType::Element;
    const bool onOwnElement = !onElement || name.is(reader->getNodeName());
    // Copied because the reader's node name changes as it moves on. On <Profile> with the name
    // Parameters the holder is "Profile": the <Parameters> tag is passed over, its children become
    // items and </Parameters> ends the loop. Without a <Parameters> element, </Profile> ends it.
    const ElementName holder(onOwnElement ? getEmptyStringw() : reader->getNodeName());
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::Element) {
            if (!onOwnElement && name.is(reader->getNodeName())) {
                if (reader->isEmptyElement())
                    break;
                continue; // the collection's own start tag
            }
            // A nested collection reads up to its own end tag in here, so that tag doesn't reach
            // the test below and end the outer collection early.
            readItem(reader);
        } else if (type == XmlNodeType::ElementEnd &&
                   (name.is(reader->getNodeName()) || (!onOwnElement && holder.is(reader->getNodeName())))) {
            break;
        }
    }
    return true;
}

void Properties::readItem(XmlReader* reader)
{
    if (!reader || reader->getNodeType() != XmlNodeType::Element)
        return;
    // Interned first: reading a value with children moves the reader on.
    const NameIdTable::Interned name = internNarrowed(reader->getAttributeValue(nameAttribute()));
    // When the factory gives no value, the item is still kept under its name with a null value,
    // which writeXml leaves out.
    RefPtr<CPropertyData> value(getPropertyDataFactory().create(reader->getNodeName(), contentManager));
    if (value)
        value->readXml(reader);
    // Tested only after the value was read, so that the content of a nameless element is consumed
    // and not taken for items of this collection.
    if (name.name->empty())
        return;
    append(name.name, name.id, value);
}

bool Properties::writeXml(XmlWriter* writer, bool writeHeader, const core::stringw& elementName,
                          bool writeElement) const
{
    if (!writer)
        return false;
    if (writeHeader)
        writer->writeXMLHeader();
    const core::stringw& name = elementName.empty() ? defaultElementName() : elementName;
    // Left out for a nested collection, whose value writes the tag itself because it has to carry
    // the Name attribute.
    if (writeElement) {
        writer->writeElement(name.c_str(), false);
        writer->writeLineBreak();
    }
    // Written in list order, repeated names included, so that after reading back the same item is
    // the newest.
    for (u32 i = 0; i < count; ++i) {
        if (!items[i].value)
            continue;
        items[i].value->writeXml(writer, *items[i].name);
        writer->writeLineBreak();
    }
    if (writeElement) {
        writer->writeClosingTag(name.c_str());
        writer->writeLineBreak();
    }
    return true;
}

//
// Typed operations
//

void Properties::addInt(const core::stringc& name, s32 value) { add(name, makeValue<CPropertyDataInt>(value)); }

void Properties::addBool(const core::stringc& name, bool value) { add(name, makeValue<CPropertyDataBool>(value)); }

void Properties::addFloat(const core::stringc& name, f32 value) { add(name, makeValue<CPropertyDataFloat>(value)); }

void Properties::addColor(const core::stringc& name, u32 color) { add(name, makeValue<CPropertyDataColor>(color)); }

void Properties::addString(const core::stringc& name, const core::stringc& value)
{
    add(name, makeValue<CPropertyDataString>(value));
}

void Properties::addStringW(const core::stringc& name, const core::stringw& value)
{
    add(name, makeValue<CPropertyDataStringW>(value));
}

void Properties::addVector2d(const core::stringc& name, const core::vector2df& value)
{
    add(name, makeValue<CPropertyDataVector2d>(value));
}

void Properties::addVector3d(const core::stringc& name, const core::vector3df& value)
{
    add(name, makeValue<CPropertyDataVector3d>(value));
}

void Properties::addStringWArray(const core::stringc& name, const core::array<core::stringw>& strings)
{
    add(name, makeValue<CPropertyDataStringWArray>(strings));
}

void Properties::addProperties(const core::stringc& name, Properties* properties)
{
    add(name, makeValue<CPropertyDataProperties>(properties));
}

// The typed setters put a new value object in place of the old one. The entry can change its kind
// this way, and another set sharing the old object, as after a merge, keeps its value.
void Properties::setInt(const core::stringc& name, s32 value) { set(name, makeValue<CPropertyDataInt>(value)); }

void Properties::setBool(const core::stringc& name, bool value) { set(name, makeValue<CPropertyDataBool>(value)); }

void Properties::setFloat(const core::stringc& name, f32 value) { set(name, makeValue<CPropertyDataFloat>(value)); }

void Properties::setString(const core::stringc& name, const core::stringc& value)
{
    set(name, makeValue<CPropertyDataString>(value));
}

void Properties::setStringW(const core::stringc& name, const core::stringw& value)
{
    set(name, makeValue<CPropertyDataStringW>(value));
}

// Gives 0 for a missing name or an entry of another kind as well, so callers that must tell this
// from a stored 0 have to use findIndex.
s32 Properties::getInt(const core::stringc& name) const { return valueOf<CPropertyDataInt>(get(name)); }

bool Properties::getBool(const core::stringc& name) const { return valueOf<CPropertyDataBool>(get(name)); }

f32 Properties::getFloat(const core::stringc& name) const { return valueOf<CPropertyDataFloat>(get(name)); }

core::stringc Properties::getString(const core::stringc& name) const { return propertyDataToStringc(get(name)); }

core::stringw Properties::getStringW(const core::stringc& name) const { return propertyDataToStringw(get(name)); }

//
// "properties" values
//

CPropertyDataProperties::CPropertyDataProperties(Properties* collection)
    : properties(RefPtr<Properties>::share(collection)),
      contentManager(collection ? collection->getContentManager() : nullptr)
{
}

// A deep copy: the inner collection is cloned too, which comes back here for collections nested
// further. Past the limit the copy holds no collection, and writeXml then writes nothing for it.
CPropertyData* CPropertyDataProperties::clone() const
{
    CPropertyDataProperties* copy = new CPropertyDataProperties();
    copy->contentManager = contentManager;
    if (properties) {
        NestingGuard guard;
        if (guard.isEntered())
            copy->properties.reset(properties->clone());
        else
            reportTooDeep(L"the copy leaves out the inner ones");
    }
    return copy;
}

void CPropertyDataProperties::readXml(XmlReader* reader)
{
    if (!reader)
        return;
    NestingGuard guard;
    if (!guard.isEntered()) {
        reportTooDeep(L"the inner ones are skipped");
        properties.reset();
        // The reader must leave the whole element; otherwise the outer collection would read the
        // inner values as its own and stop at this element's end tag.
        skipElement(reader);
        return;
    }
    // A collection already held is emptied and refilled in place, so others who share it see the
    // new content.
    if (!properties)
        properties.reset(new Properties(contentManager));
    properties->readXml(reader, true, getTypeName());
}

void CPropertyDataProperties::writeXml(XmlWriter* writer, const core::stringc& name) const
{
    if (!writer || !properties)
        return;
    NestingGuard guard;
    // The same limit as for reading, so what is written can also be read back to its full depth.
    if (!guard.isEntered()) {
        reportTooDeep(L"the inner ones are not written");
        return;
    }
    writer->writeElement(getTypeName().c_str(), false, L"Name", widen(name).c_str());
    writer->writeLineBreak();
    properties->writeXml(writer, false, getTypeName(), false);
    writer->writeClosingTag(getTypeName().c_str());
}

namespace {

void loadEntry(const PropertyEntry& entry, PropertyObject* object, const Properties* properties)
{
    // Looked up by index so that a missing key leaves the object's property alone, while a stored
    // null value is still passed on.
    const s32 index = properties->findIndex(entry.storedKey());
    if (index >= 0)
        (entry.loader ? entry.loader : entry.setter)(object, properties->getValueAt(index));
}

} // namespace

// Works in two passes over the table: entries marked loadedLast are applied when the object
// already has its other stored values. Within a pass the table's order holds.
void loadStoredProperties(const PropertyTable& table, PropertyObject* object, const Properties* properties)
{
    if (!object || !properties || properties->getCount() == 0)
        return;
    bool deferred = false;
    for (u32 i = 0; i < table.size(); ++i) {
        const PropertyEntry& entry = table[i];
        if (!entry.isStored())
            continue;
        if (entry.loadedLast)
            deferred = true;
        else
            loadEntry(entry, object, properties);
    }
    for (u32 i = 0; deferred && i < table.size(); ++i) {
        if (table[i].isStored() && table[i].loadedLast)
            loadEntry(table[i], object, properties);
    }
}

// Appends with add, so the target should start empty: saving twice into one collection stores the
// names twice, and loading uses the newer items.
void saveStoredProperties(const PropertyTable& table, PropertyObject* object, Properties* properties)
{
    if (!object || !properties)
        return;
    for (u32 i = 0; i < table.size(); ++i) {
        const PropertyEntry& entry = table[i];
        if (!entry.isStored())
            continue;
        // A property at its default is left out unless its storage is EPS_ALWAYS. Loading doesn't
        // put the default back: with default 5 and value 5 nothing is stored, and an object
        // holding 7 keeps 7, so load into an object that still has its defaults.
        if (entry.storage != EPS_ALWAYS && entry.isDefault(object, entry.defaultValue))
            continue;
        RefPtr<CPropertyData> value;
        properties->add(entry.storedKey(), entry.getter(value, object));
    }
}

} // namespace engine
