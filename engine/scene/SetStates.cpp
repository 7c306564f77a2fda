/*
 * Keeps a list of states with optional child names and applies them in order when started. Entries
 * come from addEntry or from the file, and both leave out those without a state. Setting a state
 * can run code that changes the tree or this very list, so start holds its objects and checks its
 * indexes again as it goes.
 */
#include "engine/scene/SetStates.h"

#include "engine/core/TextHelpers.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/SceneXml.h"

namespace engine {

SetStates::SetStates()
{
    setPeriod(1);
}

void SetStates::addEntry(const SetStatesEntry& entry)
{
    if (entry.state.getId() == -1)
        return;
    noteChanged();
    entries.push_back(entry);
}

void SetStates::start(f32 timeMs, bool apply)
{
    if (!apply || !target)
        return;
    // The states set may change the tree; the target and this item stay
    // alive meanwhile, and the entries are read afresh at every step (by
    // index, not copied: a copy would allocate at every start).
    RefPtr<BaseNode> node = RefPtr<BaseNode>::share(target);
    RefPtr<SetStates> self = RefPtr<SetStates>::share(this);
    for (u32 e = 0; e < entries.size(); ++e) {
        // Copied out of the list, so the state stays valid for the whole inner loop even if the
        // entry is changed or removed.
        const NameId state = entries[e].state;
        if (entries[e].children.size() == 0) {
            node->setState(state, nullptr);
            continue;
        }
        // The outer index is tested here again because the previous child's animator may have
        // shortened the list, which would leave entries[e] out of range.
        for (u32 c = 0; e < entries.size() && c < entries[e].children.size(); ++c) {
            if (BaseNode* child = node->findChild(entries[e].children[c], 1))
                RefPtr<BaseNode>::share(child)->playStateAnimator(state, nullptr, NameId());
        }
    }
}

void SetStates::readXml(XmlReader* reader, SceneManager* sceneManager, CContentManager* contentManager,
                        const core::stringw& elementName)
{
    noteChanged();
    entries.clear();
    // An empty-element tag has no end tag of its own; reading on would swallow the elements that
    // follow it.
    if (!reader || (reader->getNodeType() == XmlNodeType::Element && reader->isEmptyElement()))
        return;
    // Copied because the parameter is a reference and may stand for a string that changes as the
    // reader moves.
    const core::stringw endName = elementName;
    while (reader->read()) {
        if (reader->getNodeType() == XmlNodeType::ElementEnd && reader->getNodeName() == endName)
            break;
        if (!isElementStart(reader, L"State"))
            continue;
        const core::stringc state = narrow(reader->getAttributeValue(sceneXmlNames().name));
        if (state.empty())
            continue;
        SetStatesEntry entry;
        entry.state = NameId(state);
        // Names are separated by semicolons: "OkButton;CancelButton" gives two ids, and the state
        // is then played on both children.
        entry.children = splitNameIds(narrow(reader->getAttributeValue(sceneXmlNames().children)), true);
        entries.push_back(entry);
    }
}

void SetStates::writeXml(XmlWriter* writer, CContentManager* contentManager, const core::stringw& elementName)
{
    if (!writer)
        return;
    writeItemElement(writer, elementName);
    for (u32 e = 0; e < entries.size(); ++e) {
        // The same rule as in addEntry, applied again so that no element without a name is
        // written.
        if (entries[e].state.getId() == -1)
            continue;
        const core::stringw state = widen(entries[e].state.getString());
        const core::stringw children = joinNameIds(entries[e].children);
        writer->writeElement(L"State", true, L"Name", state.c_str(), L"Children", children.c_str());
        writer->writeLineBreak();
    }
    writer->writeClosingTag(elementName.c_str());
    writer->writeLineBreak();
}

Base* SetStates::clone(BaseNode* node, SceneManager* sceneManager)
{
    SetStates* copy = new SetStates();
    copy->name = name;
    // The entries are copied in full, so later changes to one item do not reach the other. The
    // target is left for setTarget.
    copy->entries = entries;
    return copy;
}

} // namespace engine
