// Content reference values: shared helpers, "atlasTexture" (text, frame
// series), "font" and "sound", then registration.

#include "engine/resources/ContentPropertyData.h"

#include "engine/core/Properties.h"
#include "engine/core/PropertyDataFactory.h"
#include "engine/core/Unicode.h"
#include "engine/resources/ContentManager.h"

#include <climits>
#include <cmath>

namespace engine {

namespace {

// The item's name relative to the manager's current directory; as it is
// without a manager; empty without an item.
core::stringw relativeName(const IContent* item, CContentManager* manager)
{
    if (!item)
        return core::stringw();
    const core::stringw& name = item->getContentId().getName();
    return manager ? manager->getRelativeName(name) : name;
}

// An item that is null or has no manager leaves the old manager in place, so a value that was
// emptied can still load a name later.
void adoptManager(CContentManager*& manager, const IContent* item)
{
    if (item && item->getContentId().manager)
        manager = item->getContentId().manager;
}

// The operations that "font" and "sound" share; Slot is the held item.
template <class Kind, RefPtr<IContent> Kind::*Slot>
struct SingleContentKind {
    // Clearing the kept name matters for a null item too: after set with null the text is empty
    // and not some earlier name.
    static void set(Kind& value, IContent* item)
    {
        value.*Slot = RefPtr<IContent>::share(item);
        value.unresolvedName = core::stringw();
        adoptManager(value.contentManager, item);
    }

    static core::stringw toText(const Kind& value)
    {
        const IContent* item = (value.*Slot).get();
        // The kept name counts only while no item is held.
        return item ? relativeName(item, value.contentManager) : value.unresolvedName;
    }

    static void fromText(Kind& value, u32 type, const core::stringw& name)
    {
        if (!value.contentManager) {
            value.unresolvedName = name;
            return;
        }
        // The local pointer takes over the reference that getContent returns, and set adds one for
        // the value. A failed load passes null to set, which also removes the previous item.
        RefPtr<IContent> item(value.contentManager->getContent(type, name, true));
        set(value, item.get());
    }

    static bool same(const Kind& value, const Kind& other)
    {
        // Items are compared by identity, so two objects loaded from the same name differ. The
        // kept names decide only when neither value has an item.
        const IContent* item = (value.*Slot).get();
        return (other.*Slot).get() == item && (item || other.unresolvedName == value.unresolvedName);
    }

    static bool interpolate(const Kind& value, const Kind& to, Kind& out, f32 t)
    {
        // A t that is not a number fails the comparison and so keeps this value's item.
        IContent* chosen = t >= 1.f ? (to.*Slot).get() : (value.*Slot).get();
        if (chosen == (out.*Slot).get())
            return false;
        set(out, chosen);
        // True tells the caller that out has changed; an equal item returns false above and leaves
        // out untouched.
        return true;
    }
};

using FontKind = SingleContentKind<CPropertyDataFont, &CPropertyDataFont::font>;
using SoundKind = SingleContentKind<CPropertyDataSound, &CPropertyDataSound::sound>;

// Whether the frame is frame number frame of texture's series.
bool isFrameOf(const CAtlasTexture* candidate, const CAtlasTexture& texture, s32 frame)
{
    // Comparing prefix and suffix as well as the number rejects a cached frame that was left over
    // from another series.
    return candidate && candidate->getFrameNumber() == frame && candidate->getNamePrefix() == texture.getNamePrefix() &&
           candidate->getNameSuffix() == texture.getNameSuffix();
}

} // namespace

//
// "atlasTexture"
//

CPropertyDataAtlasTexture::CPropertyDataAtlasTexture(CAtlasTexture* frame) { setTexture(frame); }

void CPropertyDataAtlasTexture::setTexture(CAtlasTexture* frame)
{
    texture = RefPtr<CAtlasTexture>::share(frame);
    unresolvedName = core::stringw();
    adoptManager(contentManager, frame);
}

core::stringw CPropertyDataAtlasTexture::toStringW() const
{
    // Uses the frame's own manager and not the value's, so a frame without one is written with its
    // full name.
    return texture ? relativeName(texture.get(), texture->getContentId().manager) : unresolvedName;
}

void CPropertyDataAtlasTexture::fromStringW(const core::stringw& text)
{
    // Empty text changes nothing, and a frame already held stays.
    if (text.empty())
        return;
    if (!contentManager) {
        unresolvedName = text;
        return;
    }
    RefPtr<CAtlasTexture> frame(contentManager->getAtlasTexture<CAtlasTexture>(text, true));
    // A frame that could not be loaded arrives as null and clears the one held before.
    setTexture(frame.get());
}

bool CPropertyDataAtlasTexture::sameValue(const CPropertyDataAtlasTexture& other) const
{
    return other.texture.get() == texture.get() && (texture || other.unresolvedName == unresolvedName);
}

// Without a frame on both sides the method returns before clearing, so an older cache can survive.
// That is harmless because interpolateTo checks each entry with isFrameOf before using it.
void CPropertyDataAtlasTexture::prepareInterpolation(const CPropertyData& to)
{
    const CPropertyDataAtlasTexture* target = propertyDataAs<CPropertyDataAtlasTexture>(&to);
    if (!target || !texture || !target->texture)
        return;
    frameCache.clear();
    const s32 first = texture->getFrameNumber();
    const s32 last = target->texture->getFrameNumber();
    CContentManager* manager = texture->getContentId().manager;
    // A frame number of -1 means that the frame is not numbered. In these cases the cache stays
    // empty.
    if (first == -1 || last == -1 || first == last || !manager)
        return;
    const s32 direction = last > first ? 1 : -1;
    // The difference is taken in 64 bits, as two 32-bit numbers far apart would overflow. Frames 3
    // to 7 need 5 entries, both ends included.
    frameCache.reallocate(u32(std::abs(s64(last) - first)) + 1);
    for (s32 frame = first;; frame += direction) {
        // Names are built from this value's frame; the target supplies only the last number. A
        // missing frame is stored as null, which keeps entry i at i steps from the first.
        frameCache.push_back(
            RefPtr<CAtlasTexture>(manager->getAtlasTexture<CAtlasTexture>(texture->getFrameName(frame), false)));
        // Leaving here and not in the loop header includes the last frame in either direction and
        // never steps beyond it.
        if (frame == last)
            break;
    }
}

bool CPropertyDataAtlasTexture::interpolateTo(const CPropertyDataAtlasTexture& to, CPropertyDataAtlasTexture& out,
                                              f32 t) const
{
    CAtlasTexture* chosen = texture.get();
    if (t >= 1.f) {
        // The end takes the target's frame itself, even when it is null or belongs to another
        // series.
        chosen = to.texture.get();
    } else if (texture && to.texture && texture->getFrameNumber() != -1 &&
               to.texture->getFrameNumber() != -1) {
        const s64 first = texture->getFrameNumber();
        // Truncation goes towards zero, so both directions behave alike. From 3 to 7 at t 0.6, 2.4
        // becomes 2 and gives frame 5; from 7 to 3, -2.4 becomes -2 and gives frame 5 again.
        const f64 steps = std::trunc(f64(t) * f64(to.texture->getFrameNumber() - first));
        CContentManager* manager = texture->getContentId().manager;
        // A t that is no number keeps this frame. Frames before 0 (curves
        // that overshoot) or beyond the largest number do not exist.
        if (!std::isnan(steps)) {
            // The range is tested in floating point first, because converting a value outside the
            // range of s32 is undefined. From 3 to 7 at t -1 the wanted frame is -1, so out ends
            // up without a texture.
            const f64 wanted = f64(first) + steps;
            const bool exists = wanted >= 0. && wanted <= f64(INT_MAX);
            // The cache index ignores direction. From 3 to 7 at t -0.5 the wanted frame is 1 but
            // entry 2 holds frame 5, so isFrameOf rejects it and the frame is looked up by name.
            const f64 index = std::fabs(steps);
            if (exists && index < f64(frameCache.size()) &&
                isFrameOf(frameCache[u32(index)].get(), *texture, s32(wanted))) {
                chosen = frameCache[u32(index)].get();
            } else if (!exists || manager) {
                // Reached when the frame does not exist or the cache cannot supply it. An existing
                // frame with neither a cache entry nor a manager falls through and keeps this
                // value's frame.
                RefPtr<CAtlasTexture> frame;
                if (exists)
                    frame.reset(manager->getAtlasTexture<CAtlasTexture>(texture->getFrameName(s32(wanted)), false));
                if (frame.get() == out.texture.get())
                    return false;
                out.setTexture(frame.get());
                return true;
            }
        }
    }
    if (chosen == out.texture.get())
        return false;
    out.setTexture(chosen);
    return true;
}

//
// "font"
//

CPropertyDataFont::CPropertyDataFont(IContent* item) { setFont(item); }

void CPropertyDataFont::setFont(IContent* item) { FontKind::set(*this, item); }

core::stringw CPropertyDataFont::toStringW() const { return FontKind::toText(*this); }

// Empty text is not skipped as it is for atlas textures; without a manager it becomes the kept
// name.
void CPropertyDataFont::fromStringW(const core::stringw& text) { FontKind::fromText(*this, ECT_FONT, text); }

bool CPropertyDataFont::sameValue(const CPropertyDataFont& other) const { return FontKind::same(*this, other); }

bool CPropertyDataFont::interpolateTo(const CPropertyDataFont& to, CPropertyDataFont& out, f32 t) const
{
    return FontKind::interpolate(*this, to, out, t);
}

//
// "sound"
//

CPropertyDataSound::CPropertyDataSound(IContent* item) { setSound(item); }

void CPropertyDataSound::setSound(IContent* item) { SoundKind::set(*this, item); }

core::stringw CPropertyDataSound::toStringW() const { return SoundKind::toText(*this); }

// The item is held as plain IContent, so no sound class has to be known here.
void CPropertyDataSound::fromStringW(const core::stringw& text) { SoundKind::fromText(*this, ECT_SOUND, text); }

bool CPropertyDataSound::sameValue(const CPropertyDataSound& other) const { return SoundKind::same(*this, other); }

bool CPropertyDataSound::interpolateTo(const CPropertyDataSound& to, CPropertyDataSound& out, f32 t) const
{
    return SoundKind::interpolate(*this, to, out, t);
}

//
// Registration
//

void registerContentPropertyTypes(PropertyDataFactory& factory)
{
    factory.registerKind<CPropertyDataAtlasTexture>();
    factory.registerKind<CPropertyDataFont>();
    factory.registerKind<CPropertyDataSound>();
}

void addAtlasTexture(Properties& properties, const core::stringc& name, CAtlasTexture* frame)
{
    RefPtr<CPropertyData> value;
    // create fills value and returns it, so the new property holds its own reference when the
    // local one ends.
    properties.add(name, CPropertyDataAtlasTexture::create(value, frame));
}

} // namespace engine
