// ParticleSystemNode
//   - construction, identity and reflection
//   - emitter, texture and switches
//   - rendering and drawing
//   - the update: particles and quads
//   - properties and copying

#include "engine/scene/ParticleSystemNode.h"

#include "engine/core/Properties.h"
#include "engine/core/Unicode.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentPropertyData.h"
#include "engine/resources/ImageTexture.h"
#include "engine/scene/SceneNode.h"
#include "engine/video/CMeshBuffer.h"
#include "engine/video/ITexture.h"
#include "engine/video/IVideoDriver.h"
#include "engine/video/QuadBatch.h"

namespace engine {

namespace {

// Milliseconds between two updates of the node.
const u32 NodeInterval = 30;
// Milliseconds per pre-generation step. Steps are never cut short, so a time of 500 runs three of
// them, 600 ms in all.
const s32 PregenStep = 200;
const u32 VerticesPerQuad = 4;
const u32 IndicesPerQuad = 6;

// A colour channel from 0 to 1 as a byte: scaled by 255 and truncated,
// within 0 to 255 (NaN gives 0).
u32 channelByte(f32 value)
{
    // 0.5 gives 127.5 and so 127. The limits are tested before the cast because converting a float
    // outside the u32 range is undefined.
    const f32 scaled = value * 255.f;
    return scaled > 0.f ? (scaled < 255.f ? u32(scaled) : 255u) : 0u;
}

// The whole degree the angle is truncated to, from 0 to 359 (0 for angles
// beyond any whole-number range, and for NaN).
u32 wholeDegree(f32 angle)
{
    // Written as a negated range test so that NaN, which fails every comparison, is turned away
    // too. The bounds keep the cast below within s32.
    if (!(angle > -2.0e9f && angle < 2.0e9f))
        return 0;
    // The remainder keeps the sign of the angle: -30.7 truncates to -30, stays -30 here and
    // becomes 330 below.
    const s32 degrees = s32(angle) % 360;
    return u32(degrees < 0 ? degrees + 360 : degrees);
}

} // namespace

// ---- Construction, identity and reflection --------------------------------------

ParticleSystemNode::ParticleSystemNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager), particles(CAPACITY), meshBuffer(new CMeshBuffer)
{
    interval = NodeInterval;
    material.materialType = EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA;
    material.layerCount = 1;
    material.layers[0].bilinearFilter = true;
    material.lighting = false;
    material.gouraudShading = false;
    material.zBuffer = ECFN_NEVER;
    // With depth writes off, overlapping transparent quads blend in buffer order instead of hiding
    // one another.
    material.zWriteEnable = false;
}

ParticleSystemNode::~ParticleSystemNode()
{
    meshBuffer.reset();
    // Done by hand while the pool still exists: members are destroyed in reverse order, so
    // particles would go before the emitter that points at it.
    releaseEmitter();
    texture.reset();
}

const PropertyTable& ParticleSystemNode::getClassPropertyTable()
{
    // Built on the first call, which also builds the base table first, so no order of static
    // initialisation between source files matters.
    static const PropertyTable table =
        PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
            // Last: the emitter's instance starts with everything else in place.
            .add<&ParticleSystemNode::setEmitterName, &ParticleSystemNode::getEmitterName>("EmitterName",
                                                                                          core::stringc())
            .loadedLast()
            .copiedByClass()
            .add<&ParticleSystemNode::setTexture, &ParticleSystemNode::getTexture>("AtlasTexture", nullptr)
            .storedAs("ParticleTexture")
            .copiedByClass()
            .add<&ParticleSystemNode::setEnabled, &ParticleSystemNode::enabled>("Enabled", true)
            .add<&ParticleSystemNode::setEmitterEnabled, &ParticleSystemNode::emitterEnabled>("EmitterEnabled", true)
            .copiedByClass()
            // A file's PregenTime does not arm the pre-generation; a copy's does.
            .add<&ParticleSystemNode::setPregenTime, &ParticleSystemNode::pregenTime>("PregenTime", 0)
            .loadedThrough<&ParticleSystemNode::pregenTime>()
            .add<&ParticleSystemNode::global>("Global", false)
            .copiedByClass();
    return table;
}

// ---- Emitter, texture and switches -------------------------------------------------

void ParticleSystemNode::releaseEmitter()
{
    // Callers need not check for an emitter, and a second call does nothing.
    if (!emitter)
        return;
    // The timer manager may hold the emitter beyond this node: it must not
    // emit into the pool any more.
    emitter->stop();
    emitter->setTarget(nullptr);
    emitter.reset();
}

// Expects the previous emitter to have been released; both callers do that first, or the old one
// would keep filling this pool. The prototype itself is never aimed at the pool. The new instance
// is not started here.
void ParticleSystemNode::runInstanceOf(BaseEmitter* prototype)
{
    // This local reference ends with the function; the node keeps its own through share. An
    // instance that is no BaseEmitter is dropped and the node stays without an emitter.
    RefPtr<IContent> instance(prototype->createInstance());
    BaseEmitter* copy = dynamic_cast<BaseEmitter*>(instance.get());
    if (!copy)
        return;
    emitter = RefPtr<BaseEmitter>::share(copy);
    emitter->setTarget(&particles);
    if (global)
        emitter->setPosition(core::vector2df(getAbsolutePosition().X, getAbsolutePosition().Y));
}

void ParticleSystemNode::setEmitterName(const core::stringc& name)
{
    // Released before the name is looked at, so an empty name, a missing manager or an unknown
    // name all leave the node without an emitter.
    releaseEmitter();
    CContentManager* manager = getContentManager();
    if (!manager || name.empty())
        return;
    ContentId id;
    id.set(manager, widen(name));
    // The cast of a null pointer is null, so a cache miss and content of another class end the
    // same way.
    if (BaseEmitter* prototype = dynamic_cast<BaseEmitter*>(manager->findCached(ECT_PARTICLE_EMITTER, id)))
        runInstanceOf(prototype);
}

core::stringc ParticleSystemNode::getEmitterName() const
{
    // Read from the running instance, not from the name last set: a name that found no emitter
    // reads back as empty.
    return emitter ? emitter->getName() : core::stringc();
}

void ParticleSystemNode::setTexture(CAtlasTexture* frame)
{
    texture = RefPtr<CAtlasTexture>::share(frame);
    if (material.layerCount > 0)
        material.layers[0].texture = frame ? frame->getImageTexture() : nullptr;
    // Texture coordinates are otherwise written only when a quad is first built, so a new frame
    // has to go over all quads in the buffer, including those no living particle uses at present.
    // 40 vertices give quads 0 to 9.
    setQuadTextureCoordinates(0, meshBuffer ? meshBuffer->getVertexCount() / VerticesPerQuad : 0);
}

void ParticleSystemNode::setEnabled(bool on)
{
    enabled = on;
    // Off the timer manager, update is no longer called, which freezes the particles. When
    // switching on finds no scene timer manager, render tries again on each visible frame.
    if (!on)
        setTimerManager(nullptr);
    else if (!getTimerManager())
        setTimerManager(getSceneTimerManager());
}

void ParticleSystemNode::setEmitterEnabled(bool on)
{
    // Kept even without an emitter, since render consults it before starting one that arrives
    // later.
    emitterEnabled = on;
    if (!emitter)
        return;
    // Placed before the start, so that the first particles of a global node are not born at an
    // outdated position.
    if (global)
        emitter->setPosition(core::vector2df(getAbsolutePosition().X, getAbsolutePosition().Y));
    if (!on)
        emitter->stop();
    else if (TimerManager* timers = getSceneTimerManager())
        emitter->start(timers);
}

void ParticleSystemNode::setPregenTime(s32 ms)
{
    // pregenTime stays as the property's value, while pregenLeft is what is still to be run. It
    // falls to 0 after one run, so restarting the emitter does not pre-generate again.
    pregenTime = ms;
    pregenLeft = ms;
}

// ---- Rendering and drawing ------------------------------------------------------------

void ParticleSystemNode::render(RenderList& renderList)
{
    // An invisible node returns before its children are rendered, and neither joins the timer
    // manager nor starts its emitter here.
    if (!isVisible())
        return;
    BaseNode::render(renderList);
    // The emitter of a global node emits where the node is now; the update
    // alone would leave it behind while the pool is empty (and at the
    // origin before the node's first update).
    if (global && emitter)
        emitter->setPosition(core::vector2df(getAbsolutePosition().X, getAbsolutePosition().Y));
    TimerManager* timers = getSceneTimerManager();
    // update takes the node off the timer manager whenever the pool is empty or the texture is
    // missing. Joining again here on every rendered frame is what resumes it once there are
    // particles.
    if (enabled && !getTimerManager() && timers)
        setTimerManager(timers);
    // An emitter that already has a timer manager is running and is left alone, so the start and
    // the pre-generation do not repeat each frame.
    if (emitterEnabled && emitter && !emitter->getTimerManager() && timers) {
        emitter->start(timers);
        pregenerate();
    }
    // Checked after the pre-generation, so particles made by it show in this same frame. The size
    // itself is not used; the call only tells whether there is a picture to draw. Element 14 of
    // the transform is the node's depth, the key for sorting.
    core::vector2df frameSize;
    if (particles.getCount() != 0 && getFrameSize(frameSize))
        renderList.push_back(RenderItem{this, texture->getImageTexture(), getAbsoluteTransform()[14]});
}

void ParticleSystemNode::pregenerate()
{
    if (pregenTime <= 0 || pregenLeft <= 0)
        return;
    // A time of 150000 is cut to 60000, which makes 300 steps.
    s32 left = pregenLeft < MAX_PREGEN_TIME ? pregenLeft : MAX_PREGEN_TIME;
    // The extra reference keeps the emitter alive through the loop, whatever happens to the node's
    // own.
    RefPtr<BaseEmitter> running = emitter;
    do {
        // The emitter goes first in each step, so that the node's update already finds the
        // particles born in it. While the pool is empty that update returns false, which is of no
        // concern here.
        running->update(u32(PregenStep));
        update(u32(PregenStep));
        left -= PregenStep;
    } while (left > 0);
    pregenLeft = 0;
}

void ParticleSystemNode::draw(IVideoDriver* driver, const core::rect<s32>*)
{
    if (!driver)
        return;
    // Quads batched by earlier items must reach the device before this direct draw, or they would
    // come out on top of it.
    if (QuadBatch* batch = driver->getQuadBatch())
        batch->flush();
    const core::matrix4 identity;
    if (global) {
        // Global particles already hold scene coordinates; the node's transform would move them a
        // second time.
        driver->setTransform(ETS_WORLD, identity);
    } else {
        core::matrix4 world = getAbsoluteTransform();
        // Depth only orders the render list; the quads are drawn in the plane.
        world[14] = 0.f;
        driver->setTransform(ETS_WORLD, world);
    }
    driver->setMaterial(material);
    driver->drawMeshBuffer(meshBuffer.get());
    // Put back so that what is drawn next is not moved by this node's transform.
    driver->setTransform(ETS_WORLD, identity);
}

// ---- The update: particles and quads ---------------------------------------------------

bool ParticleSystemNode::getFrameSize(core::vector2df& size) const
{
    CImageTexture* imageTexture = texture ? texture->getImageTexture() : nullptr;
    const ITexture* device = imageTexture ? imageTexture->getTexture() : nullptr;
    if (!device)
        return false;
    // The frame's share of the picture in pixels: U from 0.25 to 0.5 of a picture 512 wide gives
    // 128.
    const core::rectf& uv = texture->getTextureRect();
    const core::dimension2d<u32>& picture = device->getOriginalSize();
    size.X = (uv.LowerRightCorner.X - uv.UpperLeftCorner.X) * f32(picture.Width);
    size.Y = (uv.LowerRightCorner.Y - uv.UpperLeftCorner.Y) * f32(picture.Height);
    return true;
}

bool ParticleSystemNode::update(u32 elapsedMs)
{
    core::vector2df frameSize;
    if (particles.getCount() == 0 || !getFrameSize(frameSize))
        return false;
    if (emitter && global)
        emitter->setPosition(core::vector2df(getAbsolutePosition().X, getAbsolutePosition().Y));
    // Moving comes first because it drops the dead, and the count read afterwards sizes the buffer
    // that writeQuads fills. When the last particle dies here, the count of 0 still reaches the
    // buffer and empties the drawing; only the next update returns false.
    moveParticles(elapsedMs);
    makeRoomForQuads(particles.getCount());
    writeQuads(frameSize);
    return true;
}

void ParticleSystemNode::moveParticles(u32 elapsedMs)
{
    SParticle* records = particles.getRecords();
    u32 count = particles.getCount();
    // The index advances only past survivors: a record moved into a gap has not been aged yet and
    // must be examined at the same place.
    for (u32 i = 0; i < count;) {
        SParticle& p = records[i];
        // age + elapsed reaches the lifetime (without overflowing).
        if (elapsedMs >= p.lifetime - p.age) {
            // With five records and record 1 dead, record 4 moves to place 1 and four remain. A
            // dead last record is assigned to itself and then cut off by the count.
            p = records[count - 1];
            --count;
            continue;
        }
        advanceParticle(p, elapsedMs);
        ++i;
    }
    // The pool counts the dead records until this call.
    particles.truncate(count);
}

void ParticleSystemNode::makeRoomForQuads(u32 count)
{
    CMeshBuffer& buffer = *meshBuffer;
    // Two triangles per quad. This count alone limits what is drawn, as the buffer keeps old
    // quads: with ten built and three particles alive, 6 triangles are drawn.
    buffer.primitiveCount = count * 2;
    const u32 vertexCount = count * VerticesPerQuad;
    const u32 indexCount = count * IndicesPerQuad;
    if (buffer.vertices.size() >= vertexCount && buffer.indices.size() >= indexCount)
        return;
    // Room grows by doubling, up to the pool's quads, so that a filling pool
    // reallocates a few times only.
    const u32 firstQuad = buffer.vertices.size() / VerticesPerQuad;
    // With room for 40 vertices and 44 needed, the room becomes 80. The limit is 2000, the
    // vertices of 500 quads.
    if (buffer.vertices.allocated_size() < vertexCount) {
        const u32 doubled = buffer.vertices.allocated_size() * 2;
        const u32 most = CAPACITY * VerticesPerQuad;
        buffer.vertices.reallocate(core::min_(core::max_(vertexCount, doubled), most));
    }
    if (buffer.vertices.size() < vertexCount) {
        buffer.vertices.set_used(vertexCount);
        setQuadTextureCoordinates(firstQuad, count);
    }
    const u32 firstIndexedQuad = buffer.indices.size() / IndicesPerQuad;
    // Indices depend only on a quad's place in the buffer, so they are written once, when the quad
    // is first added, and left alone by later updates.
    if (buffer.indices.size() < indexCount) {
        if (buffer.indices.allocated_size() < indexCount) {
            const u32 doubled = buffer.indices.allocated_size() * 2;
            buffer.indices.reallocate(core::min_(core::max_(indexCount, doubled), CAPACITY * IndicesPerQuad));
        }
        buffer.indices.set_used(indexCount);
        writeQuadIndices(buffer.indices.pointer(), firstIndexedQuad, count);
    }
}

// Writes what stays the same from update to update, for quads from firstQuad up to but not
// including endQuad; writeQuads relies on it and sets only X, Y and colour. Without a texture the
// coordinates are all 0.
void ParticleSystemNode::setQuadTextureCoordinates(u32 firstQuad, u32 endQuad)
{
    if (!meshBuffer || firstQuad >= endQuad)
        return;
    const core::rectf uv = texture ? texture->getTextureRect() : core::rectf(0.f, 0.f, 0.f, 0.f);
    const f32 u0 = uv.UpperLeftCorner.X, v0 = uv.UpperLeftCorner.Y;
    const f32 u1 = uv.LowerRightCorner.X, v1 = uv.LowerRightCorner.Y;
    S2DVertex* vertices = meshBuffer->getVertices();
    for (u32 quad = firstQuad; quad < endQuad; ++quad) {
        S2DVertex* v = vertices + quad * VerticesPerQuad;
        v[0].position.Z = v[1].position.Z = v[2].position.Z = v[3].position.Z = 0.f;
        // The corners run around the quad from the frame's upper left. writeQuads must place its
        // corners in the same order, or the picture would be twisted.
        v[0].texCoord.set(u0, v0);
        v[1].texCoord.set(u1, v0);
        v[2].texCoord.set(u1, v1);
        v[3].texCoord.set(u0, v1);
    }
}

// Expects makeRoomForQuads to have run for the present count, since it writes four vertices per
// particle without checking the size.
void ParticleSystemNode::writeQuads(const core::vector2df& frameSize)
{
    const f32* sines = getDegreeSines();
    const u32 tint = getAbsoluteColor().color;
    // White leaves every colour as it is.
    const bool tinted = tint != 0xFFFFFFFFu;
    const SParticle* records = particles.getRecords();
    const u32 count = particles.getCount();
    S2DVertex* v = meshBuffer->getVertices();
    for (u32 i = 0; i < count; ++i, v += VerticesPerQuad) {
        const SParticle& p = records[i];
        const f32 half = p.scale * 0.5f;
        const f32 w = frameSize.X * half;
        const f32 h = frameSize.Y * half;
        const u32 degree = wholeDegree(p.angle);
        const f32 sn = sines[degree];
        // The cosine is the sine 90 degrees further on. The degree reaches 359, so the table is
        // read up to entry 449.
        const f32 cs = sines[degree + 90];
        // The corners (-w, -h) and (w, -h), turned by the angle.
        const f32 ax = -w * cs + h * sn;
        const f32 ay = -w * sn - h * cs;
        const f32 bx = w * cs + h * sn;
        const f32 by = w * sn - h * cs;
        // The particle keeps red, green, blue, alpha; the packed colour has alpha in the top byte,
        // then red, green, blue. 1, 0.5, 0 with alpha 1 gives 0xFFFF7F00.
        const u32 own = (channelByte(p.color[3]) << 24) | (channelByte(p.color[0]) << 16) |
                        (channelByte(p.color[1]) << 8) | channelByte(p.color[2]);
        const video::SColor colour(tinted ? multiplyColors(own, tint) : own);
        v[0].position.X = p.positionX + ax;
        v[0].position.Y = p.positionY + ay;
        v[1].position.X = p.positionX + bx;
        v[1].position.Y = p.positionY + by;
        // Corners 2 and 3 lie opposite corners 0 and 1 across the centre, so their offsets are the
        // same with the signs turned.
        v[2].position.X = p.positionX - ax;
        v[2].position.Y = p.positionY - ay;
        v[3].position.X = p.positionX - bx;
        v[3].position.Y = p.positionY - by;
        v[0].color = colour;
        v[1].color = colour;
        v[2].color = colour;
        v[3].color = colour;
    }
}

// ---- Properties and copying -----------------------------------------------------------

// The table copies Enabled and PregenTime; the emitter's instance, the
// material with its texture and the emitter's switch follow here, before
// Global (the instance is placed as the node was before the copy).
void ParticleSystemNode::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    BaseNode::copyFrom(source, sceneManager);
    ParticleSystemNode* other = nodeCast<ParticleSystemNode>(source);
    // Copying a node onto itself must stop here: the release below would let go of the very
    // emitter that is to be copied.
    if (!other || other == this)
        return;
    releaseEmitter();
    // Instanced from the source's own emitter, so the content cache is not needed.
    if (other->emitter)
        runInstanceOf(other->emitter.get());
    material = other->material;
    // Follows the material because it sets the first layer's picture again, and it also corrects
    // the coordinates of quads this node has already built.
    setTexture(other->texture.get());
    setEmitterEnabled(other->emitterEnabled);
    // Arms the full time, even when the source has already used up its own.
    pregenLeft = pregenTime;
    global = other->global;
}

} // namespace engine
