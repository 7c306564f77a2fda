#pragma once
// Dictionary: the localised texts of the user interface, by tag.
//
// Texts shown to the player are written as tags between percent signs
// ("%Hint_RepairBuildingTitle%"); translate replaces each such tag by its
// text, getText returns one text and format inserts up to four arguments
// into a text. An unknown tag is no error: it comes back in its percent
// form, which keeps the interface readable and shows what is missing.
//
// Tags are 8-bit and compared case-sensitively. Setting or loading a tag
// that already has a text replaces it, so a later file or entry wins; a
// language file that lacks a tag keeps the previous wording unless clear
// was called first. translate and format look texts up through the virtual
// getText, so a derived dictionary changes all three by overriding it.
//
// Dictionary files are XML in either of two forms, any number of times in
// one document:
//   <texts><phrase tag="Ok" text="OK" /></texts>
//   <Dictionary><s n="Ok">OK</s></Dictionary>
// The first form is read only outside a Dictionary element.
//
// The services hub owns the one dictionary of the process. Main thread only.

#include "engine/core/ReferenceCounted.h"
#include "engine/core/TreeMap.h"

namespace engine {

class XmlReader;

class Dictionary : public ReferenceCounted {
public:
    Dictionary() = default;
    ~Dictionary() override;
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    // The text with every "%tag%" replaced by getText(tag) and every "%%" by
    // "%". A "%" without a closing one is kept with the rest of the text.
    // Replacement texts are not translated again.
    virtual core::stringw translate(const core::stringw& text) const;
    // The tag's text; "%" + tag + "%" when the tag is unknown.
    virtual core::stringw getText(const core::stringc& tag) const;
    // getText(tag) with the first four "#p" (or "#P") replaced in order by
    // a1 to a4; later ones stay as they are. Pass "" for unused arguments.
    virtual core::stringw format(const core::stringc& tag, const core::stringw& a1, const core::stringw& a2,
                                 const core::stringw& a3, const core::stringw& a4) const;
    virtual void setText(const core::stringc& tag, const core::stringw& text);
    // Reads the whole document. False only for a null reader; content the
    // reader cannot make sense of is skipped.
    virtual bool load(XmlReader* reader);
    virtual void clear();

private:
    void readPhrases(XmlReader* reader);
    void readStrings(XmlReader* reader);

    TreeMap<core::stringc, core::stringw> texts;
};

} // namespace engine
