// COpenGLDriver's frame reuse, in sections:
//   switching it on, the kept frame
//   recording the quads
//   the changed areas
//   drawing the frame

#include "engine/video/opengl/COpenGLDriver.h"

#include "engine/core/Logger.h"
#include "engine/video/opengl/OpenGLProcAddress.h"
#include "engine/video/QuadBatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

using GL = COpenGLExtensionHandler;

// Beyond this share of the screen changed, the frame is drawn whole: the
// areas would cost more than they spare.
const f32 ChangedShareLimit = 0.5f;
// Areas are merged to at most this many; more become one around them all.
const u32 MostAreas = 8;

// Compares bits, not values: 0 and -0 count as different, which costs a needless redraw but can't
// leave an old picture standing.
bool sameMatrix(const core::matrix4& a, const core::matrix4& b)
{
    return std::memcmp(a.pointer(), b.pointer(), sizeof(f32) * 16) == 0;
}

// Corners are compared in order, so the same shape started from another corner counts as changed.
bool sameQuad(const S2DVertex* a, const S2DVertex* b)
{
    for (u32 i = 0; i < 4; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The pixels a quad may touch under the world transform, one pixel wider
// on every side, cut to the screen; empty when it misses the screen.
core::rect<s32> quadArea(const S2DVertex* quad, const core::matrix4& world, const core::dimension2d<u32>& screen)
{
    f32 left = 0.f;
    f32 top = 0.f;
    f32 right = 0.f;
    f32 bottom = 0.f;
    for (u32 i = 0; i < 4; ++i) {
        const f32 x = quad[i].position.X;
        const f32 y = quad[i].position.Y;
        // The quad lies at depth 0, so only the X and Y columns and the translation in elements 12
        // and 13 matter. The results are taken as screen pixels with Y growing downwards.
        const f32 sx = world[0] * x + world[4] * y + world[12];
        const f32 sy = world[1] * x + world[5] * y + world[13];
        if (i == 0 || sx < left)
            left = sx;
        if (i == 0 || sx > right)
            right = sx;
        if (i == 0 || sy < top)
            top = sy;
        if (i == 0 || sy > bottom)
            bottom = sy;
    }
    // A bound that is not finite can't say where the quad lies, so the whole screen is answered.
    // That exceeds ChangedShareLimit in findChangedAreas, and a changed quad of this kind has the
    // frame drawn whole.
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom))
        return core::rect<s32>(0, 0, s32(screen.Width), s32(screen.Height));
    const f32 w = f32(screen.Width);
    const f32 h = f32(screen.Height);
    // Bounds are clamped as floats before the cast, because converting a float outside the range
    // of s32 is undefined. On a screen 800 wide, a quad from 10.5 to 20.2 gives 9 to 22, while one
    // from 900 to 950 gives 800 to 800, which isEmptyArea sorts out.
    const s32 x1 = s32(std::floor(std::max(0.f, std::min(w, left - 1.f))));
    const s32 y1 = s32(std::floor(std::max(0.f, std::min(h, top - 1.f))));
    const s32 x2 = s32(std::ceil(std::max(0.f, std::min(w, right + 1.f))));
    const s32 y2 = s32(std::ceil(std::max(0.f, std::min(h, bottom + 1.f))));
    return core::rect<s32>(x1, y1, x2, y2);
}

bool isEmptyArea(const core::rect<s32>& r)
{
    return r.LowerRightCorner.X <= r.UpperLeftCorner.X || r.LowerRightCorner.Y <= r.UpperLeftCorner.Y;
}

bool touches(const core::rect<s32>& a, const core::rect<s32>& b)
{
    // The comparisons include equality, so areas that merely share an edge or a corner are merged
    // too.
    return a.UpperLeftCorner.X <= b.LowerRightCorner.X && b.UpperLeftCorner.X <= a.LowerRightCorner.X &&
           a.UpperLeftCorner.Y <= b.LowerRightCorner.Y && b.UpperLeftCorner.Y <= a.LowerRightCorner.Y;
}

core::rect<s32> around(const core::rect<s32>& a, const core::rect<s32>& b)
{
    return core::rect<s32>(std::min(a.UpperLeftCorner.X, b.UpperLeftCorner.X),
                           std::min(a.UpperLeftCorner.Y, b.UpperLeftCorner.Y),
                           std::max(a.LowerRightCorner.X, b.LowerRightCorner.X),
                           std::max(a.LowerRightCorner.Y, b.LowerRightCorner.Y));
}

} // namespace

// ---------------------------------------------------------------------------
// switching it on, the kept frame

void COpenGLDriver::setFrameReuse(bool on)
{
    // Comes first so that quads already recorded still reach the screen before the kept frame may
    // be released below.
    breakFrameReuse();
    // Only a driver asked for frame reuse looks the blit up.
    if (on && !blitFrameBuffer)
        blitFrameBuffer = reinterpret_cast<PFNGLBLITFRAMEBUFFEREXTPROC>(getOpenGLProcAddress("glBlitFramebufferEXT"));
    const SOpenGLEntryPoints& gl = entryPoints;
    const bool possible = gl.glGenFramebuffersEXT && gl.glBindFramebufferEXT && gl.glFramebufferTexture2DEXT &&
                          gl.glCheckFramebufferStatusEXT && gl.glDeleteFramebuffersEXT && blitFrameBuffer;
    if (on && !possible)
        logInfo("Frame reuse needs frame-buffer objects and their blit: every frame is drawn whole");
    frameReuse = on && possible;
    if (!frameReuse)
        releaseKeptFrame();
}

bool COpenGLDriver::prepareKeptFrame()
{
    // A changed screen size makes the old texture useless, so everything from here on builds a new
    // one.
    if (keptFrameBuffer && keptSize == screenSize)
        return true;
    releaseKeptFrame();
    // A screen without pixels only postpones the work: frameReuse stays on and a later call can
    // succeed.
    if (screenSize.Width == 0 || screenSize.Height == 0)
        return false;
    const SOpenGLEntryPoints& gl = entryPoints;
    GLint previous = 0;
    // The texture binding is saved here and put back below, so the texture bound by earlier
    // drawing is not silently replaced.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGenTextures(1, &keptTexture);
    glBindTexture(GL_TEXTURE_2D, keptTexture);
    // OpenGL's default minifying filter expects mipmaps. This texture has a single level and would
    // count as incomplete with it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(screenSize.Width), GLsizei(screenSize.Height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    GL::callEntryPoint(gl.glGenFramebuffersEXT, 1, &keptFrameBuffer);
    GL::callEntryPoint(gl.glBindFramebufferEXT, GLenum(GL_FRAMEBUFFER_EXT), keptFrameBuffer);
    GL::callEntryPoint(gl.glFramebufferTexture2DEXT, GLenum(GL_FRAMEBUFFER_EXT), GLenum(GL_COLOR_ATTACHMENT0_EXT),
                       GLenum(GL_TEXTURE_2D), keptTexture, GLint(0));
    const GLenum status = GL::callEntryPoint(gl.glCheckFramebufferStatusEXT, GLenum(GL_FRAMEBUFFER_EXT));
    GL::callEntryPoint(gl.glBindFramebufferEXT, GLenum(GL_FRAMEBUFFER_EXT), GLuint(0));
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        logWarning("The kept frame's frame buffer is incomplete: frame reuse is off");
        releaseKeptFrame();
        // Turned off for good rather than for this frame, so that the same failure and its warning
        // don't come back with every frame; setFrameReuse can turn it on again.
        frameReuse = false;
        return false;
    }
    keptSize = screenSize;
    // The new texture's content is undefined until a frame has been drawn into it, so the next
    // finishRecordedFrame must not build on it.
    keptFrame = false;
    return true;
}

void COpenGLDriver::releaseKeptFrame()
{
    if (keptFrameBuffer)
        GL::callEntryPoint(entryPoints.glDeleteFramebuffersEXT, 1, &keptFrameBuffer);
    if (keptTexture)
        glDeleteTextures(1, &keptTexture);
    // Zeroed names let this be called repeatedly, and make prepareKeptFrame build anew.
    keptFrameBuffer = 0;
    keptTexture = 0;
    keptSize.set(0, 0);
    keptFrame = false;
}

// ---------------------------------------------------------------------------
// recording the quads

bool COpenGLDriver::isRecordable(const void* vertices, u32 vertexCount, const void* indices, u32 primitiveCount,
                                 EVertexType vertexType, EIndexType indexType, EPrimitiveType primitiveType) const
{
    // Accepts only draws that replayRecorded can repeat from what recordQuads stores: the
    // material, the world transform and the vertices. Whatever else would shape the picture has to
    // be ruled out here, and an odd triangle count can't be whole quads.
    if (!vertices || !indices || vertexType != EVT_2D || indexType != EIT_16BIT || primitiveType != EPT_TRIANGLES ||
        renderMode != 1 || (primitiveCount & 1) != 0)
        return false;
    // Shader materials may take constants that change from frame to frame.
    if (material.materialType < 0 || material.materialType >= EMT_BUILT_IN_COUNT)
        return false;
    // Clip planes are not stored with a recorded call, so a replay could not bring them back.
    for (u32 i = 0; i < userClipPlanes.size(); ++i)
        if (userClipPlanes[i].enabled)
            return false;
    const u32 quadCount = primitiveCount / 2;
    // 16-bit indices reach 65536 vertices, which is 16384 quads in one call.
    if (vertexCount < quadCount * 4 || quadCount * 4 > 65536u)
        return false;
    const u16* list = static_cast<const u16*>(indices);
    for (u32 q = 0; q < quadCount; ++q, list += 6) {
        const u16 base = u16(q * 4);
        // The caller's indices are not recorded, so they must equal the pattern used for the
        // replay. Quad 1, for example, has to read 4, 5, 6, 4, 6, 7.
        if (list[0] != base || list[1] != base + 1 || list[2] != base + 2 || list[3] != base ||
            list[4] != base + 2 || list[5] != base + 3)
            return false;
    }
    return true;
}

void COpenGLDriver::recordQuads(const S2DVertex* vertices, u32 quadCount)
{
    SRecordedCall call;
    // Material and transform are copied, since the caller may change both before the frame is
    // finished.
    call.material = material;
    call.world = transforms[ETS_WORLD];
    // Taken before the vertices are appended: the call owns quadCount x 4 vertices from here on,
    // and calls follow each other without gaps. findChangedAreas relies on that.
    call.firstVertex = recordedVertices.size();
    call.quadCount = quadCount;
    recordedCalls.push_back(call);
    for (u32 i = 0; i < quadCount * 4; ++i)
        recordedVertices.push_back(vertices[i]);
}

void COpenGLDriver::breakFrameReuse()
{
    // Forgotten even when nothing is being recorded, so the next finished frame is drawn whole.
    keptFrame = false;
    if (!recording)
        return;
    // Cleared before the replay, so a nested call would return at the test above. The replay draws
    // into whichever frame buffer is bound and overwrites the material and world transform, hence
    // the copies that follow.
    recording = false;
    // The caller's material and transform are in force again for what it
    // draws next.
    const SMaterial callerMaterial = material;
    const core::matrix4 callerWorld = transforms[ETS_WORLD];
    clearRecordedFrame();
    replayRecorded();
    setMaterial(callerMaterial);
    setTransform(ETS_WORLD, callerWorld);
}

// ---------------------------------------------------------------------------
// the changed areas

bool COpenGLDriver::findChangedAreas(core::array<core::rect<s32>>& areas) const
{
    areas.set_used(0);
    const u32 newQuads = recordedVertices.size() / 4;
    const u32 oldQuads = keptVertices.size() / 4;
    u32 newCall = 0;
    u32 oldCall = 0;
    u64 changed = 0;
    const u64 screenArea = u64(screenSize.Width) * screenSize.Height;
    // Quads are compared by their position in the frame, not searched for. One quad inserted at
    // the front shifts all later ones, and they then mostly count as changed.
    for (u32 q = 0; q < newQuads || q < oldQuads; ++q) {
        // Moves on to the call that owns quad q. If the first call holds 2 quads it ends at vertex
        // 8, so q = 2 steps to the next one; calls without quads are skipped.
        while (newCall < recordedCalls.size() &&
               q * 4 >= recordedCalls[newCall].firstVertex + recordedCalls[newCall].quadCount * 4)
            ++newCall;
        while (oldCall < keptCalls.size() && q * 4 >= keptCalls[oldCall].firstVertex + keptCalls[oldCall].quadCount * 4)
            ++oldCall;
        const SRecordedCall* fresh = q < newQuads ? &recordedCalls[newCall] : nullptr;
        const SRecordedCall* kept = q < oldQuads ? &keptCalls[oldCall] : nullptr;
        if (fresh && kept && !(fresh->material != kept->material) && sameMatrix(fresh->world, kept->world) &&
            sameQuad(&recordedVertices[q * 4], &keptVertices[q * 4]))
            continue;
        // Both places need drawing: the new one to show the quad, the old one to uncover what lay
        // beneath it. A quad that exists in one frame only has one side.
        for (int side = 0; side < 2; ++side) {
            const SRecordedCall* call = side == 0 ? fresh : kept;
            if (!call)
                continue;
            const S2DVertex* quad = side == 0 ? &recordedVertices[q * 4] : &keptVertices[q * 4];
            const core::rect<s32> area = quadArea(quad, call->world, screenSize);
            if (isEmptyArea(area))
                continue;
            changed += u64(area.getWidth()) * u64(area.getHeight());
            // Gives up early, before the merging below gets expensive. Overlaps count twice: on
            // 800 x 600 the limit is 240000 pixels, and a 400 x 300 quad well inside the screen
            // that only changes colour counts 2 x 402 x 302 = 242808, so the frame is drawn whole.
            if (f32(changed) > ChangedShareLimit * f32(screenArea))
                return false;
            areas.push_back(area);
        }
    }
    // Merge areas that touch until none do; too many become one.
    for (bool merged = true; merged;) {
        merged = false;
        // The search starts over after each merge, because the grown area may now touch one that
        // was already passed. Each merge removes an area, so the loop ends.
        for (u32 i = 0; i < areas.size() && !merged; ++i) {
            for (u32 j = i + 1; j < areas.size(); ++j) {
                if (touches(areas[i], areas[j])) {
                    areas[i] = around(areas[i], areas[j]);
                    areas.erase(j);
                    merged = true;
                    break;
                }
            }
        }
    }
    if (areas.size() > MostAreas) {
        core::rect<s32> all = areas[0];
        for (u32 i = 1; i < areas.size(); ++i)
            all = around(all, areas[i]);
        areas.set_used(1);
        areas[0] = all;
    }
    // Measured again because a merged area also covers the space between its parts: two 100 x 100
    // areas meeting at a corner become 200 x 200, twice their sum. No areas at all gives 0 and
    // true, meaning nothing changed.
    u64 total = 0;
    for (u32 i = 0; i < areas.size(); ++i)
        total += u64(areas[i].getWidth()) * u64(areas[i].getHeight());
    return f32(total) <= ChangedShareLimit * f32(screenArea);
}

// ---------------------------------------------------------------------------
// drawing the frame

void COpenGLDriver::clearRecordedFrame()
{
    clearBuffers(frameClearsColor, frameClearsDepth, false, frameClear);
}

void COpenGLDriver::replayRecorded()
{
    for (u32 i = 0; i < recordedCalls.size(); ++i) {
        const SRecordedCall& call = recordedCalls[i];
        const u32 indexCount = call.quadCount * 6;
        // The index list only grows and is shared by all calls. With 12 indices present and a call
        // of 5 quads, it is extended to 30 and quads 2 to 4 remain to be written.
        if (replayIndices.size() < indexCount) {
            const u32 had = replayIndices.size() / 6;
            replayIndices.set_used(indexCount);
            writeQuadIndices(replayIndices.pointer(), had, call.quadCount);
        }
        setMaterial(call.material);
        setTransform(ETS_WORLD, call.world);
        setRenderMode2D();
        // The vertex pointer already starts at the call's own first vertex, so the indices begin
        // at 0 for each call.
        drawPrimitivesNow(&recordedVertices[call.firstVertex], call.quadCount * 4, replayIndices.const_pointer(),
                          call.quadCount * 2, EVT_2D, EIT_16BIT, EPT_TRIANGLES);
    }
}

void COpenGLDriver::finishRecordedFrame()
{
    // Needs the frame buffer made by prepareKeptFrame. The frame is brought up to date there and
    // then copied to the screen, so unchanged pixels survive from one frame to the next.
    recording = false;
    const SOpenGLEntryPoints& gl = entryPoints;
    GL::callEntryPoint(gl.glBindFramebufferEXT, GLenum(GL_FRAMEBUFFER_EXT), keptFrameBuffer);
    core::array<core::rect<s32>> areas;
    // The order of the tests matters: the kept calls describe the texture only while keptFrame is
    // set. A new clear colour would alter every uncovered pixel, so it rules out partial drawing.
    // When findChangedAreas gives up, areas may be half filled, and it is not used then.
    const bool partly = keptFrame && keptSize == screenSize && frameClear == keptClear && findChangedAreas(areas);
    if (!partly) {
        clearRecordedFrame();
        replayRecorded();
    } else if (areas.size() > 0) {
        // In OpenGL the scissor box limits clears as well as draws, so each area is wiped and
        // rebuilt from the full list of calls while its surroundings stay. With no areas the kept
        // picture is already right and is just copied.
        glEnable(GL_SCISSOR_TEST);
        for (u32 i = 0; i < areas.size(); ++i) {
            const core::rect<s32>& area = areas[i];
            // OpenGL counts rows from the bottom. With a height of 600, an area from Y 50 to 80
            // starts at row 600 - 80 = 520 and is 30 high.
            glScissor(area.UpperLeftCorner.X, s32(screenSize.Height) - area.LowerRightCorner.Y, area.getWidth(),
                      area.getHeight());
            clearRecordedFrame();
            replayRecorded();
        }
        // Must come before the copy: a blit obeys the scissor test too, and would otherwise reach
        // only the last area.
        glDisable(GL_SCISSOR_TEST);
    }
    copyKeptFrameToScreen();
    GL::callEntryPoint(gl.glBindFramebufferEXT, GLenum(GL_FRAMEBUFFER_EXT), GLuint(0));
    // Swapping makes this frame the one to compare with next time and hands the old arrays back
    // for recording. Emptying them has to wait until after the swap, or the comparison would have
    // nothing to look at.
    recordedCalls.swap(keptCalls);
    recordedVertices.swap(keptVertices);
    recordedCalls.set_used(0);
    recordedVertices.set_used(0);
    keptClear = frameClear;
    keptFrame = true;
}

void COpenGLDriver::copyKeptFrameToScreen()
{
    const SOpenGLEntryPoints& gl = entryPoints;
    GL::callEntryPoint(gl.glBindFramebufferEXT, GLenum(GL_READ_FRAMEBUFFER_EXT), keptFrameBuffer);
    GL::callEntryPoint(gl.glBindFramebufferEXT, GLenum(GL_DRAW_FRAMEBUFFER_EXT), GLuint(0));
    const GLint w = GLint(screenSize.Width);
    const GLint h = GLint(screenSize.Height);
    // Source and target have the same size, so each pixel is copied unfiltered. The blit pointer
    // is called without a test, relying on setFrameReuse, which leaves reuse off when it was not
    // found.
    blitFrameBuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

} // namespace engine
