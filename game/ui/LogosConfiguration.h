#pragma once
// LogosConfiguration: the logos shown at start, read from "logos/Logos.xml":
//
//   <Logos>
//     <Logo Image="logos/Studio.png" Time="2600" Skippable="true"
//           Stretched="false" BgColor="FF10203A" />
//     <MMLogo Image="..." Pos="10;20" URL="..." />
//   </Logos>
//
// "Logo" entries form the queue of the logos scene, in file order; the
// scene takes each off the front as it shows it, so the logos play once per
// run. Time is in ms (0 when absent); Skippable and Stretched are on only
// for the exact text "true"; BgColor is hexadecimal ARGB without a prefix
// (0, transparent black, when absent or not a number). "MMLogo" entries are
// kept in a second list that nothing reads. Other elements are skipped.
//
// Counted; the application owns one for the whole run. Main thread only.

#include "game/simulation/GameTypes.h"

#include "engine/core/ReferenceCounted.h"

namespace engine {
class XmlReader;
}

namespace game {

struct LogoEntry {
    core::stringc image;
    s32 time = 0;
    bool skippable = false;
    bool stretched = false;
    u32 bgColor = 0;
};

struct MainMenuLogoEntry {
    core::stringc image;
    core::vector2df pos;
    core::stringc url;
};

class LogosConfiguration : public ReferenceCounted {
public:
    static constexpr const char* FILE_NAME = "logos/Logos.xml";

    // Appends the file's entries, reading up to the end tag of "Logos";
    // false (logged) when the file ended before it.
    bool read(XmlReader* reader);

    bool hasLogos() const { return !logos.empty(); }
    const core::array<LogoEntry>& getLogos() const { return logos; }
    // The first logo of the queue, removed from it; false when it is empty.
    bool takeNextLogo(LogoEntry& entry);
    const core::array<MainMenuLogoEntry>& getMainMenuLogos() const { return mainMenuLogos; }

private:
    core::array<LogoEntry> logos;
    core::array<MainMenuLogoEntry> mainMenuLogos;
};

} // namespace game
