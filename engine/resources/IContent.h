#pragma once
// IContent: the face of every content item that the content manager caches
// and hands out: images, textures, atlas frames and collections, fonts,
// scene nodes, particle emitters and collections, sounds and sound packs.
//
// An item knows its content type (a four-character code, EContentType), its
// ContentId (the manager that made it, not grabbed, and the id of the full
// name it was asked for under, which is its cache key within its type) and
// its content flags, which tell the manager how to hand it out:
// - ECFL_SHARED: everybody gets this very object, with one more reference;
// - ECFL_NEVER_CACHED: the item never enters the cache and goes to the
//   caller as loaded;
// - neither: the cached item is a prototype and every caller gets a copy
//   made by createInstance.
// Each content class sets its flags in its constructor.

#include "engine/core/EventReceiver.h"
#include "engine/core/NameId.h"
#include "engine/core/TreeMap.h"

namespace engine {

// A content type code from its four characters, in memory order (the first
// character is the lowest byte).
constexpr u32 makeContentType(const char (&code)[5])
{
    return u32(u8(code[0])) | (u32(u8(code[1])) << 8) | (u32(u8(code[2])) << 16) | (u32(u8(code[3])) << 24);
}

// The four characters of a content type code, for messages.
core::stringc contentTypeToString(u32 type);

enum EContentType : u32 {
    ECT_IMAGE = makeContentType("imag"),
    ECT_IMAGE_TEXTURE = makeContentType("itex"),
    ECT_ATLAS_TEXTURE = makeContentType("atex"),
    ECT_ATLAS_TEXTURE_COLLECTION = makeContentType("atxc"),
    ECT_FONT = makeContentType("font"),
    ECT_SCENE_NODE = makeContentType("snod"),
    ECT_PARTICLE_EMITTER = makeContentType("pemt"),
    ECT_PARTICLE_COLLECTION = makeContentType("prtc"),
    ECT_SOUND = makeContentType("isnd"),
    ECT_SOUND_PACK = makeContentType("sndp"),
};

static_assert(ECT_IMAGE == 0x67616D69u, "content type codes are little-endian character codes");
static_assert(ECT_SCENE_NODE == 0x646F6E73u, "content type codes are little-endian character codes");

enum EContentFlags : u32 {
    ECFL_COPIED = 0,
    ECFL_SHARED = 1,
    ECFL_NEVER_CACHED = 2,
};

class IContent : public EventReceiver {
public:
    explicit IContent(const ContentId& id, u32 flags = ECFL_COPIED) : contentFlags(flags), contentId(id) {}
    IContent(const IContent& other) = default;
    IContent& operator=(const IContent& other) = default;
    ~IContent() override = default;

    // A new item that copies this one, owned by the caller; null when the
    // class cannot be copied (the base).
    virtual IContent* createInstance();
    virtual u32 getContentType() const = 0;

    u32 getContentFlags() const { return contentFlags; }
    const ContentId& getContentId() const { return contentId; }

protected:
    void setContentFlags(u32 flags) { contentFlags = flags; }

    u32 contentFlags;
    ContentId contentId;
};

// The cached items of one content type by content name id. The cache holds
// one reference to each item.
using ContentMap = TreeMap<s32, IContent*>;

} // namespace engine
