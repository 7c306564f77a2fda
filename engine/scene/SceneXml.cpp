/*
 * Holds the one shared set of scene-file names, built at the first call.
 */
#include "engine/scene/SceneXml.h"

namespace engine {

const SceneXmlNames& sceneXmlNames()
{
    static const SceneXmlNames names;
    return names;
}

void skipSceneElement(XmlReader* reader) { skipXmlElement(reader); }

} // namespace engine
