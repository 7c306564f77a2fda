#pragma once
// SoundPack: the content item of a sound pack file ("sndp", shared: the
// content manager hands out the cached pack itself). It holds the cues of
// the file in file order, one reference each, and registers them with the
// sound manager.
//
// The file ("sounds/SoundPack.xml"):
//   <SoundPack>
//     <SoundCue Name="ButtonClick" GroupID="0" Vol="0.8" Loop="false" StreamingType="0">
//       <Sound Filename="click.wav" />
//     </SoundCue>
//   </SoundPack>
// Names are case-sensitive; unknown elements are skipped; sound file names
// are relative to the pack file. A cue loops only for Loop="true".

#include "engine/resources/IContent.h"

namespace engine {

class CContentManager;
class SoundCue;
class SoundManager;
class XmlReader;

class SoundPack : public IContent {
public:
    explicit SoundPack(const ContentId& key);
    ~SoundPack() override;
    SoundPack(const SoundPack&) = delete;
    SoundPack& operator=(const SoundPack&) = delete;

    u32 getContentType() const override { return ECT_SOUND_PACK; }

    // Reads up to the end of the input or the closing "SoundPack" tag. On
    // the Null audio driver the cues come without their sounds, which one
    // warning counts.
    void loadXml(XmlReader& reader);
    // addCue for every cue in file order; a name registered already keeps
    // its first cue.
    void registerCues(SoundManager& manager);

    u32 getCueCount() const { return cues.size(); }
    SoundCue* getCue(u32 index) const { return index < cues.size() ? cues[index] : nullptr; }

private:
    core::array<SoundCue*> cues;
};

} // namespace engine
