// The resources of a device: textures with their levels, locks and the back
// end's copy, and index buffers read as numbers (the buffers' memory and
// locks are in DeviceImpl.h).

#include "platform/d3d8/DeviceImpl.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace d3d8::detail {

// Gives the number of whole indices: the byte size divided by 4 for D3DFMT_INDEX32 and by 2 for
// any other format. A trailing partial index is dropped, so 10 bytes give 5 indices in 16-bit form
// but 2 in 32-bit form.
UINT IndexBuffer::IndexCount() const
{
    return static_cast<UINT>(Bytes().size() / (m_format == D3DFMT_INDEX32 ? 4 : 2));
}

// Reads index i with memcpy, which works at any byte alignment, and widens a 16-bit value to a
// DWORD. The caller must keep i below IndexCount(), because the offset 2*i or 4*i is used as is.
DWORD IndexBuffer::IndexAt(UINT i) const
{
    if (m_format == D3DFMT_INDEX32) {
        std::uint32_t v;
        std::memcpy(&v, Bytes().data() + 4 * static_cast<std::size_t>(i), 4);
        return v;
    }
    std::uint16_t v;
    std::memcpy(&v, Bytes().data() + 2 * static_cast<std::size_t>(i), 2);
    return v;
}

// Builds each level from the one before by halving both sides and never going below 1, so a 5x3
// texture with 3 levels gets 5x3, 2x1 and 1x1. Every pixel starts as opaque black (0xFF000000),
// one DWORD per pixel. A levels count of 0 leaves the texture with no levels, so every level call
// then fails. A hidden texture is counted as live but is not given a name.
Texture::Texture(std::shared_ptr<DeviceCore> core, UINT width, UINT height, UINT levels, D3DFORMAT format, bool hidden)
    : m_core(std::move(core)), m_format(format)
{
    for (UINT i = 0; i < levels; ++i) {
        m_levels.push_back(Level{width, height, std::vector<DWORD>(std::size_t(width) * height, 0xFF000000u)});
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
    }
    CountLive(LiveKind::Texture, 1);
    if (!hidden)
        NameObject(this, "Texture");
}

// Tells the back end to drop its copy of this texture only while both the core and its back end
// exist. Then it retires the object, with or without a recorder, and lowers the live count that
// the constructor raised.
Texture::~Texture()
{
    if (m_core && m_core->backend)
        m_core->backend->ForgetTexture(*this);
    RetireObject(this, m_core ? m_core->recorder.get() : nullptr);
    CountLive(LiveKind::Texture, -1);
}

// Stores the new priority and returns the old one. The change is logged only when the core has a
// recorder.
DWORD Texture::SetPriority(DWORD priority)
{
    if (Recorder* recorder = m_core ? m_core->recorder.get() : nullptr)
        recorder->Log("SetPriority", {ObjectName(this), HexText(priority)});
    const DWORD old = m_priority;
    m_priority = priority;
    return old;
}

// Fails on a null desc or a level past the end. Otherwise it reports the texture's format, the
// managed pool and that level's own width and height.
HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (!desc || level >= m_levels.size())
        return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{m_format, 0, D3DPOOL_MANAGED, m_levels[level].width, m_levels[level].height};
    return S_OK;
}

// Only whole-level locks are accepted: a non-null rect fails, and so does a second lock while any
// level of this texture is still locked. The pitch is width*4 bytes because each pixel is one
// DWORD. The lock flags are ignored.
HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD)
{
    if (!locked || rect || level >= m_levels.size() || m_lockedLevel >= 0)
        return D3DERR_INVALIDCALL;
    locked->Pitch = static_cast<INT>(m_levels[level].width * 4);
    locked->pBits = m_levels[level].pixels.data();
    m_lockedLevel = static_cast<int>(level);
    return S_OK;
}

// The level given must be the one that is locked, and -1 never matches, so unlocking twice fails.
// Each successful unlock raises m_revision by one, whether or not the pixels were written.
HRESULT Texture::UnlockRect(UINT level)
{
    if (m_lockedLevel != static_cast<int>(level))
        return D3DERR_INVALIDCALL;
    m_lockedLevel = -1;
    ++m_revision;
    return S_OK;
}

} // namespace d3d8::detail
