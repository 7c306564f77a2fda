#pragma once
// IMaterialTexture: what a material's texture layer names: an object that
// holds a driver texture, or none (as while no driver can make one). The
// drivers bind getTexture of the layer's object. The material holds no
// reference to it; whoever sets it keeps it alive while the material may be
// drawn. The content library's image textures implement it.

namespace engine {

class ITexture;

class IMaterialTexture {
public:
    // The driver texture, lent; null when there is none.
    virtual ITexture* getTexture() const = 0;

protected:
    ~IMaterialTexture() = default;
};

} // namespace engine
