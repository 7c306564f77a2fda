// Properties: core operations, XML reading and writing, typed operations,
// then the "properties" value kind.

#include "engine/core/Properties.h"

#include "engine/core/Logger.h"
#include "engine/core/PropertyDataFactory.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"

namespace engine {

namespace {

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
u32 nesting = 0;

class NestingGuard {
public:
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
    bool entered;
};

void reportTooDeep(const wchar_t* what)
{
    core::stringw message(L"Properties nested more than 32 levels deep: ");
    message += what;
    logError(message);
}

// Moves the reader to the end tag of the current element.
void skipElement(XmlReader* reader)
{
    if (reader->getNodeType() != XmlNodeType::Element || reader->isEmptyElement())
        return;
    u32 depth = 1;
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::Element && !reader->isEmptyElement())
            ++depth;
        else if (type == XmlNodeType::ElementEnd && --depth == 0)
            return;
    }
}

} // namespace

//
// Core operations
//

Properties::Properties(CContentManager* manager) : contentManager(manager) {}

Properties::~Properties() { clear(); }

void Properties::add(const core::stringc& name, const RefPtr<CPropertyData>& value)
{
    PropertyItem* item = new PropertyItem{name, value};
    items.push_back(item);
    const s32 index = static_cast<s32>(items.size()) - 1;
    nameIndex.insert(name, index).iterator->setValue(index);
}

void Properties::set(const core::stringc& name, const RefPtr<CPropertyData>& value)
{
    const s32 index = findIndex(name);
    if (index >= 0)
        items[static_cast<u32>(index)]->value = value;
    else
        add(name, value);
}

RefPtr<CPropertyData> Properties::get(const core::stringc& name) const { return getValueAt(findIndex(name)); }

s32 Properties::findIndex(const core::stringc& name) const
{
    TreeMap<core::stringc, s32>::ConstIterator it = nameIndex.find(name);
    return it.atEnd() ? -1 : it.getValue();
}

RefPtr<CPropertyData> Properties::getValueAt(s32 index) const
{
    return isIndex(index) ? items[static_cast<u32>(index)]->value : RefPtr<CPropertyData>();
}

void Properties::setValueAt(s32 index, const RefPtr<CPropertyData>& value)
{
    if (isIndex(index))
        items[static_cast<u32>(index)]->value = value;
}

const core::stringc& Properties::getNameAt(s32 index) const
{
    return isIndex(index) ? items[static_cast<u32>(index)]->name : getEmptyStringc();
}

void Properties::removeAt(s32 index)
{
    if (!isIndex(index))
        return;
    delete items[static_cast<u32>(index)];
    items.erase(static_cast<u32>(index));
    rebuildIndex();
}

void Properties::remove(const core::stringc& name)
{
    const s32 index = findIndex(name);
    if (index >= 0)
        removeAt(index);
}

void Properties::clear()
{
    for (u32 i = 0; i < items.size(); ++i)
        delete items[i];
    items.clear();
    nameIndex.clear();
}

void Properties::rebuildIndex()
{
    nameIndex.clear();
    for (u32 i = 0; i < items.size(); ++i)
        nameIndex.insert(items[i]->name, static_cast<s32>(i)).iterator->setValue(static_cast<s32>(i));
}

Properties* Properties::clone() const
{
    Properties* copy = new Properties(contentManager);
    copy->nameIndex = nameIndex;
    copy->items.reallocate(items.size());
    for (u32 i = 0; i < items.size(); ++i)
        copy->items.push_back(new PropertyItem{items[i]->name, clonePropertyData(items[i]->value)});
    return copy;
}

//
// XML
//

bool Properties::readXml(XmlReader* reader, bool checkName, const core::stringw& elementName)
{
    if (!reader)
        return false;
    clear();
    // Copied: callers may pass a name that lives in the reader.
    const core::stringw name = elementName.empty() ? defaultElementName() : elementName;
    if (checkName && reader->getNodeName() != name)
        return false;
    if (reader->isEmptyElement())
        return true;
    // The reader may stand on the collection's element or on an element
    // that holds it (a profile's "Profile" around its "Parameters"). The
    // collection ends at its own end tag, at its own element written empty,
    // or at the end of the holding element, so a short or missing element
    // never takes in what follows it.
    const bool onElement = reader->getNodeType() == XmlNodeType::Element;
    const bool onOwnElement = !onElement || reader->getNodeName() == name;
    const core::stringw holder = onOwnElement ? core::stringw() : reader->getNodeName();
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::Element) {
            if (!onOwnElement && reader->getNodeName() == name) {
                if (reader->isEmptyElement())
                    break;
                continue; // the collection's own start tag
            }
            readItem(reader);
        } else if (type == XmlNodeType::ElementEnd &&
                   (reader->getNodeName() == name || (!onOwnElement && reader->getNodeName() == holder))) {
            break;
        }
    }
    return true;
}

void Properties::readItem(XmlReader* reader)
{
    if (!reader || reader->getNodeType() != XmlNodeType::Element)
        return;
    // Copied: reading a value with children moves the reader on.
    const core::stringw propertyName = reader->getAttributeValue(nameAttribute());
    RefPtr<CPropertyData> value(getPropertyDataFactory().create(reader->getNodeName(), contentManager));
    if (value)
        value->readXml(reader);
    if (propertyName.empty())
        return;
    add(narrow(propertyName), value);
}

bool Properties::writeXml(XmlWriter* writer, bool writeHeader, const core::stringw& elementName,
                          bool writeElement) const
{
    if (!writer)
        return false;
    if (writeHeader)
        writer->writeXMLHeader();
    const core::stringw& name = elementName.empty() ? defaultElementName() : elementName;
    if (writeElement) {
        writer->writeElement(name.c_str(), false);
        writer->writeLineBreak();
    }
    for (u32 i = 0; i < items.size(); ++i) {
        if (!items[i]->value)
            continue;
        items[i]->value->writeXml(writer, items[i]->name);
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

void Properties::addInt(const core::stringc& name, s32 value)
{
    RefPtr<CPropertyData> v;
    add(name, CPropertyDataInt::create(v, value));
}

void Properties::addBool(const core::stringc& name, bool value)
{
    RefPtr<CPropertyData> v;
    add(name, CPropertyDataBool::create(v, value));
}

void Properties::addFloat(const core::stringc& name, f32 value)
{
    RefPtr<CPropertyData> v;
    add(name, CPropertyDataFloat::create(v, value));
}

void Properties::addColor(const core::stringc& name, u32 color)
{
    RefPtr<CPropertyData> v;
    add(name, CPropertyDataColor::create(v, color));
}

void Properties::addString(const core::stringc& name, const core::stringc& value)
{
    RefPtr<CPropertyData> v;
    add(name, CPropertyDataString::create(v, value));
}

void Properties::addStringW(const core::stringc& name, const core::stringw& value)
{
    RefPtr<CPropertyData> v;
    add(name, CPropertyDataStringW::create(v, value));
}

void Properties::addVector2d(const core::stringc& name, const core::vector2df& value)
{
    RefPtr<CPropertyData> v;
    add(name, CPropertyDataVector2d::create(v, value));
}

void Properties::addVector3d(const core::stringc& name, const core::vector3df& value)
{
    RefPtr<CPropertyData> v;
    add(name, CPropertyDataVector3d::create(v, value));
}

void Properties::addStringWArray(const core::stringc& name, const core::array<core::stringw>& strings)
{
    RefPtr<CPropertyData> v;
    add(name, CPropertyDataStringWArray::create(v, strings));
}

void Properties::addProperties(const core::stringc& name, Properties* properties)
{
    RefPtr<CPropertyData> v;
    add(name, CPropertyDataProperties::create(v, properties));
}

void Properties::setInt(const core::stringc& name, s32 value)
{
    RefPtr<CPropertyData> v;
    set(name, CPropertyDataInt::create(v, value));
}

void Properties::setBool(const core::stringc& name, bool value)
{
    RefPtr<CPropertyData> v;
    set(name, CPropertyDataBool::create(v, value));
}

void Properties::setFloat(const core::stringc& name, f32 value)
{
    RefPtr<CPropertyData> v;
    set(name, CPropertyDataFloat::create(v, value));
}

void Properties::setString(const core::stringc& name, const core::stringc& value)
{
    RefPtr<CPropertyData> v;
    set(name, CPropertyDataString::create(v, value));
}

void Properties::setStringW(const core::stringc& name, const core::stringw& value)
{
    RefPtr<CPropertyData> v;
    set(name, CPropertyDataStringW::create(v, value));
}

s32 Properties::getInt(const core::stringc& name) const
{
    const CPropertyDataInt* v = propertyDataAs<CPropertyDataInt>(get(name));
    return v ? v->value : 0;
}

bool Properties::getBool(const core::stringc& name) const
{
    const CPropertyDataBool* v = propertyDataAs<CPropertyDataBool>(get(name));
    return v ? v->value : false;
}

f32 Properties::getFloat(const core::stringc& name) const
{
    const CPropertyDataFloat* v = propertyDataAs<CPropertyDataFloat>(get(name));
    return v ? v->value : 0.f;
}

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
        skipElement(reader);
        return;
    }
    if (!properties)
        properties.reset(new Properties(contentManager));
    properties->readXml(reader, true, getTypeName());
}

void CPropertyDataProperties::writeXml(XmlWriter* writer, const core::stringc& name) const
{
    if (!writer || !properties)
        return;
    NestingGuard guard;
    if (!guard.isEntered()) {
        reportTooDeep(L"the inner ones are not written");
        return;
    }
    writer->writeElement(getTypeName().c_str(), false, L"Name", widen(name).c_str());
    writer->writeLineBreak();
    properties->writeXml(writer, false, getTypeName(), false);
    writer->writeClosingTag(getTypeName().c_str());
}

} // namespace engine
