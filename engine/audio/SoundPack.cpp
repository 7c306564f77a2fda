#include "engine/audio/SoundPack.h"

#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundManager.h"
#include "engine/core/Logger.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlReader.h"

namespace engine {

SoundPack::SoundPack(const ContentId& key) : IContent(key, ECFL_SHARED) {}

SoundPack::~SoundPack()
{
    for (u32 i = 0; i < cues.size(); ++i)
        cues[i]->drop();
}

void SoundPack::loadXml(XmlReader& reader)
{
    u32 leftOut = 0;
    while (reader.read()) {
        const XmlNodeType type = reader.getNodeType();
        if (type == XmlNodeType::ElementEnd && reader.getNodeName() == L"SoundPack")
            break;
        if (type != XmlNodeType::Element || reader.getNodeName() != L"SoundCue")
            continue;
        SoundCue* cue = new SoundCue(NameId(narrow(reader.getAttributeValue(L"Name"))));
        leftOut += cue->loadXml(reader, contentId.manager);
        cues.push_back(cue);
    }
    // The audio driver's fallback has been warned of already.
    if (leftOut > 0)
        logInfo(core::stringw(L"No audio device: the ") + core::stringw(leftOut) + L" sounds of " +
                   contentId.getName() + L" are not loaded");
}

void SoundPack::registerCues(SoundManager& manager)
{
    for (u32 i = 0; i < cues.size(); ++i)
        manager.addCue(cues[i]);
}

} // namespace engine
