// The particle nodes' shared parts
//   - numbers
//   - configuration files
//   - quads of one atlas texture
//   - the particle node

#include "game/nodes/GParticleParts.h"

#include "game/simulation/GConfigReading.h"

#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/core/NumberParsing.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/TextHelpers.h"
#include "engine/core/Unicode.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentPropertyData.h"
#include "engine/resources/ImageTexture.h"
#include "engine/video/CMeshBuffer.h"
#include "engine/video/ITexture.h"
#include "engine/video/IVideoDriver.h"
#include "engine/video/QuadBatch.h"

#include <limits>

namespace game {

namespace {

// A quad is two triangles sharing corners, so quad n begins at vertex 4n and index 6n.
const u32 VerticesPerQuad = 4;
const u32 IndicesPerQuad = 6;

} // namespace

// ---- Numbers ------------------------------------------------------------------

u32 wholeDegreeOf(f32 angle)
{
    // Written as a negated range test so that NaN, which fails both comparisons, gives 0 too. The
    // limits keep the conversion to s32 in range.
    if (!(angle > -2.0e9f && angle < 2.0e9f))
        return 0;
    // The fraction is cut towards zero and the remainder keeps its sign: 725.5 gives 5, while
    // -90.7 gives -90 and then 270.
    const s32 degrees = s32(angle) % 360;
    return u32(degrees < 0 ? degrees + 360 : degrees);
}

u32 opacityColor(f32 opacity)
{
    const f32 scaled = opacity * 255.f;
    // Clamped before the conversion: 0.5 gives 127, 1 or more gives 255, and negative values or
    // NaN give 0. The white below the alpha is neutral when multiplied with a tint.
    const u32 alpha = scaled > 0.f ? (scaled < 255.f ? u32(scaled) : 255u) : 0u;
    return (alpha << 24) | 0x00FFFFFFu;
}

s32 truncatedMs(f32 value)
{
    return truncateToS32(value);
}

f32 drawBetween(f32 low, f32 high)
{
    return EngineServices::getInstance()->getRandomGenerator()->randomFloatRange(low, high);
}

f32 drawRange(const core::vector2df& range)
{
    return drawBetween(range.X, range.Y);
}

bool ageRateOf(f32 lifetimeMs, f32& ageRate)
{
    // The share of a life that passes in one second: 2000 ms gives 0.5. The rate is written even
    // when the result is false, so callers must test the result. An infinite lifetime is refused
    // because its rate is 0.
    ageRate = 1000.f / lifetimeMs;
    return lifetimeMs > 0.f && ageRate > 0.f;
}

void writeParticleQuad(S2DVertex* v, f32 x, f32 y, f32 hw, f32 hh, f32 rotation, f32 opacity, u32 tint)
{
    const s32 degrees = s32(wholeDegreeOf(rotation));
    // Only two corners are rotated; the other two are their mirror images through the centre.
    // Unrotated with hw 2 and hh 1, a is (-2, -1), so corner 2 lies at (x + 2, y + 1). The corner
    // order must match the one in setTextureCoordinates.
    core::vector2df a(-hw, -hh);
    core::vector2df b(hw, -hh);
    rotateByDegrees(a, degrees);
    rotateByDegrees(b, degrees);
    const video::SColor colour(multiplyColors(opacityColor(opacity), tint));
    v[0].position.set(x + a.X, y + a.Y, 0.f);
    v[1].position.set(x + b.X, y + b.Y, 0.f);
    v[2].position.set(x - a.X, y - a.Y, 0.f);
    v[3].position.set(x - b.X, y - b.Y, 0.f);
    v[0].color = v[1].color = v[2].color = v[3].color = colour;
}

// ---- Configuration files -------------------------------------------------------

core::vector2df readRangeValue(const XmlReader* reader)
{
    return parseVector2dW(reader->getAttributeValue(L"Value").c_str());
}

s32 readIntValue(const XmlReader* reader)
{
    return reader->getAttributeValueAsInt(L"Value", 0);
}

void readTimeline(XmlReader* reader, Timeline& keys)
{
    // Emptied first, so that reading a timeline again replaces its keys instead of adding to them.
    // Keys stay in file order, without sorting.
    keys.set_used(0);
    // Taken before the content is read, because the reader's current node changes as it moves
    // through the children.
    const core::stringw name = reader->getNodeName();
    readElementContent(reader, name.c_str(), [&] {
        if (reader->getNodeName() != L"k")
            return;
        TimelineKey key;
        key.T = reader->getAttributeValueAsFloat(L"T", 0.f);
        key.V = reader->getAttributeValueAsFloat(L"V", 0.f);
        keys.push_back(key);
    });
}

XmlReader* openConfiguration(BaseNode* node, const core::stringc& name, const char* what)
{
    // An empty name returns null silently. Any other name that yields no reader, also for want of
    // a content manager or file system, is logged. The caller takes over the reader, as
    // setConfigurationFilename does with a RefPtr.
    CContentManager* manager = node->getContentManager();
    VirtualFileSystem* files = manager ? manager->getFileSystem() : nullptr;
    XmlReader* reader = nullptr;
    if (files && !name.empty()) {
        core::stringw path;
        manager->resolvePath(path, widen(name));
        reader = files->createXMLReader(path);
    }
    if (!reader && !name.empty()) {
        core::stringc message(what);
        message += " \"";
        message += name;
        message += "\" could not be opened; the node keeps its settings";
        logWarning(message.c_str());
    }
    return reader;
}

void logDamagedConfiguration(const char* what, const core::stringc& name)
{
    core::stringc message(what);
    message += " \"";
    message += name;
    message += "\" is damaged or cut short; what was read before the damage is kept";
    logError(message.c_str());
}

// ---- Quads of one atlas texture -------------------------------------------------

GParticleQuads::GParticleQuads() : meshBuffer(new CMeshBuffer)
{
    meshBuffer->primitiveType = EPT_TRIANGLES;
    // Vertex alpha takes part in the blending, which is how the opacity stored by
    // writeParticleQuad becomes visible.
    material.materialType = EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA;
    material.layerCount = 1;
    material.layers[0].bilinearFilter = true;
    material.lighting = false;
    material.gouraudShading = false;
    material.zBuffer = ECFN_NEVER;
    // Depth is not written, so the transparent parts of a quad cannot mask what is drawn later.
    material.zWriteEnable = false;
}

GParticleQuads::~GParticleQuads()
{
    // Gives back the reference that came with creating the buffer in the constructor.
    meshBuffer->drop();
    if (texture)
        texture->drop();
}

void GParticleQuads::setAtlasTexture(CAtlasTexture* value)
{
    // Grabbed before the old one is dropped, so that setting the same texture again cannot free it
    // in between.
    if (value)
        value->grab();
    if (texture)
        texture->drop();
    texture = value;
    // The material keeps no picture it no longer holds.
    if (material.layerCount > 0)
        material.layers[0].texture = value ? value->getImageTexture() : nullptr;
    if (!value)
        return;
    // Existing quads still carry the old frame's coordinates, and prepare fills in only the quads
    // it adds.
    setTextureCoordinates(0, meshBuffer->getVertexCount() / VerticesPerQuad);
}

CAtlasTexture* GParticleQuads::getAtlasTexture() const
{
    return texture;
}

bool GParticleQuads::hasPageTexture() const
{
    // An atlas texture can be set while its page has no device texture yet, so both levels are
    // tested.
    CImageTexture* page = texture ? texture->getImageTexture() : nullptr;
    return page && page->getTexture();
}

bool GParticleQuads::getFrameSize(core::vector2df& size) const
{
    CImageTexture* page = texture ? texture->getImageTexture() : nullptr;
    const ITexture* device = page ? page->getTexture() : nullptr;
    if (!device)
        return false;
    // The rectangle is in fractions of the whole picture: from 0.25 to 0.5 of a width of 512 makes
    // 128 pixels. When false is returned, size is unchanged.
    const core::rectf& uv = texture->getTextureRect();
    const core::dimension2d<u32>& pixels = device->getOriginalSize();
    size.X = (uv.LowerRightCorner.X - uv.UpperLeftCorner.X) * f32(pixels.Width);
    size.Y = (uv.LowerRightCorner.Y - uv.UpperLeftCorner.Y) * f32(pixels.Height);
    return true;
}

namespace {

// Room for needed items: doubled from what there is, at least needed, at
// most the pool's (never below needed).
template <class T>
void makeRoom(core::array<T>& items, u32 needed, u32 most)
{
    if (items.allocated_size() >= needed)
        return;
    // Doubling keeps steady growth from reallocating at each step. With at most 400, 32 allocated
    // and 40 needed gives 64, while 300 allocated and 310 needed gives 600, cut to 400.
    u32 room = items.allocated_size() * 2;
    if (room > most)
        room = most;
    items.reallocate(room > needed ? room : needed);
}

} // namespace

void GParticleQuads::prepare(u32 count, u32 most)
{
    CMeshBuffer& buffer = *meshBuffer;
    // Set before the early return, because the arrays never shrink here: with fewer particles,
    // this count alone keeps the leftover quads from being drawn.
    buffer.primitiveCount = count * 2;
    const u32 vertexCount = count * VerticesPerQuad;
    const u32 indexCount = count * IndicesPerQuad;
    if (buffer.vertices.size() >= vertexCount && buffer.indices.size() >= indexCount)
        return;
    // Taken before the array grows, so that only new quads get coordinates: going from 8 vertices
    // to 5 quads fills quads 2 to 4.
    const u32 firstQuad = buffer.vertices.size() / VerticesPerQuad;
    if (buffer.vertices.size() < vertexCount) {
        makeRoom(buffer.vertices, vertexCount, most * VerticesPerQuad);
        buffer.vertices.set_used(vertexCount);
        setTextureCoordinates(firstQuad, count);
    }
    const u32 firstIndexedQuad = buffer.indices.size() / IndicesPerQuad;
    if (buffer.indices.size() < indexCount) {
        makeRoom(buffer.indices, indexCount, most * IndicesPerQuad);
        buffer.indices.set_used(indexCount);
        writeQuadIndices(buffer.indices.pointer(), firstIndexedQuad, count);
    }
}

S2DVertex* GParticleQuads::getVertices()
{
    // Growth in prepare can move the array, so fetch this pointer after prepare and do not keep it
    // across calls.
    return meshBuffer->getVertices();
}

void GParticleQuads::setTextureCoordinates(u32 firstQuad, u32 endQuad)
{
    if (firstQuad >= endQuad)
        return;
    // Without a texture the coordinates are zero until setAtlasTexture writes them again.
    const core::rectf uv = texture ? texture->getTextureRect() : core::rectf(0.f, 0.f, 0.f, 0.f);
    const f32 u0 = uv.UpperLeftCorner.X, v0 = uv.UpperLeftCorner.Y;
    const f32 u1 = uv.LowerRightCorner.X, v1 = uv.LowerRightCorner.Y;
    S2DVertex* vertices = meshBuffer->getVertices();
    for (u32 quad = firstQuad; quad < endQuad; ++quad) {
        S2DVertex* v = vertices + quad * VerticesPerQuad;
        v[0].position.Z = v[1].position.Z = v[2].position.Z = v[3].position.Z = 0.f;
        v[0].texCoord.set(u0, v0);
        v[1].texCoord.set(u1, v0);
        v[2].texCoord.set(u1, v1);
        v[3].texCoord.set(u0, v1);
    }
}

void GParticleQuads::draw(IVideoDriver* driver, const core::matrix4& world)
{
    if (!driver)
        return;
    // Quads batched earlier must reach the driver first, or they would be drawn over these
    // particles.
    if (QuadBatch* batch = driver->getQuadBatch())
        batch->flush();
    driver->setTransform(ETS_WORLD, world);
    driver->setMaterial(material);
    driver->drawMeshBuffer(meshBuffer);
    // Put back so that later drawing is not moved by this node's transform.
    driver->setTransform(ETS_WORLD, core::IdentityMatrix);
}

// ---- The particle node ------------------------------------------------------------

GAtlasParticlesNode::GAtlasParticlesNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : BaseNode(contentId, parent, sceneManager)
{
    interval = NODE_INTERVAL;
}

GAtlasParticlesNode::~GAtlasParticlesNode()
{
    // Leaves the timer manager so that it does not go on updating a destroyed node.
    setTimerManager(nullptr);
}

const PropertyTable& GAtlasParticlesNode::getClassPropertyTable()
{
    // The file name is copied without reading the file again, the texture
    // with the rest of the particle settings (copyFrom).
    static const PropertyTable table =
        PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
            .add<&GAtlasParticlesNode::setConfigurationFilename, &GAtlasParticlesNode::configurationFilename>(
                "ConfigurationFilename", core::stringc())
            .copiedByClass()
            .add<&GAtlasParticlesNode::setEnabled, &GAtlasParticlesNode::enabled>("Enabled", true)
            .add<&GAtlasParticlesNode::setAtlasTexture, &GAtlasParticlesNode::getAtlasTexture>("AtlasTexture",
                                                                                              nullptr)
            .copiedByClass();
    return table;
}

void GAtlasParticlesNode::setConfigurationFilename(const core::stringc& name)
{
    // The name is kept even if the file cannot be opened.
    configurationFilename = name;
    const char* what = configurationWhat();
    RefPtr<XmlReader> reader(openConfiguration(this, name, what));
    if (reader) {
        readConfiguration(reader.get());
        if (reader->isDamaged())
            logDamagedConfiguration(what, name);
    }
    // Living particles were made under the previous settings, so they go whether or not a file was
    // read.
    clearParticles();
}

s32 GAtlasParticlesNode::takeEmissions(s32 perSecond, u32 elapsedMs)
{
    if (perSecond <= 0) {
        // Time saved up is discarded, so that a rate set later does not begin with a burst.
        accumulated = 0;
        return 0;
    }
    // Added in 64 bits and capped, so that a very long step cannot overflow the counter.
    const s64 sum = s64(accumulated) + s64(elapsedMs);
    accumulated = sum < s64(std::numeric_limits<s32>::max()) ? s32(sum) : std::numeric_limits<s32>::max();
    const f32 emissionInterval = 1000.f / f32(perSecond);
    const s32 count = truncateToS32(f32(accumulated) / emissionInterval);
    if (count <= 0)
        return 0;
    // Only the time used up is taken off. At 30 per second the interval is 33.3 ms: 50 ms saved up
    // gives one particle, takes off 33 and leaves 17 for the next call.
    accumulated -= truncateToS32(emissionInterval * f32(count));
    return count;
}

void GAtlasParticlesNode::render(RenderList& renderList)
{
    if (!isVisible())
        return;
    BaseNode::render(renderList);
    CAtlasTexture* texture = quads.getAtlasTexture();
    if (quads.hasPageTexture() && livingParticles() != 0)
        renderList.push_back(RenderItem{this, texture->getImageTexture(), getAbsoluteTransform()[14]});
    // Starting needs a visible node with a texture, since update gives up without one. It comes
    // after the queueing above, so the particles emitted here are queued from the next render at
    // the earliest.
    if (enabled && !getTimerManager() && texture) {
        clearParticles();
        accumulated = 0;
        // Emits as if this much time had already passed, so the effect need not begin empty.
        emitParticles(START_EMISSION_MS);
        setTimerManager(getSceneTimerManager());
    }
}

void GAtlasParticlesNode::draw(IVideoDriver* driver, const core::rect<s32>*)
{
    // The whole node transform goes in as the world matrix, so the quads are written in the node's
    // own space.
    quads.draw(driver, getAbsoluteTransform());
}

bool GAtlasParticlesNode::update(u32 elapsedMs)
{
    if (!quads.getAtlasTexture())
        return false;
    // Living particles advance before new ones are emitted, so that the new ones are not moved by
    // a step they did not live through.
    updateParticles(f32(elapsedMs) / 1000.f);
    // Disabling stops emission only: updates go on until the last particle has died, then false
    // ends them.
    if (enabled)
        emitParticles(elapsedMs);
    else if (livingParticles() == 0)
        return false;
    // Written last, so the quads show both the moved and the new particles.
    writeQuads();
    return true;
}

void GAtlasParticlesNode::copyParticleNode(const GAtlasParticlesNode& other)
{
    configurationFilename = other.configurationFilename;
    // The material comes first because setAtlasTexture then sets its picture, takes this node's
    // own reference and rewrites the coordinates.
    quads.setMaterial(other.quads.getMaterial());
    quads.setAtlasTexture(other.quads.getAtlasTexture());
}

} // namespace game
