// COpenGLDriver's render states and drawing, in sections:
//   render modes and the material switch
//   transforms
//   basic render states, wrap modes and texture units
//   vertex and index lists
//   2D images, rectangles, lines and pixels
//   stencil shadows

#include "engine/video/opengl/COpenGLDriver.h"

#include "engine/core/Logger.h"
#include "engine/video/opengl/COpenGLMaterialRenderer.h"
#include "engine/video/opengl/COpenGLTexture.h"
#include "engine/video/IMaterialTexture.h"
#include "engine/video/QuadCutting.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace engine {

namespace {

const char* const ForeignTextureMessage = "Fatal Error: Tried to set a texture not owned by this driver.";

// Replaces the matrix of whatever matrix mode is selected, so callers choose the mode with
// glMatrixMode first. The sixteen floats go over as they lie in memory, which puts a translation
// in elements 12 to 14, as OpenGL expects.
void loadMatrix(const core::matrix4& matrix) { glLoadMatrixf(matrix.pointer()); }

// Sets the current OpenGL colour, which glBegin drawing attaches to each following vertex. A
// component of 255 becomes 1.0.
void setColor(video::SColor color)
{
    glColor4ub(GLubyte(color.getRed()), GLubyte(color.getGreen()), GLubyte(color.getBlue()),
               GLubyte(color.getAlpha()));
}

void enableIf(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

// Tells whether an index list is nothing but quads split into two triangles over consecutive
// vertices. The quad with number 1, for example, must read 4, 5, 6, 4, 6, 7. The list must hold
// six readable indices per quad; the first mismatch ends the search, so other lists are usually
// turned down after a few comparisons.
bool isQuadIndexPattern(const u16* indices, u32 quadCount)
{
    for (u32 q = 0; q < quadCount; ++q, indices += 6) {
        const u16 base = u16(q * 4);
        if (indices[0] != base || indices[1] != base + 1 || indices[2] != base + 2 || indices[3] != base ||
            indices[4] != base + 2 || indices[5] != base + 3)
            return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// render modes and the material switch

void COpenGLDriver::switchMaterial()
{
    // Brings the renderers and OpenGL into line with the member material. The order matters: the
    // old renderer takes its states back first, then the new one sets its own against
    // lastMaterial, and only then is lastMaterial overwritten, because the new renderer compares
    // with it.
    const u32 rendererCount = materialRenderers.size();
    const auto rendererOf = [&](u32 type) -> IMaterialRenderer* {
        // A material type without a registered renderer gives null, and the steps below are then
        // skipped for it.
        return type < rendererCount ? materialRenderers[type].renderer : nullptr;
    };
    if (resetRenderStates || material != lastMaterial) {
        // Between two materials of the same type the renderer stays in place and gets only
        // OnSetMaterial, without being unset in between.
        if (lastMaterial.materialType != material.materialType) {
            if (IMaterialRenderer* previous = rendererOf(lastMaterial.materialType))
                previous->OnUnsetMaterial();
        }
        if (IMaterialRenderer* next = rendererOf(material.materialType))
            next->OnSetMaterial(material, lastMaterial, resetRenderStates, this);
        // From here on lastMaterial describes what OpenGL holds. Code that changes render states
        // behind its back must set resetRenderStates, or the next comparison will leave out states
        // that are in fact wrong.
        lastMaterial = material;
        resetRenderStates = false;
    }
    // OnRender runs on each call, also when the material is unchanged, so a renderer can refresh
    // values that differ from draw to draw.
    if (IMaterialRenderer* current = rendererOf(material.materialType))
        current->OnRender(this, EVT_STANDARD);
}

// On an 800 by 600 target x is scaled by 2/800 and moved by -1, so pixel column 0 lands on -1, 400
// on 0 and 800 on 1. The height scale is negative, so row 0 lands on 1 and row 600 on -1. The size
// is kept in projection2DSize for cutQuadsToTarget. GL_PROJECTION stays selected afterwards, and
// callers go on to choose the mode they need.
void COpenGLDriver::load2DProjection()
{
    // Orthographic, y downwards, depths -10000 to 10000 onto -0.5 to 0.5.
    const core::dimension2d<u32>& size = getCurrentRenderTargetSize();
    projection2DSize = size;
    core::matrix4 projection;
    projection[0] = 2.f / f32(size.Width);
    projection[5] = -2.f / f32(size.Height);
    projection[10] = 1.f / 20000.f;
    projection[12] = -1.f;
    projection[13] = 1.f;
    projection[14] = 0.f;
    glMatrixMode(GL_PROJECTION);
    loadMatrix(projection);
}

void COpenGLDriver::resetModeSwitchStates()
{
    // The image draws may have left the alpha combiner on GL_REPLACE, which would drop one of the
    // two alpha factors for the next material.
    if (featureAvailable[EOGL_ARB_texture_env_combine])
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_MODULATE);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
}

void COpenGLDriver::setRenderStates3DMode()
{
    // The matrices are loaded only on entering the 3D mode; while it lasts, setTransform keeps
    // them up to date. The full state reset is requested because the 2D mode may have changed
    // states that lastMaterial does not describe.
    if (renderMode != 2) {
        resetModeSwitchStates();

        glMatrixMode(GL_MODELVIEW);
        loadMatrix(transforms[ETS_VIEW] * transforms[ETS_WORLD]);
        // The sign change of element 12 must match the one in setTransform, otherwise the picture
        // would shift depending on which of the two loaded the projection last.
        core::matrix4 projection = transforms[ETS_PROJECTION];
        projection[12] = -projection[12];
        glMatrixMode(GL_PROJECTION);
        loadMatrix(projection);
        glMatrixMode(GL_MODELVIEW);
        resetRenderStates = true;
    }
    switchMaterial();
    // The mode is recorded after the material switch, so getRenderMode still returns the previous
    // mode while the renderers run here. In setRenderMode2D the new mode is already visible to
    // them.
    renderMode = 2;
}

bool COpenGLDriver::setRenderMode3D()
{
    setRenderStates3DMode();
    return true;
}

bool COpenGLDriver::setRenderMode2D()
{
    // Entering the 2D mode marks the transforms as changed, so that the block below replaces the
    // 3D matrices even when no transform was set in between.
    if (renderMode != 1) {
        resetModeSwitchStates();
        renderMode = 1;
        resetRenderStates = true;
        transformChanged = true;
    }
    // Also taken within the 2D mode after setTransform. The projection is rebuilt each time, since
    // a projection transform set meanwhile has been loaded over it.
    if (transformChanged) {
        load2DProjection();
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        // The view transform is left out: in 2D the world transform alone moves the drawing.
        loadMatrix(transforms[ETS_WORLD]);
        transformChanged = false;
    }
    switchMaterial();
    return true;
}

void COpenGLDriver::setRenderStates2DMode(bool alpha, bool texture, bool alphaChannel)
{
    // Skipped when the 2D mode is already on and no transform has changed, so a run of image draws
    // sets up matrices and fixed states once and then changes only the texture environment and
    // blending.
    if (renderMode != 1 || transformChanged) {
        if (renderMode == 2) {
            const u32 type = lastMaterial.materialType;
            // The 3D material's renderer must take its states back before the plain ones go in,
            // since it may have set some that setBasicRenderStates does not touch.
            if (type < materialRenderers.size() && materialRenderers[type].renderer)
                materialRenderers[type].renderer->OnUnsetMaterial();
            SMaterial plain;
            plain.zBuffer = ECFN_NEVER;
            plain.lighting = false;
            // The reset flag uploads every state group whatever the comparison says, and
            // lastMaterial then takes the plain material, so that the next switchMaterial compares
            // with what OpenGL really holds.
            setBasicRenderStates(plain, plain, true);
            lastMaterial = plain;
        }
        load2DProjection();
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Moves whole-number coordinates away from pixel edges and centres, so rounding cannot tip
        // them to the neighbouring pixel. A quad from 0 to 10 spans 0.375 to 10.375, which
        // contains the centres 0.5 to 9.5 and so fills pixels 0 to 9.
        glTranslatef(0.375f, 0.375f, 0.f);
        transformChanged = false;

        glDisable(GL_DEPTH_TEST);
        glDisable(GL_FOG);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_ALPHA_TEST);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glCullFace(GL_BACK);
        renderMode = 1;
    }

    if (texture) {
        // These parameters belong to the texture object bound on the selected unit, not to the
        // unit, and they stay with the texture after this draw. That is why setBasicRenderStates
        // sets filters and wrap modes again without comparing materials.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        if (alphaChannel) {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
            // The resulting alpha is texture alpha times colour alpha when the colour is
            // translucent: a half-transparent texel under a half-transparent colour gives 0.25.
            // With an opaque colour the texture's alpha is taken unchanged, as multiplying by 1
            // would give the same.
            if (alpha) {
                glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_MODULATE);
                glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_TEXTURE);
                glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA_ARB, GL_PRIMARY_COLOR_ARB);
            } else {
                glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_REPLACE);
                glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_TEXTURE);
            }
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_MODULATE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_TEXTURE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_PRIMARY_COLOR_ARB);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_BLEND);
        } else if (alpha) {
            // The texture's alpha is ignored here and the colour's alone decides the blending, so
            // transparent texels are drawn as strongly as opaque ones.
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_REPLACE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_PRIMARY_COLOR_ARB);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_MODULATE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_TEXTURE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_PRIMARY_COLOR_ARB);
            glDisable(GL_ALPHA_TEST);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_BLEND);
        } else {
            // With an opaque colour and the texture's alpha not wanted, the result replaces what
            // is on the target, so blending can be off.
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glDisable(GL_ALPHA_TEST);
            glDisable(GL_BLEND);
        }
    } else if (alpha) {
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_PRIMARY_COLOR_ARB);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_ALPHA_TEST);
    } else {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
    }
}

// ---------------------------------------------------------------------------
// transforms

void COpenGLDriver::loadTextureMatrix(const core::matrix4& m)
{
    // Texture transforms keep their translation in elements 8 and 9, while OpenGL adds elements 12
    // and 13 to two-component coordinates (r = 0, q = 1), so the pair is moved there. The result
    // is u' = m[0]u + m[4]v + m[8] and v' = m[1]u + m[5]v + m[9]; an m[8] of 0.25 shifts the
    // texture lookup by a quarter of its width.
    const GLfloat data[16] = {m[0], m[1], 0.f, 0.f, m[4], m[5], 0.f, 0.f,
                              0.f,  0.f,  1.f, 0.f, m[8], m[9], 0.f, 1.f};
    glLoadMatrixf(data);
}

void COpenGLDriver::setTransform(ETransformationState state, const core::matrix4& matrix)
{
    // Guards the transforms array against states outside the enumeration.
    if (u32(state) >= ETS_COUNT)
        return;
    // Recorded quads keep only their world transform.
    if (recording && state != ETS_WORLD)
        breakFrameReuse();
    // The transform is stored as given, and the changes made for OpenGL below work on copies, so
    // transforms holds the caller's values. transformChanged makes the next 2D draw reload its
    // matrices.
    transforms[state] = matrix;
    transformChanged = true;

    switch (state) {
    case ETS_VIEW:
    case ETS_WORLD:
        glMatrixMode(GL_MODELVIEW);
        // In the 2D mode a view transform is only stored; it reaches OpenGL when the 3D mode is
        // entered again.
        if (renderMode == 1)
            loadMatrix(transforms[ETS_WORLD]);
        else
            loadMatrix(transforms[ETS_VIEW] * transforms[ETS_WORLD]);
        // OpenGL transforms a clip plane by the model-view matrix in force when the plane is
        // given, and keeps the result. The enabled planes are therefore given again after the
        // matrix has changed, or they would stay where the old one put them.
        for (u32 i = 0; i < userClipPlanes.size(); ++i) {
            if (userClipPlanes[i].enabled)
                uploadClipPlane(i);
        }
        break;
    case ETS_PROJECTION: {
        // This goes to OpenGL in the 2D mode as well, over the 2D projection. The next draw
        // restores that one, because transformChanged is set.
        core::matrix4 projection = matrix;
        projection[12] = -projection[12];
        glMatrixMode(GL_PROJECTION);
        loadMatrix(projection);
        break;
    }
    default: {
        // The subtraction is unsigned, so a state below ETS_TEXTURE_0 would give a huge number and
        // be stopped by the next check as well.
        const u32 unit = u32(state) - ETS_TEXTURE_0;
        if (unit >= maxTextureUnits)
            break;
        // The layer is looked up in material as it stands now, so material must already hold the
        // texture that this matrix is meant for.
        const ITexture* texture = unit < material.usedLayers() ? layerTexture(material, unit) : nullptr;
        const bool renderTarget = texture && texture->getDriverType() == EDT_OPENGL && texture->isRenderTarget();
        selectTextureUnit(unit);
        glMatrixMode(GL_TEXTURE);
        // A render-target texture gets textureFlipMatrix multiplied in even when the caller's
        // matrix is the identity, which is why the shortcut is closed to it.
        if (!renderTarget && matrix.isIdentity())
            glLoadIdentity();
        else
            loadTextureMatrix(renderTarget ? matrix * textureFlipMatrix : matrix);
        // The model-view mode is what the other cases for world and view also leave selected.
        glMatrixMode(GL_MODELVIEW);
        break;
    }
    }
}

// ---------------------------------------------------------------------------
// basic render states, wrap modes and texture units

const ITexture* COpenGLDriver::layerTexture(const SMaterial& forMaterial, u32 layer) const
{
    // Layers beyond usedLayers count as empty, and a layer without a texture gives null, so
    // callers need a single null test.
    if (layer >= forMaterial.usedLayers() || !forMaterial.layers[layer].texture)
        return nullptr;
    return forMaterial.layers[layer].texture->getTexture();
}

void COpenGLDriver::selectTextureUnit(u32 unit)
{
    // Does nothing without multitexturing, where OpenGL has just one unit; callers limit their
    // loops to one unit in that case. The unit constants are consecutive, so unit 2 is
    // GL_TEXTURE0_ARB + 2.
    if (multiTextureExtension)
        callEntryPoint(entryPoints.glActiveTextureARB, GLenum(GL_TEXTURE0_ARB + unit));
}

void COpenGLDriver::setProvokingVertex(bool first)
{
    // With neither entry point present, OpenGL keeps its default, the last-vertex convention.
    if (entryPoints.glProvokingVertex)
        entryPoints.glProvokingVertex(first ? GL_FIRST_VERTEX_CONVENTION : GL_LAST_VERTEX_CONVENTION);
    else if (entryPoints.glProvokingVertexEXT)
        entryPoints.glProvokingVertexEXT(first ? GL_FIRST_VERTEX_CONVENTION_EXT : GL_LAST_VERTEX_CONVENTION_EXT);
}

void COpenGLDriver::selectClientTextureUnit(u32 unit)
{
    // The client-side unit is separate from the one selectTextureUnit chooses: it decides which
    // unit glTexCoordPointer and the coordinate array switch refer to.
    if (multiTextureExtension)
        callEntryPoint(entryPoints.glClientActiveTextureARB, GLenum(GL_TEXTURE0_ARB + unit));
}

void COpenGLDriver::setBasicRenderStates(const SMaterial& m, const SMaterial& last, bool resetAll)
{
    // 1. Which material colour follows the vertex colour.
    if (resetAll || last.colorMaterial != m.colorMaterial) {
        // Indexed by the material's colorMaterial value, so the entries must keep the order of
        // that enumeration. The first entry is a filler, because ECM_NONE takes the branch below,
        // which also keeps larger values out of the table.
        static const GLenum follows[6] = {0, GL_DIFFUSE, GL_AMBIENT, GL_EMISSION, GL_SPECULAR,
                                          GL_AMBIENT_AND_DIFFUSE};
        if (m.colorMaterial == ECM_NONE || m.colorMaterial > ECM_DIFFUSE_AND_AMBIENT) {
            glDisable(GL_COLOR_MATERIAL);
        } else {
            // The tracked property is chosen before tracking is enabled, since enabling copies the
            // current colour into the tracked property at once and would otherwise overwrite the
            // wrong one.
            glColorMaterial(GL_FRONT_AND_BACK, follows[m.colorMaterial]);
            glEnable(GL_COLOR_MATERIAL);
        }
    }

    // 2. Material colours.
    if (resetAll || last.ambientColor != m.ambientColor || last.diffuseColor != m.diffuseColor ||
        last.emissiveColor != m.emissiveColor || last.colorMaterial != m.colorMaterial) {
        // Bytes become fractions of 1: a component of 128 is uploaded as about 0.502.
        const auto upload = [](GLenum which, video::SColor color) {
            const f32 inv = 1.f / 255.f;
            const GLfloat data[4] = {color.getRed() * inv, color.getGreen() * inv, color.getBlue() * inv,
                                     color.getAlpha() * inv};
            glMaterialfv(GL_FRONT_AND_BACK, which, data);
        };
        // A property that follows the vertex colour is left out, as OpenGL ignores material calls
        // for it while tracking is on. A change of colorMaterial alone also leads here, because a
        // property that was tracked still holds the last vertex colour and needs its material
        // value back.
        if (m.colorMaterial != ECM_AMBIENT && m.colorMaterial != ECM_DIFFUSE_AND_AMBIENT)
            upload(GL_AMBIENT, m.ambientColor);
        if (m.colorMaterial != ECM_DIFFUSE && m.colorMaterial != ECM_DIFFUSE_AND_AMBIENT)
            upload(GL_DIFFUSE, m.diffuseColor);
        if (m.colorMaterial != ECM_EMISSIVE)
            upload(GL_EMISSION, m.emissiveColor);
    }

    // 3. Shininess and specular colour.
    if (resetAll || last.specularColor != m.specularColor || last.shininess != m.shininess ||
        last.colorMaterial != m.colorMaterial) {
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.shininess);
        // With a separate specular colour the highlight is added after texturing, so a dark
        // texture does not swallow it. It is switched on only when there is a highlight to add.
        const bool separate = featureAvailable[EOGL_EXT_separate_specular_color];
        // Black stays in place when shininess is zero, which turns the highlight off. OpenGL would
        // otherwise raise the highlight term to the power 0, which is 1, and spread it over the
        // whole lit surface.
        GLfloat data[4] = {0.f, 0.f, 0.f, 1.f};
        if (m.shininess != 0.f && m.colorMaterial != ECM_SPECULAR) {
            const f32 inv = 1.f / 255.f;
            data[0] = m.specularColor.getRed() * inv;
            data[1] = m.specularColor.getGreen() * inv;
            data[2] = m.specularColor.getBlue() * inv;
            data[3] = m.specularColor.getAlpha() * inv;
            if (separate)
                glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        } else if (separate) {
            glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
        }
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, data);
    }

    // 4. Texture filters, every call, on the textures the layers show.
    const u32 filterLayers = multiTextureExtension ? core::min_(m.usedLayers(), u32(maxTextureUnits)) : 1u;
    // glTexParameteri acts on the texture bound to the selected unit, so the layers' textures must
    // have been bound to their units before this method runs. The layer number and the unit number
    // are the same here.
    for (u32 i = 0; i < filterLayers && i < m.usedLayers(); ++i) {
        const ITexture* texture = layerTexture(m, i);
        if (!texture)
            continue;
        const MaterialLayer& layer = m.layers[i];
        selectTextureUnit(i);
        const bool smooth = layer.bilinearFilter || layer.trilinearFilter;
        const GLint magnification = smooth ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnification);
        GLint minification = magnification;
        // A mipmap filter may be used only when the texture has its levels; without them OpenGL
        // treats the texture as incomplete and draws as if texturing were off. With levels,
        // bilinear filtering alone reads the nearest level, and trilinear filtering blends two.
        if (texture->hasMipMaps()) {
            minification = layer.trilinearFilter  ? GL_LINEAR_MIPMAP_LINEAR
                           : layer.bilinearFilter ? GL_LINEAR_MIPMAP_NEAREST
                                                  : GL_NEAREST_MIPMAP_NEAREST;
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minification);
        if (featureAvailable[EOGL_EXT_texture_filter_anisotropic]) {
            // The wanted degree is cut to what the hardware offers: 16 on hardware with a maximum
            // of 8 gives 8. Zero means off, which OpenGL expresses as 1.
            const u32 degree = layer.anisotropicFilter ? core::min_(u32(layer.anisotropicFilter), u32(maxAnisotropy))
                                                       : 1u;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, GLint(degree));
        }
    }

    // 5. Polygon mode.
    if (resetAll || last.wireframe != m.wireframe || last.pointCloud != m.pointCloud)
        glPolygonMode(GL_FRONT_AND_BACK, m.wireframe ? GL_LINE : m.pointCloud ? GL_POINT : GL_FILL);

    // 6. Shading. Only flat shading shows which vertex of a primitive gives
    // its colour; there it is the first, as the engine's other drivers do.
    // Smooth shading takes the last-vertex convention, under which Mesa's
    // software rasteriser recognises quads as rectangles and fills them
    // about half again as fast.
    if (resetAll || last.gouraudShading != m.gouraudShading) {
        glShadeModel(m.gouraudShading ? GL_SMOOTH : GL_FLAT);
        setProvokingVertex(!m.gouraudShading);
    }

    // 7. Lighting.
    if (resetAll || last.lighting != m.lighting)
        enableIf(GL_LIGHTING, m.lighting);

    // 8. Depth test.
    if (resetAll || last.zBuffer != m.zBuffer) {
        // Indexed by the material's zBuffer value, so the order must follow that enumeration.
        static const GLenum functions[8] = {GL_NEVER,  GL_LEQUAL, GL_EQUAL,   GL_LESS,
                                            GL_NOTEQUAL, GL_GEQUAL, GL_GREATER, GL_ALWAYS};
        // ECFN_NEVER here means no depth test, not a test that fails: every fragment is drawn.
        // While the test is off OpenGL writes no depth either, whatever zWriteEnable says.
        if (m.zBuffer == ECFN_NEVER || m.zBuffer > ECFN_ALWAYS) {
            glDisable(GL_DEPTH_TEST);
        } else {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(functions[m.zBuffer]);
        }
    }

    // 9. Depth writes, culling, fog, normalisation.
    if (resetAll || last.zWriteEnable != m.zWriteEnable)
        glDepthMask(m.zWriteEnable ? GL_TRUE : GL_FALSE);
    if (resetAll || last.backfaceCulling != m.backfaceCulling)
        enableIf(GL_CULL_FACE, m.backfaceCulling);
    if (resetAll || last.fogEnable != m.fogEnable)
        enableIf(GL_FOG, m.fogEnable);
    if (resetAll || last.normalizeNormals != m.normalizeNormals)
        enableIf(GL_NORMALIZE, m.normalizeNormals);

    // 10. Colour mask.
    if (resetAll || last.colorMask != m.colorMask)
        glColorMask((m.colorMask & ECP_RED) ? GL_TRUE : GL_FALSE, (m.colorMask & ECP_GREEN) ? GL_TRUE : GL_FALSE,
                    (m.colorMask & ECP_BLUE) ? GL_TRUE : GL_FALSE, (m.colorMask & ECP_ALPHA) ? GL_TRUE : GL_FALSE);

    // 11. Point size and line width.
    if (resetAll || last.thickness != m.thickness) {
        glPointSize(m.thickness);
        glLineWidth(m.thickness);
    }

    // 12. Anti-aliasing.
    if (resetAll || last.antiAliasing != m.antiAliasing) {
        if (featureAvailable[EOGL_ARB_multisample]) {
            if (m.antiAliasing & EAAM_ALPHA_TO_COVERAGE)
                glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE_ARB);
            else if (last.antiAliasing & EAAM_ALPHA_TO_COVERAGE)
                glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE_ARB);
        }
        // Asking for anti-aliasing has an effect only with at least two samples per pixel. Line
        // and point smoothing below hang on the same condition.
        if (samples >= 2 && (m.antiAliasing & (EAAM_SIMPLE | EAAM_QUALITY))) {
            glEnable(GL_MULTISAMPLE_ARB);
            if (featureAvailable[EOGL_NV_multisample_filter_hint])
                glHint(GL_MULTISAMPLE_FILTER_HINT_NV, GL_NICEST);
        } else {
            glDisable(GL_MULTISAMPLE_ARB);
        }
        if (samples >= 2) {
            if (m.antiAliasing & EAAM_LINE_SMOOTH)
                glEnable(GL_LINE_SMOOTH);
            else if (last.antiAliasing & EAAM_LINE_SMOOTH)
                glDisable(GL_LINE_SMOOTH);
            if (m.antiAliasing & EAAM_POINT_SMOOTH)
                glEnable(GL_POINT_SMOOTH);
            else if (last.antiAliasing & EAAM_POINT_SMOOTH)
                glDisable(GL_POINT_SMOOTH);
        }
    }

    // 13. Wrap modes, every call.
    setWrapMode(m);
    // Unit 0 must be selected at the end. setRenderStates2DMode calls this method and goes
    // straight on to texture parameters and environment calls that are meant for unit 0.
    selectTextureUnit(0);
}

void COpenGLDriver::setWrapMode(const SMaterial& m)
{
    // Versions are compared as major times 100 plus minor, so 102 is OpenGL 1.2. Edge clamping is
    // part of OpenGL from 1.2, border clamping from 1.3 and mirrored repeat from 1.4; earlier
    // versions need the extension. Without either, clamping falls back to GL_CLAMP and mirroring
    // to plain repeat.
    const bool edgeClamp = version >= 102 || featureAvailable[EOGL_SGIS_texture_edge_clamp];
    const bool borderClamp = version > 102 || featureAvailable[EOGL_ARB_texture_border_clamp] ||
                             featureAvailable[EOGL_SGIS_texture_border_clamp];
    const bool mirror = version >= 104 || featureAvailable[EOGL_ARB_texture_mirrored_repeat];
    const u32 units = multiTextureExtension ? core::min_(u32(maxTextureUnits), MATERIAL_MAX_TEXTURES) : 1u;
    // Goes over the units rather than the used layers, so a texture left bound on a unit beyond
    // them also takes that layer's wrap mode.
    for (u32 unit = 0; unit < units; ++unit) {
        GLint mode = GL_REPEAT;
        switch (m.layers[unit].textureWrap) {
        case ETC_CLAMP:
            mode = GL_CLAMP;
            break;
        case ETC_CLAMP_TO_EDGE:
            mode = edgeClamp ? GL_CLAMP_TO_EDGE : GL_CLAMP;
            break;
        case ETC_CLAMP_TO_BORDER:
            mode = borderClamp ? GL_CLAMP_TO_BORDER : GL_CLAMP;
            break;
        case ETC_MIRROR:
            mode = mirror ? GL_MIRRORED_REPEAT : GL_REPEAT;
            break;
        default:
            break;
        }
        selectTextureUnit(unit);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
    }
}

bool COpenGLDriver::setActiveTexture(u32 unit, const ITexture* texture)
{
    if (unit >= maxTextureUnits || unit >= MATERIAL_MAX_TEXTURES)
        return false;
    // currentTexture is the driver's record of what each unit shows. Code that binds or disables
    // textures on a unit directly would make it untrue, and this shortcut would then leave the
    // wrong texture in place.
    if (currentTexture[unit] == texture)
        return true;
    selectTextureUnit(unit);
    currentTexture[unit] = texture;
    if (!texture) {
        glDisable(GL_TEXTURE_2D);
        return true;
    }
    // The cast further down is valid only for textures this driver made, so the type is tested
    // first. For another driver's texture the unit is switched off, and the draw methods that see
    // false give up.
    if (texture->getDriverType() != EDT_OPENGL) {
        glDisable(GL_TEXTURE_2D);
        logError(ForeignTextureMessage);
        return false;
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, static_cast<const COpenGLTexture*>(texture)->getOpenGLTextureName());
    return true;
}

bool COpenGLDriver::disableTextures(u32 fromUnit)
{
    const u32 units = core::min_(u32(maxTextureUnits), MATERIAL_MAX_TEXTURES);
    for (u32 unit = fromUnit; unit < units; ++unit) {
        // Units that are already empty cost no OpenGL call. Switching GL_TEXTURE_2D off is enough
        // to stop texturing; the next setActiveTexture on the unit enables it again and binds.
        if (!currentTexture[unit])
            continue;
        selectTextureUnit(unit);
        currentTexture[unit] = nullptr;
        glDisable(GL_TEXTURE_2D);
    }
    return true;
}

// ---------------------------------------------------------------------------
// vertex and index lists

void COpenGLDriver::drawVertexPrimitiveList(const void* vertices, u32 vertexCount, const void* indices,
                                            u32 primitiveCount, EVertexType vertexType, EIndexType indexType,
                                            EPrimitiveType primitiveType)
{
    // An empty list or one that checkPrimitiveCount turns down is dropped here, before it is
    // counted, recorded or able to end a recording.
    if (!primitiveCount || !vertexCount || !checkPrimitiveCount(primitiveCount))
        return;
    // The base class is called before the choice between recording and drawing, so quads that are
    // only recorded now are counted in the same way as those drawn at once.
    NullVideoDriver::drawVertexPrimitiveList(vertices, vertexCount, indices, primitiveCount, vertexType, indexType,
                                             primitiveType);
    if (recording &&
        isRecordable(vertices, vertexCount, indices, primitiveCount, vertexType, indexType, primitiveType)) {
        // Two triangles make one quad, so 100 primitives are recorded as 50 quads.
        recordQuads(static_cast<const S2DVertex*>(vertices), primitiveCount / 2);
        return;
    }
    // What was recorded earlier has to reach the target before this list does, or the list would
    // end up underneath it.
    breakFrameReuse();
    drawPrimitivesNow(vertices, vertexCount, indices, primitiveCount, vertexType, indexType, primitiveType);
}

void COpenGLDriver::drawPrimitivesNow(const void* vertices, u32 vertexCount, const void* indices, u32 primitiveCount,
                                      EVertexType vertexType, EIndexType indexType, EPrimitiveType primitiveType)
{
    // Calling the mode method again while the mode is on applies a material or transform set since
    // the last draw. Before either mode has been chosen nothing is applied.
    if (renderMode == 1)
        setRenderMode2D();
    else if (renderMode == 2)
        setRenderMode3D();

    // Two triangles per quad in the batch's order (0, 1, 2), (0, 2, 3) cover
    // the same pixels as the quad itself, and quads reach the rasteriser's
    // fastest path.
    u32 quadCount = primitiveCount / 2;
    // The pattern check reads six indices per quad and comes last, after the cheaper tests have
    // made sure that the list is indexed with 16 bits and has an even number of triangles. The
    // vertex count must cover four vertices per quad, since the quads are later drawn without the
    // indices.
    const bool quadList = indices && primitiveType == EPT_TRIANGLES && indexType == EIT_16BIT &&
                          (primitiveCount & 1) == 0 && vertexCount >= quadCount * 4 &&
                          isQuadIndexPattern(static_cast<const u16*>(indices), quadCount);
    // Cutting needs the vertices in memory and the 2D projection, whose size setRenderMode2D has
    // stored by now. It can lower quadCount, and the vertex count follows, so colours are
    // converted only for what is left.
    if (quadList && vertices && vertexType == EVT_2D && renderMode == 1) {
        vertices = cutQuadsToTarget(static_cast<const S2DVertex*>(vertices), quadCount);
        if (!quadCount)
            return;
        vertexCount = quadCount * 4;
    }

    if (vertices) {
        // Vertex colours are ARGB words; OpenGL takes red, green, blue, alpha bytes.
        colorBuffer.set_used(vertexCount * 4);
        // Position, colour and texture coordinates are read at S2DVertex's offsets for every
        // vertex type, here and in the pointers below, so the larger vertex types must begin with
        // the same layout.
        const u32 pitch = getVertexPitchFromType(vertexType);
        const u8* source = static_cast<const u8*>(vertices) + offsetof(S2DVertex, color);
        u8* out = colorBuffer.pointer();
        for (u32 i = 0; i < vertexCount; ++i, source += pitch, out += 4) {
            u32 argb;
            // Read as a whole word and taken apart by shifts, so the result does not depend on the
            // byte order of the machine. 0x80FF4020 becomes the bytes FF, 40, 20, 80. The copy
            // avoids assuming that the field is aligned.
            std::memcpy(&argb, source, 4);
            out[0] = u8(argb >> 16);
            out[1] = u8(argb >> 8);
            out[2] = u8(argb);
            out[3] = u8(argb >> 24);
        }
    }

    const bool points = primitiveType == EPT_POINTS || primitiveType == EPT_POINT_SPRITES;
    selectClientTextureUnit(0);
    if (vertices)
        glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    // Points are drawn without texture coordinates or normals, and 2D vertices have no normal to
    // offer.
    if (!points) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        if (vertexType != EVT_2D)
            glEnableClientState(GL_NORMAL_ARRAY);
    }

    // Without vertex memory the fields are offsets into the bound buffer.
    const u8* base = static_cast<const u8*>(vertices);
    const GLsizei stride = GLsizei(getVertexPitchFromType(vertexType));
    if (vertices)
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, colorBuffer.const_pointer());
    else
        glColorPointer(4, GL_UNSIGNED_BYTE, stride, base + offsetof(S2DVertex, color));
    glVertexPointer(3, GL_FLOAT, stride, base + offsetof(S2DVertex, position));
    glTexCoordPointer(2, GL_FLOAT, stride, base + offsetof(S2DVertex, texCoord));
    if (vertexType != EVT_2D)
        glNormalPointer(GL_FLOAT, stride, base + offsetof(S3DVertex, normal));

    // Texture units 1 and 2.
    bool unit1 = false;
    bool unit2 = false;
    // Switches the coordinate array of one texture unit and leaves that unit selected on the
    // client side.
    const auto unitCoordinates = [this](u32 unit, bool on) {
        selectClientTextureUnit(unit);
        if (on)
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        else
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    };
    if (multiTextureExtension) {
        switch (vertexType) {
        case EVT_2D:
        case EVT_STANDARD:
            // These vertices have one pair of coordinates, so a texture on unit 1 is mapped with
            // the same pair as the one on unit 0.
            if (currentTexture[1]) {
                selectClientTextureUnit(1);
                glTexCoordPointer(2, GL_FLOAT, stride, base + offsetof(S2DVertex, texCoord));
                unit1 = true;
            }
            break;
        case EVT_2TCOORDS:
            selectClientTextureUnit(1);
            glTexCoordPointer(2, GL_FLOAT, stride, base + offsetof(S3DVertex2TCoords, texCoord2));
            unit1 = true;
            break;
        // Tangent and binormal travel as three-component texture coordinates of units 1 and 2,
        // where the material's renderer can pick them up.
        case EVT_TANGENTS:
            selectClientTextureUnit(1);
            glTexCoordPointer(3, GL_FLOAT, stride, base + offsetof(S3DVertexTangents, tangent));
            unit1 = true;
            selectClientTextureUnit(2);
            glTexCoordPointer(3, GL_FLOAT, stride, base + offsetof(S3DVertexTangents, binormal));
            unit2 = true;
            break;
        }
        if (unit1)
            unitCoordinates(1, true);
        if (unit2)
            unitCoordinates(2, true);
    }

    if (quadList) {
        // The vertices already lie in quad order, so the indices are not needed: 100 triangles
        // become 50 quads of 200 vertices in place of 300 indices.
        glDrawArrays(GL_QUADS, 0, GLsizei(quadCount * 4));
    } else if (indices) {
        renderArray(primitiveType, primitiveCount, indices, indexType);
    } else {
        // Indexed by the primitive type, so it must keep that enumeration's order; the last entry
        // stands for point sprites.
        static const GLenum modes[11] = {GL_POINTS,         GL_LINE_STRIP,   GL_LINE_LOOP, GL_LINES,
                                         GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_TRIANGLES, GL_QUAD_STRIP,
                                         GL_QUADS,          GL_POLYGON,      GL_POINTS};
        switch (primitiveType) {
        case EPT_POINTS:
        case EPT_POINT_SPRITES:
            // Points go through renderArray even without indices, because the point size and the
            // sprite states are set there.
            renderArray(primitiveType, primitiveCount, nullptr, indexType);
            break;
        default: {
            // The vertex count each primitive count stands for, as with indices.
            u32 count = primitiveCount;
            switch (primitiveType) {
            case EPT_LINE_STRIP:
            case EPT_LINE_LOOP:
                count = primitiveCount + 1;
                break;
            case EPT_LINES:
                count = primitiveCount * 2;
                break;
            case EPT_TRIANGLE_STRIP:
            case EPT_TRIANGLE_FAN:
                count = primitiveCount + 2;
                break;
            case EPT_TRIANGLES:
                count = primitiveCount * 3;
                break;
            case EPT_QUAD_STRIP:
                count = primitiveCount * 2 + 2;
                break;
            case EPT_QUADS:
                count = primitiveCount * 4;
                break;
            default:
                break;
            }
            // The count is cut to the vertices that were handed over: ten triangles need 30
            // vertices, but with 24 given only 24 are read. The type is tested first so that an
            // unknown value cannot index past the table.
            if (u32(primitiveType) < 11)
                glDrawArrays(modes[primitiveType], 0, GLsizei(core::min_(count, vertexCount)));
            break;
        }
        }
    }

    // Arrays left enabled would be read by the next draw through pointers whose memory may be gone
    // by then, so they are switched off again, the extra units first, and unit 0 is selected for
    // the next caller.
    if (unit2)
        unitCoordinates(2, false);
    if (unit1)
        unitCoordinates(1, false);
    selectClientTextureUnit(0);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

const S2DVertex* COpenGLDriver::cutQuadsToTarget(const S2DVertex* quads, u32& quadCount)
{
    // Only a world transform that moves and scales along the axes keeps
    // axis-aligned quads axis-aligned and maps the target back to a rectangle.
    const core::matrix4& world = transforms[ETS_WORLD];
    // Elements 1 and 4 turn or shear, 8 and 9 would let the depth move x and y, and 3, 7, 11 and
    // 15 would bring in a perspective division. Elements 0 and 5 are divisors below and must not
    // be zero. The quads are then returned uncut, which is still correct, as OpenGL clips them
    // itself.
    if (world[1] != 0.f || world[4] != 0.f || world[8] != 0.f || world[9] != 0.f || world[3] != 0.f ||
        world[7] != 0.f || world[11] != 0.f || world[15] != 1.f || world[0] == 0.f || world[5] == 0.f)
        return quads;
    // The target's pixels in the quads' coordinates, a 64th of a pixel inside
    // its edges: no pixel centre lies that close to an edge, and vertices on
    // an edge would come out a rounding error beyond it and be clipped.
    const f32 inset = 1.f / 64.f;
    // Solves target = world[0] * x + world[12] for x. With a width of 800, a scale of 2 and a
    // shift of 100, the edges come out at about -49.99 and 349.99 in the quads' coordinates.
    const f32 x1 = (inset - world[12]) / world[0];
    const f32 x2 = (f32(projection2DSize.Width) - inset - world[12]) / world[0];
    const f32 y1 = (inset - world[13]) / world[5];
    const f32 y2 = (f32(projection2DSize.Height) - inset - world[13]) / world[5];
    // A negative scale mirrors the drawing and swaps the two solutions, so they are sorted before
    // use.
    const f32 left = std::min(x1, x2);
    const f32 top = std::min(y1, y2);
    const f32 right = std::max(x1, x2);
    const f32 bottom = std::max(y1, y2);
    // Mostly everything is inside and the quads are drawn where they are.
    const u32 inside = countQuadsInside(quads, quadCount, left, top, right, bottom);
    // The usual case costs no copying: the caller's own vertices are drawn.
    if (inside == quadCount)
        return quads;
    cutQuads.set_used(quadCount * 4);
    // The first quads, found to be inside, are copied as they are, and only the rest go through
    // the cutting. With ten quads of which the first six are inside and three of the others
    // remain, quadCount becomes 9.
    std::copy(quads, quads + inside * 4, cutQuads.pointer());
    quadCount = inside + cutQuadsToArea(quads + inside * 4, quadCount - inside, left, top, right, bottom,
                                        cutQuads.pointer() + inside * 4);
    // The result lies in a member buffer that the next call overwrites, so it must be drawn before
    // then.
    return cutQuads.const_pointer();
}

void COpenGLDriver::renderArray(EPrimitiveType primitiveType, u32 primitiveCount, const void* indices,
                                EIndexType indexType)
{
    // The element type follows the index size, and the lambda shares it with the cases below,
    // which differ only in mode and count.
    const GLenum type = indexType == EIT_16BIT ? GL_UNSIGNED_SHORT : indexType == EIT_32BIT ? GL_UNSIGNED_INT : 0;
    const auto elements = [&](GLenum mode, u32 count) { glDrawElements(mode, GLsizei(count), type, indices); };

    switch (primitiveType) {
    case EPT_POINTS:
    case EPT_POINT_SPRITES: {
        // The thickness is kept within the range of point sizes read from the hardware, and the
        // same value serves as the upper limit for points whose size shrinks with distance.
        const f32 size = core::clamp(material.thickness, dimAliasedPoint[0], dimAliasedPoint[1]);
        if (entryPoints.glPointParameterfvARB && entryPoints.glPointParameterfARB) {
            // OpenGL multiplies the point size by the square root of 1 / (1 + d) with these
            // factors, d being the distance from the eye. At distance 3 that is the root of 1/4,
            // so a point of size 8 is drawn with size 4.
            const GLfloat attenuation[3] = {1.f, 1.f, 0.f};
            entryPoints.glPointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION_ARB, attenuation);
            entryPoints.glPointParameterfARB(GL_POINT_SIZE_MAX_ARB, size);
            entryPoints.glPointParameterfARB(GL_POINT_FADE_THRESHOLD_SIZE_ARB, 1.f);
        }
        glPointSize(size);
        const bool sprites = primitiveType == EPT_POINT_SPRITES && featureAvailable[EOGL_ARB_point_sprite];
        if (sprites) {
            // Coordinate replacement lets OpenGL run the texture over each point from edge to
            // edge, which is needed because no coordinate array is enabled for points. Both
            // settings are taken back after the draw so that later plain points are not affected.
            glEnable(GL_POINT_SPRITE_ARB);
            glTexEnvf(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_TRUE);
        }
        glDrawArrays(GL_POINTS, 0, GLsizei(primitiveCount));
        if (sprites) {
            glTexEnvf(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_FALSE);
            glDisable(GL_POINT_SPRITE_ARB);
        }
        break;
    }
    // A connected line needs one index more than it has segments: five lines take six indices.
    case EPT_LINE_STRIP:
        elements(GL_LINE_STRIP, primitiveCount + 1);
        break;
    case EPT_LINE_LOOP:
        // As the Direct3D drivers count it: the segments of the strip, the
        // closing one not counted.
        elements(GL_LINE_LOOP, primitiveCount + 1);
        break;
    case EPT_LINES:
        elements(GL_LINES, primitiveCount * 2);
        break;
    // The first triangle of a strip or fan takes three indices and each further one a single
    // index, so five triangles need seven.
    case EPT_TRIANGLE_STRIP:
        elements(GL_TRIANGLE_STRIP, primitiveCount + 2);
        break;
    case EPT_TRIANGLE_FAN:
        elements(GL_TRIANGLE_FAN, primitiveCount + 2);
        break;
    case EPT_TRIANGLES:
        elements(GL_TRIANGLES, primitiveCount * 3);
        break;
    // The first quad takes four indices and each further one two: three quads need eight.
    case EPT_QUAD_STRIP:
        elements(GL_QUAD_STRIP, primitiveCount * 2 + 2);
        break;
    case EPT_QUADS:
        elements(GL_QUADS, primitiveCount * 4);
        break;
    // For a polygon the primitive count is the number of its corners and is used as it is.
    case EPT_POLYGON:
        elements(GL_POLYGON, primitiveCount);
        break;
    }
}

// ---------------------------------------------------------------------------
// 2D images, rectangles, lines and pixels

namespace {

// One textured quad. The source rectangle is in texels of the texture, so
// it is divided by the texture's own size: a padded texture keeps its
// image's pixels where they are.
void drawTexturedQuad(const core::rect<s32>& target, const core::rect<s32>& source,
                      const core::dimension2d<u32>& texels, const video::SColor* cornerColors)
{
    // Must run between glBegin(GL_QUADS) and glEnd. A source from texel 32 to 64 in a texture 256
    // wide gives u from 0.125 to 0.25. An inverted source is not turned round, so it draws the
    // image mirrored.
    const f32 invW = 1.f / f32(texels.Width);
    const f32 invH = 1.f / f32(texels.Height);
    const f32 u0 = source.UpperLeftCorner.X * invW;
    const f32 v0 = source.UpperLeftCorner.Y * invH;
    const f32 u1 = source.LowerRightCorner.X * invW;
    const f32 v1 = source.LowerRightCorner.Y * invH;
    // Corner colours: top-left, bottom-left, bottom-right, top-right.
    setColor(cornerColors[0]);
    // The corners are sent round the edge from the top left over the right side, while the colour
    // array runs the other way, hence the colour order 0, 3, 2, 1.
    glTexCoord2f(u0, v0);
    glVertex2f(GLfloat(target.UpperLeftCorner.X), GLfloat(target.UpperLeftCorner.Y));
    setColor(cornerColors[3]);
    glTexCoord2f(u1, v0);
    glVertex2f(GLfloat(target.LowerRightCorner.X), GLfloat(target.UpperLeftCorner.Y));
    setColor(cornerColors[2]);
    glTexCoord2f(u1, v1);
    glVertex2f(GLfloat(target.LowerRightCorner.X), GLfloat(target.LowerRightCorner.Y));
    setColor(cornerColors[1]);
    glTexCoord2f(u0, v1);
    glVertex2f(GLfloat(target.UpperLeftCorner.X), GLfloat(target.LowerRightCorner.Y));
}

} // namespace

void COpenGLDriver::draw2DImage(const ITexture* texture, const core::vector2d<s32>& position,
                                const core::rect<s32>& sourceRect, const core::rect<s32>* clipRect,
                                video::SColor color, bool useAlphaChannelOfTexture)
{
    breakFrameReuse();
    // Without a texture or with an inverted source there is nothing to draw, and the render states
    // are left untouched.
    if (!texture || !sourceRect.isValid())
        return;

    core::vector2d<s32> targetPos = position;
    core::vector2d<s32> sourcePos = sourceRect.UpperLeftCorner;
    s32 width = sourceRect.getWidth();
    s32 height = sourceRect.getHeight();
    // Cuts the destination to [low, high) along one axis, moving the source
    // origin by what is cut off the low side.
    const auto cut = [](s32& target, s32& source, s32& extent, s32 low, s32 high) {
        // With a target of -10, an extent of 50 and a range from 0 to 30, the first step gives
        // target 0, extent 40 and a source moved on by 10, and the second cuts the extent to 30.
        // False means that nothing is left.
        if (target < low) {
            extent -= low - target;
            source += low - target;
            target = low;
        }
        if (target + extent > high)
            extent = high - target;
        return extent > 0;
    };
    if (clipRect) {
        if (!cut(targetPos.X, sourcePos.X, width, clipRect->UpperLeftCorner.X, clipRect->LowerRightCorner.X) ||
            !cut(targetPos.Y, sourcePos.Y, height, clipRect->UpperLeftCorner.Y, clipRect->LowerRightCorner.Y))
            return;
    }
    const core::dimension2d<u32>& target = getCurrentRenderTargetSize();
    // Cutting a second time, against the target, leaves the overlap of both areas. This works on
    // the values already moved by the first cut, so the source stays matched to the destination.
    if (!cut(targetPos.X, sourcePos.X, width, 0, s32(target.Width)) ||
        !cut(targetPos.Y, sourcePos.Y, height, 0, s32(target.Height)))
        return;

    // The texture is bound first, so that the states below are its own.
    disableTextures(1);
    if (!setActiveTexture(0, texture))
        return;
    // A colour alpha below 255 asks for blending even when the texture's own alpha is not used.
    setRenderStates2DMode(color.getAlpha() < 255, true, useAlphaChannelOfTexture);

    // Source and destination have the same size, so each texel covers one pixel.
    const core::rect<s32> source(sourcePos, core::dimension2d<s32>(width, height));
    const core::rect<s32> dest(targetPos, core::dimension2d<s32>(width, height));
    const video::SColor colors[4] = {color, color, color, color};
    glBegin(GL_QUADS);
    drawTexturedQuad(dest, source, texture->getSize(), colors);
    glEnd();
}

void COpenGLDriver::draw2DImage(const ITexture* texture, const core::rect<s32>& destRect,
                                const core::rect<s32>& sourceRect, const core::rect<s32>* clipRect,
                                const video::SColor* colors, bool useAlphaChannelOfTexture)
{
    breakFrameReuse();
    if (!texture)
        return;
    static const video::SColor white[4] = {video::SColor(0xFFFFFFFF), video::SColor(0xFFFFFFFF),
                                           video::SColor(0xFFFFFFFF), video::SColor(0xFFFFFFFF)};
    // White leaves the texture's colours as they are, since the environment multiplies the two.
    // The order of a caller's four colours is top left, bottom left, bottom right, top right.
    const video::SColor* corners = colors ? colors : white;
    // One translucent corner is enough to need blending, because the alpha is interpolated across
    // the image.
    const bool alpha = corners[0].getAlpha() < 255 || corners[1].getAlpha() < 255 || corners[2].getAlpha() < 255 ||
                       corners[3].getAlpha() < 255;

    disableTextures(1);
    if (!setActiveTexture(0, texture))
        return;
    setRenderStates2DMode(alpha, true, useAlphaChannelOfTexture);

    if (clipRect) {
        if (!clipRect->isValid())
            return;
        // The image may be stretched, so the clipping is left to the scissor test instead of
        // cutting the source.
        glEnable(GL_SCISSOR_TEST);
        const core::dimension2d<u32>& target = getCurrentRenderTargetSize();
        // OpenGL measures the scissor box from the bottom of the target. On a target 600 high, a
        // clip from row 100 to row 200 starts at 600 - 200 = 400 and is 100 high.
        glScissor(clipRect->UpperLeftCorner.X, s32(target.Height) - clipRect->LowerRightCorner.Y,
                  clipRect->getWidth(), clipRect->getHeight());
    }
    glBegin(GL_QUADS);
    drawTexturedQuad(destRect, sourceRect, texture->getSize(), corners);
    glEnd();
    if (clipRect)
        glDisable(GL_SCISSOR_TEST);
}

void COpenGLDriver::draw2DImageBatch(const ITexture* texture, const core::vector2d<s32>& position,
                                     const core::array<core::rect<s32>>& sourceRects, const core::array<s32>& indices,
                                     const core::rect<s32>* clipRect, video::SColor color,
                                     bool useAlphaChannelOfTexture)
{
    breakFrameReuse();
    if (!texture)
        return;
    disableTextures(1);
    if (!setActiveTexture(0, texture))
        return;
    setRenderStates2DMode(color.getAlpha() < 255, true, useAlphaChannelOfTexture);

    if (clipRect) {
        if (!clipRect->isValid())
            return;
        glEnable(GL_SCISSOR_TEST);
        const core::dimension2d<u32>& target = getCurrentRenderTargetSize();
        glScissor(clipRect->UpperLeftCorner.X, s32(target.Height) - clipRect->LowerRightCorner.Y,
                  clipRect->getWidth(), clipRect->getHeight());
    }
    // One colour for the four corners and one glBegin for the whole row, so the states set above
    // serve every quad in it.
    const video::SColor colors[4] = {color, color, color, color};
    core::vector2d<s32> pos = position;
    glBegin(GL_QUADS);
    for (u32 i = 0; i < indices.size(); ++i) {
        const s32 index = indices[i];
        // The sign is tested before the conversion to unsigned. Leaving the loop rather than the
        // method matters, because glEnd and the scissor reset below must still run.
        if (index < 0 || u32(index) >= sourceRects.size())
            break;
        const core::rect<s32>& source = sourceRects[u32(index)];
        if (!source.isValid())
            break;
        const core::rect<s32> dest(pos, source.getSize());
        drawTexturedQuad(dest, source, texture->getSize(), colors);
        // Each quad starts where the previous one ended: widths of 8 and 5 from x = 10 place quads
        // at 10 and 18, and a third would start at 23.
        pos.X += source.getWidth();
    }
    glEnd();
    if (clipRect)
        glDisable(GL_SCISSOR_TEST);
}

void COpenGLDriver::draw2DRectangle(video::SColor color, const core::rect<s32>& area, const core::rect<s32>* clipRect)
{
    breakFrameReuse();
    // The 2D mode comes before the textures are switched off, since its material switch may bind
    // the material's textures. It also means that blending follows the current material, not the
    // alpha of this colour.
    setRenderMode2D();
    disableTextures(0);
    core::rect<s32> pos = area;
    if (clipRect)
        pos.clipAgainst(*clipRect);
    else if (!pos.isValid())
        return;
    setColor(color);
    glRectf(GLfloat(pos.UpperLeftCorner.X), GLfloat(pos.UpperLeftCorner.Y), GLfloat(pos.LowerRightCorner.X),
            GLfloat(pos.LowerRightCorner.Y));
}

void COpenGLDriver::draw2DRectangle(const core::rect<s32>& area, video::SColor colorLeftUp,
                                    video::SColor colorRightUp, video::SColor colorLeftDown,
                                    video::SColor colorRightDown, const core::rect<s32>* clipRect)
{
    breakFrameReuse();
    // As in the one-colour form, the material switch has to come first, so that textures it binds
    // are switched off again.
    setRenderMode2D();
    disableTextures(0);
    core::rect<s32> pos = area;
    if (clipRect)
        pos.clipAgainst(*clipRect);
    else if (!pos.isValid())
        return;
    // The corners follow the outline, left up, right up, right down, left down; another order
    // would cross the quad over itself. The colours blend into each other only while smooth
    // shading is on.
    glBegin(GL_QUADS);
    setColor(colorLeftUp);
    glVertex2f(GLfloat(pos.UpperLeftCorner.X), GLfloat(pos.UpperLeftCorner.Y));
    setColor(colorRightUp);
    glVertex2f(GLfloat(pos.LowerRightCorner.X), GLfloat(pos.UpperLeftCorner.Y));
    setColor(colorRightDown);
    glVertex2f(GLfloat(pos.LowerRightCorner.X), GLfloat(pos.LowerRightCorner.Y));
    setColor(colorLeftDown);
    glVertex2f(GLfloat(pos.UpperLeftCorner.X), GLfloat(pos.LowerRightCorner.Y));
    glEnd();
}

void COpenGLDriver::draw2DLine(const core::vector2d<s32>& start, const core::vector2d<s32>& end, video::SColor color)
{
    breakFrameReuse();
    setRenderMode2D();
    disableTextures(0);
    // Through the pixel centres, so that a line from pixel a to pixel b
    // lights the pixels from a up to (not including) b.
    glBegin(GL_LINES);
    setColor(color);
    glVertex2f(GLfloat(start.X) + 0.5f, GLfloat(start.Y) + 0.5f);
    glVertex2f(GLfloat(end.X) + 0.5f, GLfloat(end.Y) + 0.5f);
    glEnd();
}

void COpenGLDriver::drawPixel(u32 x, u32 y, video::SColor color)
{
    breakFrameReuse();
    const core::dimension2d<u32>& target = getCurrentRenderTargetSize();
    if (x > target.Width || y > target.Height)
        return;
    setRenderMode2D();
    disableTextures(0);
    glBegin(GL_POINTS);
    setColor(color);
    // The point is put on the pixel's centre, 3.5 for pixel 3, so that it does not fall on the
    // border between two pixels.
    glVertex2f(GLfloat(x) + 0.5f, GLfloat(y) + 0.5f);
    glEnd();
}

// ---------------------------------------------------------------------------
// stencil shadows

void COpenGLDriver::drawStencilShadowVolume(const core::vector3df* triangles, s32 count, bool zfail)
{
    breakFrameReuse();
    // Without a stencil buffer there is nowhere to count, so no shadow is drawn. The count is in
    // vertices, three to a triangle, and goes to glDrawArrays unchanged.
    if (!stencilBuffer || !triangles || count <= 0)
        return;

    // The current 3D material's renderer gives its states back, and the reset flag makes the next
    // material switch set it up again in full.
    if (renderMode == 2) {
        const u32 type = material.materialType;
        if (type < materialRenderers.size() && materialRenderers[type].renderer)
            materialRenderers[type].renderer->OnUnsetMaterial();
        resetRenderStates = true;
    }

    // Saves the state groups changed below, so the volume leaves no trace in them and the draws
    // after it find the colour mask, depth and culling settings as they were.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                 GL_POLYGON_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    // The volume is tested against the scene's depth but writes neither depth nor colour; its
    // faces change the stencil counts alone.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the volume's faces back by the smallest depth step the buffer is sure to tell apart,
    // so a face lying on a surface is treated as behind it.
    glPolygonOffset(0.f, 1.f);

    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(core::vector3df), triangles);
    glStencilMask(~0u);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glEnable(GL_CULL_FACE);

    // Wrapping keeps the count right past its limits. In an 8-bit stencil, 255 plus 1 wraps to 0,
    // and minus 1 brings back 255. Without the extension the count stays at 255 and then drops to
    // 254, one too low.
    const bool wrap = featureAvailable[EOGL_EXT_stencil_wrap];
    const GLenum increment = wrap ? GL_INCR_WRAP_EXT : GL_INCR;
    const GLenum decrement = wrap ? GL_DECR_WRAP_EXT : GL_DECR;
    // Counts the faces in front of the visible surface. For a surface inside the volume the front
    // face adds 1 and the back face, hidden behind the surface, adds nothing, leaving 1. For a
    // surface behind the whole volume, plus 1 and minus 1 leave 0. The adding pass comes first, so
    // that a count without wrapping is not held at 0.
    if (!zfail) {
        glCullFace(GL_BACK);
        glStencilOp(GL_KEEP, GL_KEEP, increment);
        glDrawArrays(GL_TRIANGLES, 0, count);
        glCullFace(GL_FRONT);
        glStencilOp(GL_KEEP, GL_KEEP, decrement);
        glDrawArrays(GL_TRIANGLES, 0, count);
    } else {
        // Counts the faces hidden behind the visible surface instead, so the result also holds
        // with the eye inside the volume, provided the volume is closed at both ends. A surface
        // inside it hides the back face, which adds 1, but not the front face, leaving 1 again.
        glCullFace(GL_FRONT);
        glStencilOp(GL_KEEP, increment, GL_KEEP);
        glDrawArrays(GL_TRIANGLES, 0, count);
        glCullFace(GL_BACK);
        glStencilOp(GL_KEEP, decrement, GL_KEEP);
        glDrawArrays(GL_TRIANGLES, 0, count);
    }
    // Restores the vertex array settings, so no pointer to the caller's triangles stays behind in
    // OpenGL.
    glPopClientAttrib();
    glPopAttrib();
}

void COpenGLDriver::drawStencilShadow(bool clearStencilBuffer, video::SColor leftUpEdge, video::SColor rightUpEdge,
                                      video::SColor leftDownEdge, video::SColor rightDownEdge)
{
    breakFrameReuse();
    if (!stencilBuffer)
        return;

    // Must follow the shadow volumes, whose counts it turns into darkness. The textures are
    // switched off through the driver and not under the saved attributes, so that currentTexture
    // stays true.
    disableTextures(0);
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                 GL_LIGHTING_BIT | GL_POLYGON_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDepthMask(GL_FALSE);
    glShadeModel(GL_FLAT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_STENCIL_TEST);
    // Only pixels with a count other than zero, those inside at least one volume, are darkened.
    // The operations below keep the counts unchanged while the quad is drawn.
    glStencilFunc(GL_NOTEQUAL, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);

    glMatrixMode(GL_MODELVIEW);
    // The model-view matrix is put aside so that neither the camera nor the last object's position
    // moves the quad.
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    setColor(leftDownEdge);
    glVertex3f(-1.1f, -1.1f, 0.9f);
    setColor(leftUpEdge);
    glVertex3f(-1.1f, 1.1f, 0.9f);
    setColor(rightUpEdge);
    glVertex3f(1.1f, 1.1f, 0.9f);
    setColor(rightDownEdge);
    glVertex3f(1.1f, -1.1f, 0.9f);
    glEnd();
    // Cleared after the quad has used the counts, so the next volumes start from zero. Without the
    // clearing, later volumes add to the counts already there.
    if (clearStencilBuffer)
        glClear(GL_STENCIL_BUFFER_BIT);
    // Pops the model-view stack, which is still the selected one. The matrix mode is not among the
    // saved attributes, so it stays on model-view after the method.
    glPopMatrix();
    glPopAttrib();
}

} // namespace engine
