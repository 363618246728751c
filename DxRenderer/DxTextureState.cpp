/*
 * Turns a TextureState into Direct3D 8 texture stage programs and keeps the device textures behind
 * each Texture. SetTextureState walks the units and asks DeviceTextureOf to find or create a
 * device texture. ApplyTextureUnit then programs that stage's colour and alpha operations,
 * filters, addressing and coordinate source. Afterwards gaps are filled with pass-through stages
 * and the stage after the last one is disabled. Device textures are made by packing the image into
 * an in-memory bitmap file that D3DX loads. m_deviceTextures, each Texture's rendererHandle and
 * m_stageTextures record ownership together, and ForgetDeviceTexture clears all three before
 * releasing, so every release path goes through it.
 */
#include "DxRenderer/DeviceValues.h"
#include "DxRenderer/DxException.h"
#include "DxRenderer/DxRenderer.h"
#include "engine/core/Image.h"
#include "engine/effects/Texture.h"
#include "engine/effects/TextureState.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace Tnx {

namespace {

constexpr const char* UNIT = "TnxDxTextureState";
#define DX_CHECK(callName, expression) TNX_DX_CHECK(UNIT, callName, expression)

// By Texture::CombineSource.
constexpr DWORD COMBINE_SOURCE[] = {D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TFACTOR, D3DTA_CURRENT};
// By Texture::CombineOperand.
constexpr DWORD COMBINE_OPERAND[] = {0, D3DTA_COMPLEMENT, D3DTA_ALPHAREPLICATE,
                                     D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE};
// MINFILTER and MIPFILTER by Texture::MipmapMode.
constexpr DWORD MIN_FILTER[] = {D3DTEXF_NONE,  D3DTEXF_POINT,  D3DTEXF_LINEAR, D3DTEXF_POINT,
                                D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_LINEAR};
// Paired entry by entry with MIN_FILTER: for example, index 4 gives point minification with linear
// blending between mip levels, and index 0 gives no mipmapping.
constexpr DWORD MIP_FILTER[] = {D3DTEXF_NONE,   D3DTEXF_NONE,  D3DTEXF_NONE,  D3DTEXF_POINT,
                                D3DTEXF_LINEAR, D3DTEXF_POINT, D3DTEXF_LINEAR};
// ADDRESSU and ADDRESSV by Texture::WrapMode.
constexpr DWORD ADDRESS_U[] = {D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP,
                               D3DTADDRESS_BORDER};
// Paired with ADDRESS_U: index 1 clamps U and wraps V, index 2 wraps U and clamps V, and index 4
// uses the border colour on both.
constexpr DWORD ADDRESS_V[] = {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP,
                               D3DTADDRESS_BORDER};

// A 14-byte file header followed by the 108-byte version 4 info header; pixel rows start right
// after it.
constexpr int BITMAP_HEADER_SIZE = 122;

// memcpy makes writes at unaligned offsets such as 2 or 18 well defined; bytes go in host order,
// which matches the format's little-endian fields on x86.
void Put16(std::uint8_t* at, std::uint16_t value)
{
    std::memcpy(at, &value, 2);
}

void Put32(std::uint8_t* at, std::uint32_t value)
{
    std::memcpy(at, &value, 4);
}

} // namespace

// ---- Stage programs ------------------------------------------------------------------

void DxRenderer::SetStagePassThrough(int stage)
{
    IDirect3DDevice8* device = GetDevice();
    const DWORD s = static_cast<DWORD>(stage);
    // Selecting argument 1 as the current value makes the stage pass on the previous stage's
    // colour and alpha unchanged.
    DX_CHECK("SetTextureStageState", device->SetTextureStageState(s, D3DTSS_COLOROP, D3DTOP_SELECTARG1));
    DX_CHECK("SetTextureStageState", device->SetTextureStageState(s, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1));
    DX_CHECK("SetTextureStageState", device->SetTextureStageState(s, D3DTSS_COLORARG1, D3DTA_CURRENT));
    DX_CHECK("SetTextureStageState", device->SetTextureStageState(s, D3DTSS_ALPHAARG1, D3DTA_CURRENT));
}

// Maps a combine function and scale to one Direct3D operation. A pair with no such operation, or
// dot3 without device support, returns false and leaves out untouched. Only modulate (1, 2 or 4)
// and signed add (1 or 2) accept a scale other than one.
bool DxRenderer::MakeCombineOp(StageOp& out, int function, int scale, DWORD first, DWORD second, DWORD third) const
{
    StageOp op;
    switch (function) {
    case Texture::CF_REPLACE:
        if (scale != Texture::CSC_ONE)
            return false;
        op = StageOp(first);
        break;
    case Texture::CF_MODULATE:
        if (scale == Texture::CSC_ONE)
            op = StageOp(D3DTOP_MODULATE, first, second);
        else if (scale == Texture::CSC_TWO)
            op = StageOp(D3DTOP_MODULATE2X, first, second);
        else if (scale == Texture::CSC_FOUR)
            op = StageOp(D3DTOP_MODULATE4X, first, second);
        else
            return false;
        break;
    case Texture::CF_ADD:
        if (scale != Texture::CSC_ONE)
            return false;
        op = StageOp(D3DTOP_ADD, first, second);
        break;
    case Texture::CF_ADD_SIGNED:
        if (scale == Texture::CSC_ONE)
            op = StageOp(D3DTOP_ADDSIGNED, first, second);
        else if (scale == Texture::CSC_TWO)
            op = StageOp(D3DTOP_ADDSIGNED2X, first, second);
        else
            return false;
        break;
    case Texture::CF_SUBTRACT:
        if (scale != Texture::CSC_ONE)
            return false;
        op = StageOp(D3DTOP_SUBTRACT, first, second);
        break;
    case Texture::CF_INTERPOLATE:
        if (scale != Texture::CSC_ONE)
            return false;
        // The third source is the weight, so it is passed first, just as the blend apply mode
        // passes its weight first.
        op = StageOp(D3DTOP_LERP, third, first, second);
        break;
    case Texture::CF_DOT3_RGB:
    // Both dot3 functions map to the same operation; the RGB and RGBA distinction is not expressed
    // here.
    case Texture::CF_DOT3_RGBA:
        if (scale != Texture::CSC_ONE || !GetCapabilities().dotProduct)
            return false;
        op = StageOp(D3DTOP_DOTPRODUCT3, first, second);
        break;
    default: return false;
    }
    out = op;
    return true;
}

void DxRenderer::SetTextureState(TextureState* state)
{
    if (!state)
        state = static_cast<TextureState*>(RenderState::GetDefault(RenderState::TEXTURE));
    IDirect3DDevice8* device = GetDevice();
    // Capped at MAX_TEXTURE_UNITS even when the device reports more units.
    const int units = std::min(GetTextureUnitCount(), static_cast<int>(MAX_TEXTURE_UNITS));
    // Highest unit in use, reserved or textured. It stays -1 when there is none, and then stage 0
    // is disabled below, so no stage runs.
    int last = -1;
    for (int unit = 0; unit < units; ++unit) {
        // A unit an effect reserved counts as in use.
        if (IsTextureUnitUsed(unit))
            last = unit;
        Texture* texture = state->Get(unit);
        // A unit with no texture or no image keeps its stage state. It is reset only if it lies
        // below last and the state holds nothing there.
        if (!texture || !texture->image)
            continue;
        IDirect3DTexture8* deviceTexture = DeviceTextureOf(*texture);
        // Left as it was: a texture the device cannot hold, or one of
        // another renderer.
        if (!deviceTexture)
            continue;
        ApplyTextureUnit(unit, *texture, deviceTexture);
        last = unit;
    }
    // Stages below the last one in use that nothing set hand on the colour.
    for (int unit = 0; unit < last; ++unit) {
        // For example, textures on units 0 and 2 with nothing on 1 give last = 2. Unit 1 becomes
        // pass-through with its own coordinate set and no texture, and stage 3 is disabled. A unit
        // whose texture could not be bound is skipped here too.
        if (IsTextureUnitUsed(unit) || state->Get(unit))
            continue;
        const DWORD s = static_cast<DWORD>(unit);
        SetStagePassThrough(unit);
        DX_CHECK("SetTextureStageState", device->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, s));
        DX_CHECK("SetTextureStageState",
                 device->SetTextureStageState(s, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE));
        BindTexture(unit, nullptr);
    }
    // The stage after the last one ends the program.
    if (last + 1 < units) {
        const DWORD s = static_cast<DWORD>(last + 1);
        DX_CHECK("SetTextureStageState", device->SetTextureStageState(s, D3DTSS_COLOROP, D3DTOP_DISABLE));
        BindTexture(last + 1, nullptr);
    }
}

void DxRenderer::BindTexture(int stage, IDirect3DTexture8* deviceTexture)
{
    DX_CHECK("SetTexture", GetDevice()->SetTexture(static_cast<DWORD>(stage), deviceTexture));
    // Recording the binding lets ForgetDeviceTexture find and clear every stage still holding a
    // device texture before it releases that texture.
    m_stageTextures[stage] = deviceTexture;
}

void DxRenderer::ApplyTextureUnit(int unit, Texture& texture, IDirect3DTexture8* deviceTexture)
{
    IDirect3DDevice8* device = GetDevice();
    const DWORD s = static_cast<DWORD>(unit);
    BindTexture(unit, deviceTexture);
    deviceTexture->SetPriority(dx::DevicePriority(texture.priority));

    // Colour and alpha operations of the apply mode.
    const StageOp passThrough(D3DTA_CURRENT);
    // Anything the switch does not set, such as decal's alpha or add without device support, hands
    // on the incoming value.
    StageOp color = passThrough;
    StageOp alpha = passThrough;
    const Capabilities& caps = GetCapabilities();
    switch (texture.apply) {
    case Texture::AM_REPLACE:
        color = StageOp(D3DTA_TEXTURE);
        alpha = StageOp(D3DTA_TEXTURE);
        break;
    case Texture::AM_DECAL: color = StageOp(D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_CURRENT); break;
    case Texture::AM_MODULATE:
        color = StageOp(D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
        alpha = StageOp(D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
        break;
    case Texture::AM_BLEND:
        // The texture's value weights the blend between the texture factor, set from blendColor
        // below, and the incoming colour.
        color = StageOp(D3DTOP_LERP, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTA_CURRENT);
        alpha = StageOp(D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
        break;
    case Texture::AM_ADD:
        if (caps.addOperation) {
            color = StageOp(D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_CURRENT);
            alpha = StageOp(D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_CURRENT);
        }
        break;
    case Texture::AM_COMBINE:
        if (caps.combine) {
            // Builds one argument from source flags and operand modifiers; for example, source
            // index 2 with operand index 1 gives D3DTA_TFACTOR | D3DTA_COMPLEMENT.
            auto argument = [this](const Texture::CombineSource* sources, const Texture::CombineOperand* operands,
                                   int i) {
                const int source = CheckedEnum(sources[i], 4, Texture::CS_TEXTURE, "Texture", "combine source");
                const int operand = CheckedEnum(operands[i], 4, Texture::CO_SRC_COLOR, "Texture", "combine operand");
                return COMBINE_SOURCE[source] | COMBINE_OPERAND[operand];
            };
            const Texture& t = texture;
            // Because of &&, the alpha operation is built only when the RGB one succeeds.
            const bool made =
                MakeCombineOp(color, t.combineFuncRGB, t.combineScaleRGB, argument(t.combineSrcRGB, t.combineOpRGB, 0),
                              argument(t.combineSrcRGB, t.combineOpRGB, 1),
                              argument(t.combineSrcRGB, t.combineOpRGB, 2)) &&
                MakeCombineOp(
                    alpha, t.combineFuncAlpha, t.combineScaleAlpha, argument(t.combineSrcAlpha, t.combineOpAlpha, 0),
                    argument(t.combineSrcAlpha, t.combineOpAlpha, 1), argument(t.combineSrcAlpha, t.combineOpAlpha, 2));
            // Either failing leaves both handing on the colour.
            if (!made) {
                color = passThrough;
                alpha = passThrough;
            }
        }
        break;
    default: break;
    }
    // A picture without alpha hands on the alpha it is given.
    if (texture.image->GetType() == Image::IT_RGB888)
        alpha = passThrough;

    // Sets one state of this unit's stage through the usual check.
    auto stageState = [&](D3DTEXTURESTAGESTATETYPE type, DWORD value) {
        DX_CHECK("SetTextureStageState", device->SetTextureStageState(s, type, value));
    };
    stageState(D3DTSS_COLOROP, color.op);
    stageState(D3DTSS_COLORARG1, color.argument1);
    // Arguments beyond the operation's count are not written and keep their earlier values.
    if (color.argumentCount >= 2)
        stageState(D3DTSS_COLORARG2, color.argument2);
    if (color.argumentCount == 3)
        stageState(D3DTSS_COLORARG0, color.argument0);
    stageState(D3DTSS_ALPHAOP, alpha.op);
    stageState(D3DTSS_ALPHAARG1, alpha.argument1);
    if (alpha.argumentCount >= 2)
        stageState(D3DTSS_ALPHAARG2, alpha.argument2);
    if (alpha.argumentCount == 3)
        stageState(D3DTSS_ALPHAARG0, alpha.argument0);

    // One factor for every stage: the last textured unit decides it.
    DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_TEXTUREFACTOR, dx::RgbColor(texture.blendColor)));

    // Only nearest uses point sampling for magnification; the other checked value gives linear.
    const int filter = CheckedEnum(texture.filter, 2, Texture::FM_NEAREST, "Texture", "filter");
    // The table length is the count passed here, which ties the accepted range to MIN_FILTER and
    // MIP_FILTER.
    const int mipmap =
        CheckedEnum(texture.mipmap, static_cast<int>(std::size(MIN_FILTER)), Texture::MM_NONE, "Texture", "mipmap");
    stageState(D3DTSS_MAGFILTER, filter == Texture::FM_NEAREST ? D3DTEXF_POINT : D3DTEXF_LINEAR);
    stageState(D3DTSS_MINFILTER, MIN_FILTER[mipmap]);
    stageState(D3DTSS_MIPFILTER, MIP_FILTER[mipmap]);

    int wrap = CheckedEnum(texture.uvMode, static_cast<int>(std::size(ADDRESS_U)), Texture::WM_CLAMP_S_CLAMP_T,
                           "Texture", "uv mode");
    // Without border clamping on the device, the border mode falls back to clamping on both axes,
    // and the border colour is not set.
    if (wrap == Texture::WM_CLAMP_BORDER_S_CLAMP_BORDER_T) {
        if (caps.clampToBorder)
            stageState(D3DTSS_BORDERCOLOR, dx::RgbColor(texture.borderColor));
        else
            wrap = Texture::WM_CLAMP_S_CLAMP_T;
    }
    stageState(D3DTSS_ADDRESSU, ADDRESS_U[wrap]);
    stageState(D3DTSS_ADDRESSV, ADDRESS_V[wrap]);

    const int envmap = CheckedEnum(texture.envmap, 3, Texture::EM_NONE, "Texture", "envmap");
    if (envmap == Texture::EM_NONE) {
        // Plain mapping reads the unit's own texture coordinate set, untransformed.
        stageState(D3DTSS_TEXCOORDINDEX, s);
        stageState(D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    } else if (envmap == Texture::EM_SPHERE) {
        const float w = static_cast<float>(texture.image->GetWidth());
        const float h = static_cast<float>(texture.image->GetHeight());
        // A scale of 0.5 and an offset of 0.5 carry camera-space normal x and y from -1..1 into
        // 0..1. The extra half texel, for example 0.5/256 on a 256-wide image, makes the offset
        // about 0.50195.
        D3DMATRIX sphere{};
        sphere.m[0][0] = 0.5f;
        sphere.m[1][1] = 0.5f;
        sphere.m[2][2] = 1.0f;
        sphere.m[3][0] = 0.5f + 0.5f / w;
        sphere.m[3][1] = 0.5f + 0.5f / h;
        sphere.m[3][3] = 1.0f;
        DX_CHECK("SetTransform",
                 device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + unit), &sphere));
        // Coordinates come from the camera-space normal, and only the first two transformed
        // components are used.
        stageState(D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL | s);
        stageState(D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    }
}

// ---- Device textures -------------------------------------------------------------------

IDirect3DTexture8* DxRenderer::DeviceTextureOf(Texture& texture)
{
    // m_deviceTextures holds the device textures this renderer made, keyed by Texture;
    // rendererHandle says which device texture the Texture currently carries.
    auto mine = m_deviceTextures.find(&texture);
    if (texture.rendererHandle) {
        if (mine != m_deviceTextures.end() && mine->second == texture.rendererHandle)
            return mine->second;
        // Another renderer's device texture: not this renderer's to use.
        if (m_reportedObjects.insert(texture.GetID()).second) {
            const char* name = texture.GetName();
            Debug(std::string("the texture \"") + (name ? name : "") +
                  "\" holds a device texture of another renderer; its unit is left as it was");
        }
        return nullptr;
    }
    // Someone emptied the handle of one of ours: that copy goes.
    if (mine != m_deviceTextures.end())
        ForgetDeviceTexture(texture);
    IDirect3DTexture8* made = CreateTexture(*texture.image);
    // On failure the handle stays empty, so the next call tries again.
    if (!made)
        return nullptr;
    // Both records are set, and the match test above needs both on the next call.
    texture.rendererHandle = made;
    m_deviceTextures[&texture] = made;
    return made;
}

void DxRenderer::ForgetDeviceTexture(Texture& texture)
{
    auto mine = m_deviceTextures.find(&texture);
    if (mine == m_deviceTextures.end())
        return;
    IDirect3DTexture8* deviceTexture = mine->second;
    // Erasing first means a repeated call finds nothing and returns at once.
    m_deviceTextures.erase(mine);
    // The handle is emptied first, so nothing can release it twice.
    if (texture.rendererHandle == deviceTexture)
        texture.rendererHandle = nullptr;
    // No stage keeps it alive either. This runs while textures are destroyed,
    // so a failure of the device is of no use here.
    for (DWORD stage = 0; stage < D3DMAXTEXTURESTAGES; ++stage) {
        if (m_stageTextures[stage] != deviceTexture)
            continue;
        // Called without the check macro, so a device error cannot interrupt the release.
        GetDevice()->SetTexture(stage, nullptr);
        m_stageTextures[stage] = nullptr;
    }
    // Drops the reference that CreateTexture handed back.
    deviceTexture->Release();
}

void DxRenderer::ReleaseTexture(Texture* texture)
{
    if (texture)
        ForgetDeviceTexture(*texture);
}

void DxRenderer::OnTextureDestroyed(Texture* texture)
{
    if (!texture)
        return;
    ForgetDeviceTexture(*texture);
    // Forgetting the id lets a texture with the same id be reported again.
    m_reportedObjects.erase(texture->GetID());
}

// Packs an image into an uncompressed bitmap file in memory for D3DX. An empty vector means the
// image could not be packed: another pixel type, no size, no pixels, or a file that would be too
// large.
std::vector<std::uint8_t> DxRenderer::BuildBitmap(const Image& image)
{
    const int type = image.GetType();
    if (type != Image::IT_RGB888 && type != Image::IT_RGBA8888)
        return {};
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    if (width <= 0 || height <= 0 || !image.GetPixels())
        return {};
    const int bytesPerPixel = type == Image::IT_RGB888 ? 3 : 4;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel;
    // Rows of the bitmap file are padded to four bytes.
    const std::size_t paddedRow = (rowBytes + 3) / 4 * 4;
    const std::size_t dataSize = paddedRow * static_cast<std::size_t>(height);
    // Keeps the total file size within a signed 32-bit count.
    if (dataSize > 0x7FFFFFFFu - BITMAP_HEADER_SIZE)
        return {};

    std::vector<std::uint8_t> bitmap(BITMAP_HEADER_SIZE + dataSize, 0);
    std::uint8_t* h = bitmap.data();
    h[0] = 'B';
    h[1] = 'M';
    // Total file size goes at offset 2, the pixel data offset at 10 and the info header size at
    // 14.
    Put32(h + 2, static_cast<std::uint32_t>(bitmap.size()));
    Put32(h + 10, BITMAP_HEADER_SIZE);
    Put32(h + 14, 108);
    // Width goes at 18 and height at 22; for example, a height of 64 is stored as -64, which is
    // 0xFFFFFFC0.
    Put32(h + 18, static_cast<std::uint32_t>(width));
    // A negative height: rows run top down.
    Put32(h + 22, static_cast<std::uint32_t>(-height));
    // One plane, then 24 or 32 bits per pixel.
    Put16(h + 26, 1);
    Put16(h + 28, static_cast<std::uint16_t>(bytesPerPixel * 8));
    // 24-bit images use compression 0 (plain RGB), where the image size may be 0. 32-bit images
    // use compression 3 (bit fields), with the masks below and the data size.
    Put32(h + 30, bytesPerPixel == 3 ? 0 : 3);
    Put32(h + 34, bytesPerPixel == 3 ? 0 : static_cast<std::uint32_t>(dataSize));
    // Red, green, blue and alpha masks: in memory each pixel's bytes run blue, green, red, alpha.
    Put32(h + 54, 0x00FF0000u);
    Put32(h + 58, 0x0000FF00u);
    Put32(h + 62, 0x000000FFu);
    Put32(h + 66, 0xFF000000u);
    // Colour space type field of the version 4 header.
    Put32(h + 70, 0x73524742u);
    // Colour-space end points and gammas stay zero.

    const std::uint8_t* source = image.GetPixels();
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = h + BITMAP_HEADER_SIZE + static_cast<std::size_t>(y) * paddedRow;
        const std::uint8_t* in = source + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x, in += bytesPerPixel, out += bytesPerPixel) {
            // Reverses the image's red-first byte order into the file's blue-first order; alpha is
            // copied when present.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            if (bytesPerPixel == 4)
                out[3] = in[3];
        }
    }
    return bitmap;
}

IDirect3DTexture8* DxRenderer::CreateTexture(Image& image)
{
    const std::vector<std::uint8_t> bitmap = BuildBitmap(image);
    if (bitmap.empty())
        return nullptr;
    // A 32-bit image asks for a format with alpha; a 24-bit image asks for one without.
    const D3DFORMAT format = image.GetType() == Image::IT_RGB888 ? D3DFMT_R8G8B8 : D3DFMT_A8R8G8B8;
    ComPointer<IDirect3DTexture8> texture;
    // Zero width, height and mip levels take the size from the file and build a full mip chain.
    // The managed pool lets the runtime restore the texture after a device loss, and a colour key
    // of 0 turns keying off.
    DX_CHECK("CreateTexture", D3DXCreateTextureFromFileInMemoryEx(
                                  GetDevice(), bitmap.data(), static_cast<UINT>(bitmap.size()), 0, 0, 0, 0, format,
                                  D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, texture.Out()));
    // The pointer handed back is stored by DeviceTextureOf and later released by
    // ForgetDeviceTexture.
    return texture.Detach();
}

} // namespace Tnx
