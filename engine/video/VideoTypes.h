#pragma once
// Numbers shared by every video driver and its callers: driver types,
// transformation states, driver features, texture creation flags, render
// target kinds, primitive and index types, the floating-point colour formats
// of render targets, the exposed window-system handles and the dynamic-light
// record. The numbers are part of the drivers' interface and never change.

#include "engine/core/Types.h"
#include "engine/video/ColorFormat.h"

namespace engine {

// Video driver types. OpenGL ES 1 and 2 exist as numbers only; the device
// refuses them.
enum EDriverType : u32 {
    EDT_NULL = 0,
    EDT_DIRECT3D8 = 1,
    EDT_DIRECT3D9 = 2,
    EDT_OPENGL = 3,
    EDT_OGLES1 = 4,
    EDT_OGLES2 = 5,
};

// Render-target textures accept these formats besides the image formats
// 0 to 4 of EColorFormat.
constexpr EColorFormat ECF_R16F = EColorFormat(5);
constexpr EColorFormat ECF_G16R16F = EColorFormat(6);
constexpr EColorFormat ECF_A16B16G16R16F = EColorFormat(7);
constexpr EColorFormat ECF_R32F = EColorFormat(8);
constexpr EColorFormat ECF_G32R32F = EColorFormat(9);
constexpr EColorFormat ECF_A32B32G32R32F = EColorFormat(10);

// The driver's transforms; 3 to 6 are the texture transforms of units 0 to 3.
enum ETransformationState : u32 {
    ETS_VIEW = 0,
    ETS_WORLD = 1,
    ETS_PROJECTION = 2,
    ETS_TEXTURE_0 = 3,
    ETS_TEXTURE_1 = 4,
    ETS_TEXTURE_2 = 5,
    ETS_TEXTURE_3 = 6,
    ETS_COUNT = 7,
};

// Features a driver may offer (queryFeature, enableFeature).
enum EVideoDriverFeature : u32 {
    EVDF_RENDER_TO_TARGET = 0,
    EVDF_HARDWARE_TL = 1,
    EVDF_MULTITEXTURE = 2,
    EVDF_BILINEAR_FILTER = 3,
    EVDF_MIP_MAP = 4,
    EVDF_MIP_MAP_AUTO_UPDATE = 5,
    EVDF_STENCIL_BUFFER = 6,
    EVDF_VERTEX_SHADER_1_1 = 7,
    EVDF_VERTEX_SHADER_2_0 = 8,
    EVDF_VERTEX_SHADER_3_0 = 9,
    EVDF_PIXEL_SHADER_1_1 = 10,
    EVDF_PIXEL_SHADER_1_2 = 11,
    EVDF_PIXEL_SHADER_1_3 = 12,
    EVDF_PIXEL_SHADER_1_4 = 13,
    EVDF_PIXEL_SHADER_2_0 = 14,
    EVDF_PIXEL_SHADER_3_0 = 15,
    EVDF_ARB_VERTEX_PROGRAM_1 = 16,
    EVDF_ARB_FRAGMENT_PROGRAM_1 = 17,
    EVDF_ARB_GLSL = 18,
    EVDF_HLSL = 19,
    EVDF_TEXTURE_NSQUARE = 20,
    EVDF_TEXTURE_NPOT = 21,
    EVDF_FRAMEBUFFER_OBJECT = 22,
    EVDF_VERTEX_BUFFER_OBJECT = 23,
    EVDF_ALPHA_TO_COVERAGE = 24,
    EVDF_COLOR_MASK = 25,
    EVDF_COUNT = 26,
};

// Texture creation flag bits (setTextureCreationFlag). 1 and 2 steer the
// best colour format and exclude each other; 16 makes textures drop their
// source image once they are made.
enum ETextureCreationFlag : u32 {
    ETCF_ALWAYS_16_BIT = 1,
    ETCF_ALWAYS_32_BIT = 2,
    ETCF_CREATE_MIP_MAPS = 4,
    ETCF_NO_ALPHA_CHANNEL = 8,
    ETCF_DISCARD_SOURCE_IMAGE = 16,
};

// Render-target kinds of setRenderTarget (target type form).
enum ERenderTarget : u32 {
    ERT_FRAME_BUFFER = 0,
    ERT_RENDER_TEXTURE = 1,
    ERT_STEREO_LEFT_BUFFER = 2,
    ERT_STEREO_RIGHT_BUFFER = 3,
    ERT_STEREO_BOTH_BUFFERS = 4,
    ERT_AUX_BUFFER0 = 5,
    ERT_AUX_BUFFER1 = 6,
    ERT_AUX_BUFFER2 = 7,
    ERT_AUX_BUFFER3 = 8,
    ERT_AUX_BUFFER4 = 9,
};

enum EPrimitiveType : u32 {
    EPT_POINTS = 0,
    EPT_LINE_STRIP = 1,
    EPT_LINE_LOOP = 2,
    EPT_LINES = 3,
    EPT_TRIANGLE_STRIP = 4,
    EPT_TRIANGLE_FAN = 5,
    EPT_TRIANGLES = 6,
    EPT_QUAD_STRIP = 7,
    EPT_QUADS = 8,
    EPT_POLYGON = 9,
    EPT_POINT_SPRITES = 10,
};

enum EIndexType : u32 {
    EIT_16BIT = 0,
    EIT_32BIT = 1,
};

// Window-system handles of a driver: the OpenGL driver exposes its device
// context, rendering context and window; the Direct3D drivers the adapter
// number, the device type, their Direct3D interface, device and window. All
// null for the Null driver.
struct SExposedVideoData {
    struct OpenGLHandles {
        void* deviceContext;
        void* renderingContext;
        void* window;
    };
    struct Direct3DHandles {
        void* adapter;
        void* deviceType;
        void* direct3D;
        void* device;
        void* window;
    };
    union {
        OpenGLHandles openGL;
        Direct3DHandles direct3D;
        void* handles[5];
    };

    SExposedVideoData()
    {
        for (void*& h : handles)
            h = nullptr;
    }
};

enum ELightType : u32 {
    ELT_POINT = 0,
    ELT_SPOT = 1,
    ELT_DIRECTIONAL = 2,
};

// A dynamic light as the drivers store and hand it back. Colours are
// floating-point ARGB; cone angles in degrees.
struct SLight {
    video::SColorf ambientColor{0.f, 0.f, 0.f};
    video::SColorf diffuseColor{1.f, 1.f, 1.f};
    video::SColorf specularColor{1.f, 1.f, 1.f};
    // Constant, linear and quadratic attenuation.
    core::vector3df attenuation{1.f, 0.f, 0.f};
    f32 outerCone = 45.f;
    f32 innerCone = 0.f;
    f32 falloff = 2.f;
    core::vector3df position{0.f, 0.f, 0.f};
    core::vector3df direction{0.f, 0.f, 1.f};
    f32 radius = 100.f;
    ELightType type = ELT_POINT;
    bool castShadows = true;
};

} // namespace engine
