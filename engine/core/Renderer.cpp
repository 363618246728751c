#include "engine/core/Renderer.h"

#include "engine/core/Spatial.h"
#include "engine/effects/AlphaState.h"
#include "engine/effects/CullState.h"
#include "engine/effects/DitherState.h"
#include "engine/effects/FogState.h"
#include "engine/effects/MaterialState.h"
#include "engine/effects/PolygonOffsetState.h"
#include "engine/effects/ShadeState.h"
#include "engine/effects/VertexColorState.h"
#include "engine/effects/WireframeState.h"
#include "engine/effects/ZBufferState.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(Renderer, Object)

Renderer::Renderer(int width, int height) : m_width(width), m_height(height), m_quantity(width * height) {}

Renderer::~Renderer() = default;

void Renderer::Load(SceneStream&, ObjectLink&) {}
void Renderer::Link(SceneStream&, ObjectLink&) {}
bool Renderer::Register(SceneStream&) const { return false; }
void Renderer::Save(SceneStream&) const {}
int Renderer::GetStreamSize() const { return 0; }

int Renderer::GetMemorySize() const
{
    return Object::GetMemorySize() + static_cast<int>(sizeof(Renderer) - sizeof(Object));
}

std::unique_ptr<PrintTree> Renderer::BuildPrintTree() const
{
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
    if (Object* found = Object::FindByName(name)) return found;
    return m_camera ? m_camera->FindByName(name) : nullptr;
}

void Renderer::FindAllByName(const char* name, std::vector<Object*>& found)
{
    Object::FindAllByName(name, found);
    if (m_camera) m_camera->FindAllByName(name, found);
}

RefPointer<Camera> Renderer::SetCamera(Camera* camera)
{
    RefPointer<Camera> previous = m_camera;
    m_camera = camera;
    return previous;
}

void Renderer::DrawScene(Spatial* scene)
{
    if (scene && m_camera) scene->CullAndDraw(*this);
}

void Renderer::ApplyState(int type, RenderState* state)
{
    switch (type) {
    case RenderState::ALPHA: SetAlphaState(static_cast<AlphaState*>(state)); break;
    case RenderState::DITHER: SetDitherState(static_cast<DitherState*>(state)); break;
    case RenderState::CULL: SetCullState(static_cast<CullState*>(state)); break;
    case RenderState::FOG: SetFogState(static_cast<FogState*>(state)); break;
    case RenderState::LIGHT: SetLightState(state); break;
    case RenderState::MATERIAL: SetMaterialState(static_cast<MaterialState*>(state)); break;
    case RenderState::POLYGONOFFSET: SetPolygonOffsetState(static_cast<PolygonOffsetState*>(state)); break;
    case RenderState::SHADE: SetShadeState(static_cast<ShadeState*>(state)); break;
    case RenderState::TEXTURE: SetTextureState(state); break;
    case RenderState::VERTEXCOLOR: SetVertexColorState(static_cast<VertexColorState*>(state)); break;
    case RenderState::WIREFRAME: SetWireframeState(static_cast<WireframeState*>(state)); break;
    case RenderState::ZBUFFER: SetZBufferState(static_cast<ZBufferState*>(state)); break;
    default: break;
    }
}

void Renderer::SetStates(const RefPointer<RenderState>* states)
{
    if (m_statesSuspended) return;
    for (int type = 0; type < RenderState::MAX_STATE; ++type) {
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
        ApplyState(type, RenderState::GetDefault(type));
    }
}

} // namespace Tnx
