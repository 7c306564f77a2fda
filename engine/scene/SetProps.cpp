/*
 * Keeps a list of property values and writes them to a target node when started. setTarget turns
 * the names into table indexes once, and start then sets values by index without any search. The
 * values are shared between clones until one asks to change them, while the index map belongs to
 * each item.
 */
#include "engine/scene/SetProps.h"

#include "engine/core/XmlWriter.h"
#include "engine/scene/BaseNode.h"

#include <utility>

namespace engine {

SetProps::SetProps() : properties(new Properties(nullptr))
{
    setPeriod(1);
}

SetProps::SetProps(RefPtr<Properties> values) : properties(std::move(values))
{
    setPeriod(1);
}

Properties* SetProps::getProperties()
{
    noteChanged();
    // Another holder means a clone shares these values, so this item moves to its own copy first
    // and the clone's stay as they were.
    if (properties->getReferenceCount() > 1)
        properties.reset(properties->clone());
    return properties.get();
}

void SetProps::setTarget(BaseNode* node)
{
    Base::setTarget(node);
    if (!target || properties->getCount() == 0)
        return;
    const PropertyTable& table = target->getPropertyTable();
    propertyMap.set_used(0);
    // One index is stored per value, -1 for a name not found, so position i means the same in both
    // lists.
    for (u32 i = 0; i < properties->getCount(); ++i)
        propertyMap.push_back(table.find(properties->getNameAt(s32(i))));
}

void SetProps::start(f32 timeMs, bool apply)
{
    if (!apply || !target)
        return;
    const PropertyTable& table = target->getPropertyTable();
    // The map can be shorter than the values, as when some were added after setTarget; those
    // without an index are not applied.
    for (u32 i = 0; i < properties->getCount() && i < propertyMap.size(); ++i) {
        if (propertyMap[i] != -1)
            table.setAt(target, propertyMap[i], properties->getValueAt(s32(i)));
    }
}

void SetProps::readXml(XmlReader* reader, SceneManager* sceneManager, CContentManager* contentManager,
                       const core::stringw& elementName)
{
    noteChanged();
    // A new collection replaces the old one instead of being read into it, because clones may
    // still share the old one. The emptied map makes start do nothing until setTarget runs again.
    properties.reset(new Properties(contentManager));
    propertyMap.clear();
    if (reader)
        properties->readXml(reader, true, elementName);
}

void SetProps::writeXml(XmlWriter* writer, CContentManager* contentManager, const core::stringw& elementName)
{
    if (!writer)
        return;
    writeItemElement(writer, elementName);
    if (properties->getCount() != 0)
        properties->writeXml(writer, false, elementName, false);
    writer->writeClosingTag(elementName.c_str());
    writer->writeLineBreak();
}

Base* SetProps::clone(BaseNode* node, SceneManager* sceneManager)
{
    // The copy has no target and no map yet, so it needs its own setTarget before start has an
    // effect.
    SetProps* copy = new SetProps(properties);
    copy->name = name;
    return copy;
}

} // namespace engine
