#pragma once
// The shader material renderers of the Direct3D 9 driver.
//
// CD3D9ShaderMaterialRenderer runs a vertex and/or a pixel shader given as
// assembly text; CD3D9HLSLMaterialRenderer runs shaders given as HLSL text
// with an entry point and a compile target. Both are made through the
// driver's GPU programming services, assembled or compiled by D3DX 9 (see
// D3DXShaderLibrary.h), and can wrap the renderer of a base material type,
// whose fixed-function states they apply as well. A stage without program
// text counts as made and sets no shader. A renderer whose shaders were all
// made appends itself to the driver's renderer table; getMaterialType then
// answers where it went, else -1.
//
// The callback is told of every material set (OnSetMaterial) and asked for
// the constants before every draw (OnSetConstants, with the user data).
//
// Ownership: the renderer grabs the callback and the base renderer; the
// driver's table holds the renderer once it is registered.

#include "engine/video/CShaderMaterialRendererBase.h"
#include "engine/video/d3d/win32/CD3D9Driver.h"

struct ID3DXConstantTable;

namespace engine {

class CD3D9ShaderMaterialRenderer : public CShaderMaterialRendererBase {
public:
    CD3D9ShaderMaterialRenderer(CD3D9Driver* driver, const char* vertexProgram, const char* pixelProgram,
                                IShaderConstantSetCallBack* callback, IMaterialRenderer* baseRenderer,
                                s32 userData);
    ~CD3D9ShaderMaterialRenderer() override;

    void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates,
                       IMaterialRendererServices* services) override;
    void OnUnsetMaterial() override;

protected:
    // For the HLSL renderer, which makes its shaders itself.
    CD3D9ShaderMaterialRenderer(CD3D9Driver* driver, IShaderConstantSetCallBack* callback,
                                IMaterialRenderer* baseRenderer, s32 userData);
    bool hasShaders() const override { return vertexShader || pixelShader; }
    // Assembles a stage's program (none counts as made) and creates its shader.
    bool assemble(bool vertexStage, const char* program);
    // Creates the stage's shader from byte code; false when Direct3D refuses.
    bool createShader(bool vertexStage, const void* code);

    IDirect3DDevice9* device;
    CD3D9Driver* driver;
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DVertexShader9* previousVertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
};

class CD3D9HLSLMaterialRenderer : public CD3D9ShaderMaterialRenderer {
public:
    CD3D9HLSLMaterialRenderer(CD3D9Driver* driver, const char* vertexProgram, const char* vertexEntryPoint,
                              EVertexShaderType vertexTarget, const char* pixelProgram, const char* pixelEntryPoint,
                              EPixelShaderType pixelTarget, IShaderConstantSetCallBack* callback,
                              IMaterialRenderer* baseRenderer, s32 userData);
    ~CD3D9HLSLMaterialRenderer() override;

    bool OnRender(IMaterialRendererServices* services, EVertexType vertexType) override;
    // Sets a named constant of the vertex or pixel shader; false (logged,
    // with the list of the shader's constants) for an unknown name.
    virtual bool setVariable(bool vertexShader, const char* name, const f32* floats, s32 count);

private:
    // Compiles a stage's program for a target name (null: none) and creates
    // its shader; a stage without program counts as made.
    bool compile(bool vertexStage, const char* program, const char* entryPoint, const char* target);

    ID3DXConstantTable* vertexConstants = nullptr;
    ID3DXConstantTable* pixelConstants = nullptr;
};

} // namespace engine
