/*
 * Fetches the Direct3D 9 back buffer through a system-memory copy and passes the locked rows to
 * copyRows for conversion.
 */
#include "D3DReadBack.h"

#include <d3d9.h>

namespace enginetest {

std::vector<engine::u32> readDirect3D9BackBuffer(void* devicePointer, engine::u32 width, engine::u32 height)
{
    std::vector<engine::u32> pixels;
    IDirect3DDevice9* device = static_cast<IDirect3DDevice9*>(devicePointer);
    IDirect3DSurface9* backBuffer = nullptr;
    if (!device || FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)))
        return pixels;
    D3DSURFACE_DESC desc;
    backBuffer->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    D3DLOCKED_RECT locked;
    // GetRenderTargetData wants a system-memory surface of the same size and format, so the copy
    // is made from the back buffer's own description. The chain stops at the first failing call
    // and pixels stays empty.
    if (SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                      nullptr)) &&
        SUCCEEDED(device->GetRenderTargetData(backBuffer, copy)) &&
        SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        pixels = copyRows(locked.pBits, locked.Pitch, desc.Width, desc.Height, width, height);
        copy->UnlockRect();
    }
    if (copy)
        copy->Release();
    backBuffer->Release();
    return pixels;
}

} // namespace enginetest
