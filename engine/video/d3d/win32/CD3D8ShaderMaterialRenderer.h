#pragma once
// CD3D8ShaderMaterialRenderer: the assembly shader renderer of the Direct3D 8
// driver. Direct3D 8 itself has no assembler: the 1.x shader text is
// assembled by the D3DX 9 assembler (which takes the vertex and pixel shader
// versions Direct3D 8 runs), loaded at run time (D3DXShaderLibrary.h); where
// that library is missing no shader can be made. It can wrap the renderer of
// a base material type. A stage without program text counts as made. A
// renderer whose shaders were all made appends itself to the driver's
// renderer table; getMaterialType answers where it went, else -1.
//
// The vertex shader is made once for each vertex type, with a declaration
// that reads the engine's own layout into the registers 0 position,
// 1 normal, 2 diffuse colour, 3 texture coordinates, 4 the second texture
// coordinates (type 2) or the tangent (type 3) and 5 the binormal; while the
// material is in force the driver selects these instead of its fixed
// vertex formats.
//
// Ownership: the renderer grabs the callback and the base renderer; the
// driver's table holds the renderer once it is registered.

#include "engine/video/CShaderMaterialRendererBase.h"
#include "engine/video/d3d/win32/CD3D8Driver.h"

namespace engine {

class CD3D8ShaderMaterialRenderer : public CShaderMaterialRendererBase {
public:
    CD3D8ShaderMaterialRenderer(CD3D8Driver* driver, const char* vertexProgram, const char* pixelProgram,
                                IShaderConstantSetCallBack* callback, IMaterialRenderer* baseRenderer,
                                s32 userData);
    ~CD3D8ShaderMaterialRenderer() override;

    void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates,
                       IMaterialRendererServices* services) override;
    void OnUnsetMaterial() override;

protected:
    bool hasShaders() const override { return vertexShaders[0] || pixelShader; }

private:
    // Assembles a stage's program (none counts as made) and creates its
    // shader (the vertex shader once for each vertex type).
    bool assemble(bool vertexStage, const char* program);

    IDirect3DDevice8* device;
    CD3D8Driver* driver;
    // One handle per vertex type; 0 without a vertex shader.
    DWORD vertexShaders[4] = {};
    DWORD pixelShader = 0;
};

} // namespace engine
