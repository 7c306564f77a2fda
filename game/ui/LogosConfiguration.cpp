/*
 * Fills two lists while the XML is read and hands the first one out from its front, one entry per
 * call, so reading has to come before taking.
 */
#include "game/ui/LogosConfiguration.h"

#include "game/simulation/GConfigReading.h"

#include "engine/core/NumberParsing.h"
#include "engine/core/Unicode.h"

namespace game {

bool LogosConfiguration::read(XmlReader* reader)
{
    if (!reader)
        return false;
    const bool complete = readDocument(reader, L"Logos", [&] {
        const core::stringw& element = reader->getNodeName();
        if (element == L"Logo") {
            LogoEntry entry;
            entry.image = narrow(reader->getAttributeValue(L"Image"));
            entry.time = reader->getAttributeValueAsInt(L"Time", 0);
            entry.skippable = reader->getAttributeValue(L"Skippable") == L"true";
            entry.stretched = reader->getAttributeValue(L"Stretched") == L"true";
            entry.bgColor = strtoul16W(reader->getAttributeValue(L"BgColor").c_str());
            logos.push_back(entry);
        } else if (element == L"MMLogo") {
            MainMenuLogoEntry entry;
            entry.image = narrow(reader->getAttributeValue(L"Image"));
            entry.pos = parseVector2dW(reader->getAttributeValue(L"Pos").c_str());
            entry.url = narrow(reader->getAttributeValue(L"URL"));
            mainMenuLogos.push_back(entry);
        }
    });
    // Entries are pushed as their elements are met, so those read before the file broke off stay
    // in the lists even though the answer is false.
    if (!complete)
        logTruncatedDocument("Logos configuration", L"Logos");
    return complete;
}

bool LogosConfiguration::takeNextLogo(LogoEntry& entry)
{
    if (logos.empty())
        return false;
    // The copy has to come before the erase, which moves the rest forward: from A, B, C the caller
    // gets A and the queue keeps B, C.
    entry = logos[0];
    logos.erase(0);
    return true;
}

} // namespace game
