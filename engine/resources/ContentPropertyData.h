#pragma once
// The property value kinds that refer to content items: "atlasTexture"
// (13, a frame of a texture atlas), "font" (14) and "sound" (15). A value
// holds one reference to its item (or none) and the content manager it
// loads names with (not counted; may be null). Its text form is the item's
// name written relative to the manager's current directory, so a scene file
// names a frame, a font or a sound by file name, and reading the text (or
// the XML element) loads the item by that name, resolved against the
// manager's current directory. Equal values refer to the same item object.
//
// Whenever a value takes an item that knows its own content manager, that
// manager becomes the value's; clones keep the manager, with or without an
// item. A name that cannot be loaded leaves the value without an item (the
// content manager logs why). A value that has no manager to ask keeps the
// name it was given as its text instead (it never loads it), so a program
// without content (a tool that re-saves scene files) writes the reference
// back unchanged; two values without items are equal when those names are.
//
// "font" and "sound" change at the end of an interpolation (t >= 1).
// "atlasTexture" walks through a numbered frame series instead (see
// CPropertyDataAtlasTexture). Easing curves are ignored.
//
// The kinds live beside the content they load; the library's registration
// list (ResourceServices.h) adds them to the services hub's factory
// wherever the hub is made. Main thread only.

#include "engine/core/PropertyData.h"
#include "engine/core/PropertyTable.h"
#include "engine/core/Unicode.h"
#include "engine/resources/AtlasTexture.h"

namespace engine {

class BitmapFont;
class CContentManager;
class ISoundSource;
class Properties;
class PropertyDataFactory;

// What the content kinds share: the manager that names are loaded with,
// the name kept while there is none, and the 8-bit text forms, which are the
// wide ones narrowed and widened.
template <class Kind, u32 TypeId>
class ContentPropertyDataKind : public PropertyDataKind<Kind, TypeId> {
public:
    core::stringc toString() const override { return narrow(this->toStringW()); }
    void fromString(const core::stringc& text) override { this->fromStringW(widen(text)); }

    CContentManager* contentManager = nullptr;
    // The name given while there was no manager to load it with.
    core::stringw unresolvedName;
};

// Frames of a numbered series (CAtlasTexture): between two frames of the
// same series the value steps through the frames in between, frame
// a + trunc(t * (b - a)) at t, and takes the target's own frame at t >= 1.
// Frames that are not numbered keep this value's frame until t reaches 1.
// prepareInterpolation loads the frames from a to b once into the frame
// cache, so that playback needs no lookups by name; a frame that the cache
// lacks is looked up by its full name (not resolved), and a frame that
// does not exist gives no texture.
class CPropertyDataAtlasTexture : public ContentPropertyDataKind<CPropertyDataAtlasTexture, EPDT_ATLAS_TEXTURE> {
public:
    static constexpr const wchar_t* TYPE_NAME = L"atlasTexture";
    static constexpr const wchar_t* CLASS_NAME = L"CPropertyDataAtlasTexture";
    CPropertyDataAtlasTexture() = default;
    // Grabs the frame; the manager is the frame's own.
    explicit CPropertyDataAtlasTexture(CAtlasTexture* frame);

    core::stringw toStringW() const override;
    void fromStringW(const core::stringw& text) override;
    bool sameValue(const CPropertyDataAtlasTexture& other) const;
    bool interpolateTo(const CPropertyDataAtlasTexture& to, CPropertyDataAtlasTexture& out, f32 t) const;
    void prepareInterpolation(const CPropertyData& to) override;

    // Grabs the frame (null: none) and takes its manager when it has one.
    void setTexture(CAtlasTexture* frame);
    CAtlasTexture* getTexture() const { return texture.get(); }
    IContent* getContent() const { return texture.get(); }

    // Entry i is frame a + i (or a - i) of the last prepared series; null
    // for a frame that could not be loaded.
    core::array<RefPtr<CAtlasTexture>> frameCache;
    RefPtr<CAtlasTexture> texture;
};

// A font ("font" item) by name.
class CPropertyDataFont : public ContentPropertyDataKind<CPropertyDataFont, EPDT_FONT> {
public:
    static constexpr const wchar_t* TYPE_NAME = L"font";
    static constexpr const wchar_t* CLASS_NAME = L"CPropertyDataFont";
    CPropertyDataFont() = default;
    // Grabs the font; the manager is the font's own.
    explicit CPropertyDataFont(IContent* font);

    core::stringw toStringW() const override;
    void fromStringW(const core::stringw& text) override;
    bool sameValue(const CPropertyDataFont& other) const;
    bool interpolateTo(const CPropertyDataFont& to, CPropertyDataFont& out, f32 t) const;

    // Grabs the font (null: none) and takes its manager when it has one.
    void setFont(IContent* item);
    IContent* getContent() const { return font.get(); }
    // The font as its class; null when there is none or it is of another
    // class.
    template <class Font = BitmapFont>
    Font* getFont() const
    {
        return dynamic_cast<Font*>(font.get());
    }

    RefPtr<IContent> font;
};

// A sound ("isnd" item) by name.
class CPropertyDataSound : public ContentPropertyDataKind<CPropertyDataSound, EPDT_SOUND> {
public:
    static constexpr const wchar_t* TYPE_NAME = L"sound";
    static constexpr const wchar_t* CLASS_NAME = L"CPropertyDataSound";
    CPropertyDataSound() = default;
    // Grabs the sound; the manager is the sound's own.
    explicit CPropertyDataSound(IContent* sound);

    core::stringw toStringW() const override;
    void fromStringW(const core::stringw& text) override;
    bool sameValue(const CPropertyDataSound& other) const;
    bool interpolateTo(const CPropertyDataSound& to, CPropertyDataSound& out, f32 t) const;

    // Grabs the sound (null: none) and takes its manager when it has one.
    void setSound(IContent* item);
    IContent* getContent() const { return sound.get(); }
    // The sound as its class; null when there is none or it is of another
    // class.
    template <class Sound = ISoundSource>
    Sound* getSound() const
    {
        return dynamic_cast<Sound*>(sound.get());
    }

    RefPtr<IContent> sound;
};

// Adds "atlasTexture", "font" and "sound" to the factory; their new values
// keep the content manager given to the factory. Registering twice changes
// nothing.
void registerContentPropertyTypes(PropertyDataFactory& factory);

// Adds an "atlasTexture" value referring to the frame (or to none).
void addAtlasTexture(Properties& properties, const core::stringc& name, CAtlasTexture* frame);

// Property table conversions of members that hold content: a value of
// exactly the kind Kind whose item is a Content gives that item, anything
// else null; the getter makes a Kind value referring to the member's item.
// Members may be RefPtr<Content> or a lent Content* (the value holds the
// item while the setter runs). A class adds its content types like this:
//   template <> struct PropertyConversion<RefPtr<BitmapFont>>
//       : ContentPropertyConversion<CPropertyDataFont, BitmapFont, RefPtr<BitmapFont>> {};
template <class Kind, class Content, class Member>
struct ContentPropertyConversion {
    static Member fromValue(const RefPtr<CPropertyData>& value)
    {
        const Kind* data = propertyDataAs<Kind>(value);
        Content* item = data ? dynamic_cast<Content*>(data->getContent()) : nullptr;
        if constexpr (std::is_pointer<Member>::value)
            return item;
        else
            return Member::share(item);
    }
    static RefPtr<CPropertyData>& toValue(RefPtr<CPropertyData>& out, const Member& member)
    {
        if constexpr (std::is_pointer<Member>::value)
            return Kind::create(out, member);
        else
            return Kind::create(out, member.get());
    }
};

template <>
struct PropertyConversion<RefPtr<CAtlasTexture>>
    : ContentPropertyConversion<CPropertyDataAtlasTexture, CAtlasTexture, RefPtr<CAtlasTexture>> {};
template <>
struct PropertyConversion<CAtlasTexture*>
    : ContentPropertyConversion<CPropertyDataAtlasTexture, CAtlasTexture, CAtlasTexture*> {};

} // namespace engine
