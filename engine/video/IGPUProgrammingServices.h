#pragma once
// IGPUProgrammingServices: the face through which a driver builds material
// renderers from shader programs (getGPUProgrammingServices). Every add...
// operation answers a material type, or -1; a renderer that was built
// registers itself with the driver.
//
// Programs come as zero-terminated texts, as open files (read whole; the
// caller keeps its reference) or as file names opened through the driver's
// file system. A null text, a null file or an empty name means the stage
// has no program. Entry points and compile targets matter only to drivers
// whose shader compiler takes them.
//
// IShaderConstantSetCallBack: supplied by the caller of an add... operation
// and grabbed by the renderer; it is told of every material the renderer
// sets and asked for the shader constants before every draw.

#include "engine/core/ReferenceCounted.h"
#include "engine/video/SMaterial.h"

namespace engine {

class IMaterialRendererServices;
class IReadFile;

// Vertex shader compile targets; EVST_COUNT stands for none.
enum EVertexShaderType : u32 {
    EVST_VS_1_1 = 0,
    EVST_VS_2_0 = 1,
    EVST_VS_2_a = 2,
    EVST_VS_3_0 = 3,
    EVST_COUNT = 4,
};

// Pixel shader compile targets; EPST_COUNT stands for none.
enum EPixelShaderType : u32 {
    EPST_PS_1_1 = 0,
    EPST_PS_1_2 = 1,
    EPST_PS_1_3 = 2,
    EPST_PS_1_4 = 3,
    EPST_PS_2_0 = 4,
    EPST_PS_2_a = 5,
    EPST_PS_2_b = 6,
    EPST_PS_3_0 = 7,
    EPST_COUNT = 8,
};

class IShaderConstantSetCallBack : public virtual ReferenceCounted {
public:
    // Called each time a material of the renderer is set.
    virtual void OnSetMaterial(const SMaterial& material) {}
    // Called before each draw; sets the constants through services.
    virtual void OnSetConstants(IMaterialRendererServices* services, s32 userData) = 0;
};

class IGPUProgrammingServices {
public:
    virtual ~IGPUProgrammingServices() = default;

    // High-level shaders from texts.
    virtual s32 addHighLevelShaderMaterial(const char* vertexProgram, const char* vertexEntryPoint,
                                           EVertexShaderType vertexTarget, const char* pixelProgram,
                                           const char* pixelEntryPoint, EPixelShaderType pixelTarget,
                                           IShaderConstantSetCallBack* callback, EMaterialType baseMaterial,
                                           s32 userData) = 0;
    // High-level shaders from open files.
    virtual s32 addHighLevelShaderMaterial(IReadFile* vertexProgram, const char* vertexEntryPoint,
                                           EVertexShaderType vertexTarget, IReadFile* pixelProgram,
                                           const char* pixelEntryPoint, EPixelShaderType pixelTarget,
                                           IShaderConstantSetCallBack* callback, EMaterialType baseMaterial,
                                           s32 userData) = 0;
    // High-level shaders from files by name.
    virtual s32 addHighLevelShaderMaterialFromFiles(const core::stringw& vertexProgramFileName,
                                                    const char* vertexEntryPoint, EVertexShaderType vertexTarget,
                                                    const core::stringw& pixelProgramFileName,
                                                    const char* pixelEntryPoint, EPixelShaderType pixelTarget,
                                                    IShaderConstantSetCallBack* callback,
                                                    EMaterialType baseMaterial, s32 userData) = 0;
    // Assembler programs from texts.
    virtual s32 addShaderMaterial(const char* vertexProgram, const char* pixelProgram,
                                  IShaderConstantSetCallBack* callback, EMaterialType baseMaterial,
                                  s32 userData) = 0;
    // Assembler programs from files by name.
    virtual s32 addShaderMaterialFromFiles(const core::stringw& vertexProgramFileName,
                                           const core::stringw& pixelProgramFileName,
                                           IShaderConstantSetCallBack* callback, EMaterialType baseMaterial,
                                           s32 userData) = 0;
    // Assembler programs from open files.
    virtual s32 addShaderMaterial(IReadFile* vertexProgram, IReadFile* pixelProgram,
                                  IShaderConstantSetCallBack* callback, EMaterialType baseMaterial,
                                  s32 userData) = 0;
};

} // namespace engine
