#pragma once
// What the device layer offers beyond the device interface: the choice of
// back end, live-object counts, reading the back buffer and writing it to a
// PNG file, and the text drawing the fonts use.

#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/ShadowState.h"

#include <cstdint>
#include <string>
#include <vector>

namespace d3d8 {

enum class Backend {
    Gl,      // OpenGL drawing (the default)
    Record,  // no drawing; calls are recorded
};

// The back end named by the environment setting KORVANTH_DEVICE ("gl", the
// default, or "record"); a recording started with StartRecording wins.
Backend SelectedBackend();
// An adapter object of the given back end, whatever the environment says.
IDirect3D8* CreateDirect3D(Backend backend);

// Objects of the layer alive in the process.
struct LiveObjects {
    int adapters = 0;
    int devices = 0;
    int vertexBuffers = 0;
    int indexBuffers = 0;
    int textures = 0;
    int fonts = 0;
    int Total() const { return adapters + devices + vertexBuffers + indexBuffers + textures + fonts; }
};
LiveObjects GetLiveObjects();
// The fonts of the utility library count themselves here.
void CountFont(int delta);

// A picture in top-down rows of R, G, B, A bytes.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    // The pixel at (x, y) from the top-left corner as 0xAARRGGBB.
    std::uint32_t Pixel(int x, int y) const;
};

// The device's back buffer as drawn so far (the OpenGL back end only).
bool ReadBackBuffer(IDirect3DDevice8* device, Picture& picture);
// Encodes a picture as PNG; writes it to a path in the system's path form.
std::string EncodePng(const Picture& picture);
bool WritePng(const Picture& picture, const std::string& path);
// Decodes a PNG of any colour type into 8-bit RGBA; reads one from a path in
// the system's path form. False (picture untouched) for anything that is not
// a whole, readable PNG.
bool DecodePng(const std::string& bytes, Picture& picture);
bool ReadPng(const std::string& path, Picture& picture);

// Waits until the device has finished every drawing call made so far (an
// offscreen Present does not wait); nothing to wait for on the recording
// back end.
void Finish(IDirect3DDevice8* device);

// A copy of the device's state.
bool GetShadowState(IDirect3DDevice8* device, ShadowState& state);

// A texture made by the layer itself (texture loading, fonts): made like
// CreateTexture (levels 0 = the full chain) but not recorded as a device
// call. A texture `hidden` from the record (a font's glyph atlas) does not
// show its release there either.
HRESULT CreateUnrecordedTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT levels, D3DFORMAT format,
                                IDirect3DTexture8** texture, bool hidden = false);

// One glyph rectangle in back-buffer pixels and its place in the atlas
// texture (texture coordinates 0..1).
struct TextQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};
// Draws coverage quads of an atlas (alpha = coverage) in one colour, blended
// over the back buffer inside the current viewport, without touching the
// device state the caller set. The recording back end draws nothing.
HRESULT DrawTextQuads(IDirect3DDevice8* device, IDirect3DTexture8* atlas,
                      const std::vector<TextQuad>& quads, D3DCOLOR color);

} // namespace d3d8
