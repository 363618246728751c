/*
 * Implements the parts of the renderer that do not depend on a back end: the process-wide list of
 * live renderers, the surface rectangle and camera, the texture-unit bitmask, and the dispatch of
 * render states to the concrete setters. The constructor puts each renderer at the head of the
 * list and the destructor unlinks it, so NotifyTextureDestroyed reaches the renderers alive at
 * that moment, newest first. SetSize is where width, height and pixel count change together and
 * the camera is told; Move, Resize and SetRectangle validate their arguments and then call it.
 * SetStates and RestoreDefaultStates both go through ApplyState and obey the suspension and
 * override flags.
 */
#include "engine/core/Renderer.h"

#include "engine/core/Node.h"
#include "engine/core/ScreenPolygon.h"
#include "engine/core/Spatial.h"
#include "engine/effects/AlphaState.h"
#include "engine/effects/CullState.h"
#include "engine/effects/DitherState.h"
#include "engine/effects/FogState.h"
#include "engine/effects/LightState.h"
#include "engine/effects/MaterialState.h"
#include "engine/effects/PolygonOffsetState.h"
#include "engine/effects/ShadeState.h"
#include "engine/effects/TextureState.h"
#include "engine/effects/VertexColorState.h"
#include "engine/effects/WireframeState.h"
#include "engine/effects/ZBufferState.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(Renderer, Object)

Renderer::Renderer(int width, int height)
    : m_width(width), m_height(height), m_quantity(width * height), m_next(s_first)
{
    // Head insertion: the initialiser list already stored the old head in m_next, so the newest
    // renderer is walked first.
    s_first = this;
}

Renderer::~Renderer()
{
    m_camera = nullptr;
    // Walks the link fields rather than the renderers, so unlinking the head (s_first itself) and
    // unlinking a later entry are the same assignment; a renderer that is not found leaves the
    // list unchanged.
    for (Renderer** link = &s_first; *link; link = &(*link)->m_next) {
        if (*link == this) {
            *link = m_next;
            break;
        }
    }
}

// Renderers have no stream form: loading and linking do nothing, Register reports nothing
// registered, and the stream size is 0, so a save would expect an empty record.
void Renderer::Load(SceneStream&, ObjectLink&) {}
void Renderer::Link(SceneStream&, ObjectLink&) {}
bool Renderer::Register(SceneStream&) const { return false; }
void Renderer::Save(SceneStream&) const {}
int Renderer::GetStreamSize() const { return 0; }

int Renderer::GetMemorySize() const
{
    // Counts only the bytes Renderer declares beyond Object; a derived renderer with fields of its
    // own has to add them itself.
    return Object::GetMemorySize() + static_cast<int>(sizeof(Renderer) - sizeof(Object));
}

std::unique_ptr<PrintTree> Renderer::BuildPrintTree() const
{
    // Four strings (header, width, height, background) and one child for Object's tree, plus a
    // second child for the camera when there is one.
    auto tree = std::make_unique<PrintTree>(4, 0, m_camera ? 2 : 1, 0);
    tree->SetString(0, FormatHeader(Renderer::TYPE, GetName()));
    tree->SetString(1, FormatEntry("width =", m_width));
    tree->SetString(2, FormatEntry("height =", m_height));
    tree->SetString(3, FormatEntry("background color =", m_background));
    tree->SetChild(0, Object::BuildPrintTree());
    if (m_camera) tree->SetChild(1, m_camera->BuildPrintTree());
    return tree;
}

Object* Renderer::FindByName(const char* name)
{
    // The renderer's own names are searched first, and the camera only when that search finds
    // nothing.
    if (Object* found = Object::FindByName(name)) return found;
    return m_camera ? m_camera->FindByName(name) : nullptr;
}

void Renderer::FindAllByName(const char* name, std::vector<Object*>& found)
{
    // Matches from Object come before the camera's in found.
    Object::FindAllByName(name, found);
    if (m_camera) m_camera->FindAllByName(name, found);
}

RefPointer<Camera> Renderer::SetCamera(Camera* camera)
{
    // The returned RefPointer holds the old camera, so it stays alive at least until the caller
    // drops the result, even if this renderer held its last reference.
    RefPointer<Camera> previous = m_camera;
    m_camera = camera;
    return previous;
}

// ---- Surface -------------------------------------------------------------------

void Renderer::SetSize(int width, int height)
{
    // There is no check here, because Resize and SetRectangle filter out sizes that are not
    // positive. Quantity is the pixel count: 640 by 480 gives 307200.
    m_width = width;
    m_height = height;
    m_quantity = width * height;
    // The camera is told after the renderer's own fields already hold the new size.
    if (m_camera) m_camera->OnResize(width, height);
}

void Renderer::Move(int x, int y)
{
    // A negative coordinate on either axis rejects the whole move, so the position is never half
    // updated.
    if (x < 0 || y < 0) return;
    m_x = x;
    m_y = y;
}

void Renderer::Resize(int width, int height)
{
    if (width > 0 && height > 0) SetSize(width, height);
}

void Renderer::SetRectangle(int left, int top, int right, int bottom)
{
    // For example, left 10, top 20, right 110, bottom 70 gives a 100 by 50 surface at (10, 20). An
    // empty or inverted rectangle changes nothing, not even the position.
    const int width = right - left;
    const int height = bottom - top;
    if (width <= 0 || height <= 0) return;
    m_x = left;
    m_y = top;
    SetSize(width, height);
}

// ---- Textures -------------------------------------------------------------------

void Renderer::ReleaseTextures(Spatial* scene)
{
    // The recursion is as deep as the scene's nodes. A texture used by several units or states
    // gets one ReleaseTexture call per use.
    if (!scene) return;
    if (RenderState* attached = scene->GetRenderState(RenderState::TEXTURE)) {
        if (auto* state = attached->CastTo<TextureState>()) {
            for (int unit = 0; unit < TextureState::MAX_UNITS; ++unit) {
                if (Texture* texture = state->Get(unit)) ReleaseTexture(texture);
            }
        }
    }
    if (auto* node = scene->CastTo<Node>()) {
        for (int i = 0; i < node->GetQuantity(); ++i) {
            if (Spatial* child = node->GetChild(i)) ReleaseTextures(child);
        }
    }
}

void Renderer::NotifyTextureDestroyed(Texture* texture)
{
    // Calls each renderer in turn, starting from the head of the list.
    for (Renderer* renderer = s_first; renderer; renderer = renderer->m_next) renderer->OnTextureDestroyed(texture);
}

// ---- Texture units ----------------------------------------------------------------

int Renderer::AllocateTextureUnit(int unit)
{
    if (unit >= 0) {
        // An explicit unit that is out of range or already taken gives -1. Unit 2 when free adds 4
        // to the mask and returns 2.
        if (unit >= MAX_TEXTURE_UNITS || IsTextureUnitUsed(unit)) return -1;
        m_textureUnitMask |= 1 << unit;
        return unit;
    }
    // The search starts at the lower of the unit count minus one and MAX_TEXTURE_UNITS - 1. A
    // count of 2 tries unit 1 and then unit 0; a count of 0 starts at -1, so the loop never runs
    // and the result is -1.
    const int highest = m_textureUnitCount - 1 < MAX_TEXTURE_UNITS - 1 ? m_textureUnitCount - 1 : MAX_TEXTURE_UNITS - 1;
    for (int candidate = highest; candidate >= 0; --candidate) {
        if (!IsTextureUnitUsed(candidate)) {
            m_textureUnitMask |= 1 << candidate;
            return candidate;
        }
    }
    return -1;
}

bool Renderer::IsTextureUnitUsed(int unit) const
{
    // The range test keeps the shift below the width of unsigned, and the unsigned cast makes bit
    // 31 read like every other bit.
    if (unit < 0 || unit >= 32) return false;
    return (static_cast<unsigned>(m_textureUnitMask) >> unit & 1u) != 0;
}

void Renderer::ReleaseTextureUnit(int unit)
{
    if (unit < 0 || unit >= 32) return;
    // Clearing a bit that is already clear changes nothing. The mask goes through unsigned so that
    // bit 31 can be cleared too.
    m_textureUnitMask = static_cast<int>(static_cast<unsigned>(m_textureUnitMask) & ~(1u << unit));
}

// ---- Drawing ------------------------------------------------------------------------

void Renderer::DrawScene(Spatial* scene)
{
    // Needs both a scene and a camera; otherwise the call does nothing.
    if (scene && m_camera) scene->CullAndDraw(*this);
}

void Renderer::DrawScreenPolygon(ScreenPolygon* polygon)
{
    if (polygon) polygon->Draw(*this);
}

void Renderer::ApplyState(int type, RenderState* state)
{
    switch (type) {
    // The type index alone chooses the cast, so the state passed must be of the class that index
    // names; null goes through as null. Unknown types reach the default case and do nothing.
    case RenderState::ALPHA: SetAlphaState(static_cast<AlphaState*>(state)); break;
    case RenderState::DITHER: SetDitherState(static_cast<DitherState*>(state)); break;
    case RenderState::CULL: SetCullState(static_cast<CullState*>(state)); break;
    case RenderState::FOG: SetFogState(static_cast<FogState*>(state)); break;
    case RenderState::LIGHT: SetLightState(static_cast<LightState*>(state)); break;
    case RenderState::MATERIAL: SetMaterialState(static_cast<MaterialState*>(state)); break;
    case RenderState::POLYGONOFFSET: SetPolygonOffsetState(static_cast<PolygonOffsetState*>(state)); break;
    case RenderState::SHADE: SetShadeState(static_cast<ShadeState*>(state)); break;
    case RenderState::TEXTURE: SetTextureState(static_cast<TextureState*>(state)); break;
    case RenderState::VERTEXCOLOR: SetVertexColorState(static_cast<VertexColorState*>(state)); break;
    case RenderState::WIREFRAME: SetWireframeState(static_cast<WireframeState*>(state)); break;
    case RenderState::ZBUFFER: SetZBufferState(static_cast<ZBufferState*>(state)); break;
    default: break;
    }
}

void Renderer::SetStates(const RefPointer<RenderState>* states)
{
    // Suspension overrides everything else: no setter runs, not even for types that are not
    // overridden.
    if (m_statesSuspended) return;
    for (int type = 0; type < RenderState::MAX_STATE; ++type) {
        // states must have MAX_STATE entries, indexed by type. While an override is set, that
        // setter keeps whatever the multi-pass effect applied, and the other types still apply.
        if (type == RenderState::ALPHA && m_alphaStateOverride) continue;
        if (type == RenderState::TEXTURE && m_textureStateOverride) continue;
        ApplyState(type, states[type].get());
    }
}

void Renderer::RestoreDefaultStates()
{
    if (m_statesSuspended) return;
    // Setter order, which is not the state-type order.
    static const int order[] = {RenderState::ALPHA,    RenderState::CULL,          RenderState::DITHER,
                                RenderState::FOG,      RenderState::LIGHT,         RenderState::MATERIAL,
                                RenderState::POLYGONOFFSET, RenderState::SHADE,    RenderState::TEXTURE,
                                RenderState::VERTEXCOLOR, RenderState::WIREFRAME,  RenderState::ZBUFFER};
    for (int type : order) {
        if (type == RenderState::ALPHA && m_alphaStateOverride) continue;
        if (type == RenderState::TEXTURE && m_textureStateOverride) continue;
        // Each default comes from RenderState::GetDefault for its type.
        ApplyState(type, RenderState::GetDefault(type));
    }
}

} // namespace Tnx
