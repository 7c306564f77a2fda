#include "engine/scene/SceneXml.h"

namespace engine {

const SceneXmlNames& sceneXmlNames()
{
    static const SceneXmlNames names;
    return names;
}

void skipSceneElement(XmlReader* reader)
{
    if (!reader || reader->getNodeType() != XmlNodeType::Element || reader->isEmptyElement())
        return;
    u32 depth = 1;
    while (depth > 0 && reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::Element && !reader->isEmptyElement())
            ++depth;
        else if (type == XmlNodeType::ElementEnd)
            --depth;
    }
}

} // namespace engine
