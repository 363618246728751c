#include "DxRenderer/DxException.h"
#include "DxRenderer/DxRenderer.h"
#include "engine/effects/Light.h"
#include "engine/effects/LightState.h"

#include <cmath>
#include <limits>

namespace Tnx {

namespace {

constexpr const char* UNIT = "TnxDxLightState";
#define DX_CHECK(callName, expression) TNX_DX_CHECK(UNIT, callName, expression)

// The engine drives device lights 0 to 7.
constexpr DWORD DEVICE_LIGHTS = 8;

// The range of every device light: as far as a float reaches.
const float LIGHT_RANGE = std::sqrt(std::numeric_limits<float>::max());

D3DCOLORVALUE Scaled(float intensity, const ColorRGB& color)
{
    return D3DCOLORVALUE{intensity * color.r, intensity * color.g, intensity * color.b, 1.0f};
}

D3DVECTOR Vector(const Vector3& v)
{
    return D3DVECTOR{v.x, v.y, v.z};
}

// The device record of an engine light in a lighting mode (2: no ambient
// and diffuse parts, 3: no specular part); specular becomes true when the
// record has a specular part.
D3DLIGHT8 DeviceLight(const Light& light, int lightingMode, bool& specular)
{
    const D3DCOLORVALUE black{0.0f, 0.0f, 0.0f, 1.0f};
    const float intensity = light.intensity;
    const bool ambientLight = light.GetType() == Light::LT_AMBIENT;
    D3DLIGHT8 record{};
    record.Ambient = lightingMode == Renderer::LM_NO_AMBIENT_DIFFUSE ? black : Scaled(intensity, light.ambient);
    record.Diffuse =
        lightingMode == Renderer::LM_NO_AMBIENT_DIFFUSE || ambientLight ? black : Scaled(intensity, light.diffuse);
    record.Specular =
        lightingMode == Renderer::LM_NO_SPECULAR || ambientLight ? black : Scaled(intensity, light.specular);
    if (record.Specular.r > 0.0f || record.Specular.g > 0.0f || record.Specular.b > 0.0f)
        specular = true;
    record.Range = LIGHT_RANGE;
    record.Falloff = 1.0f;
    if (light.attenuate) {
        record.Attenuation0 = light.constant;
        record.Attenuation1 = light.linear;
        record.Attenuation2 = light.quadratic;
    } else {
        record.Attenuation0 = 1.0f;
        record.Attenuation1 = 0.0f;
        record.Attenuation2 = 0.0f;
    }
    // Directions and locations are world-space fields, as device lights are.
    switch (light.GetType()) {
    case Light::LT_AMBIENT:
        record.Type = D3DLIGHT_DIRECTIONAL;
        record.Direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
        break;
    case Light::LT_DIRECTIONAL:
        record.Type = D3DLIGHT_DIRECTIONAL;
        record.Direction = Vector(static_cast<const DirectionalLight&>(light).direction);
        break;
    case Light::LT_POINT:
        record.Type = D3DLIGHT_POINT;
        record.Position = Vector(static_cast<const PointLight&>(light).location);
        break;
    case Light::LT_SPOT: {
        const auto& spot = static_cast<const SpotLight&>(light);
        record.Type = D3DLIGHT_SPOT;
        record.Position = Vector(spot.location);
        record.Direction = Vector(spot.direction);
        record.Falloff = spot.exponent;
        record.Theta = 2.0f * spot.GetAngle();
        record.Phi = 2.1f * spot.GetAngle();
        break;
    }
    }
    return record;
}

} // namespace

void DxRenderer::SetLightState(LightState* state)
{
    if (!state)
        state = static_cast<LightState*>(RenderState::GetDefault(RenderState::LIGHT));
    IDirect3DDevice8* device = GetDevice();
    // Effective light states are packed from slot 0; an empty slot below the
    // count (a state with holes) counts as a light that is off.
    const int count = state->GetQuantity();
    bool anyOn = false;
    for (int k = 0; k < count; ++k) {
        if (const Light* light = state->Get(k); light && light->on)
            anyOn = true;
    }
    if (GetLightingMode() == LM_OFF || count < 1 || !anyOn) {
        DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_LIGHTING, FALSE));
        return;
    }
    DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_LIGHTING, TRUE));
    bool specular = false;
    for (int k = 0; k < count; ++k) {
        const Light* light = state->Get(k);
        if (!light || !light->on) {
            DX_CHECK("LightEnable", device->LightEnable(static_cast<DWORD>(k), FALSE));
            continue;
        }
        DX_CHECK("LightEnable", device->LightEnable(static_cast<DWORD>(k), TRUE));
        if (light->specularAfterTexture)
            specular = true;
        const D3DLIGHT8 record = DeviceLight(*light, GetLightingMode(), specular);
        DX_CHECK("SetLight", device->SetLight(static_cast<DWORD>(k), &record));
    }
    for (DWORD k = static_cast<DWORD>(count); k < DEVICE_LIGHTS; ++k) {
        DX_CHECK("LightEnable", device->LightEnable(k, FALSE));
    }
    // No global ambient light: ambient comes from the lights' ambient parts.
    DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_AMBIENT, 0xFF000000u));
    if (specular) {
        DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_SPECULARENABLE, TRUE));
        DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_LOCALVIEWER, FALSE));
    } else {
        DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_SPECULARENABLE, FALSE));
    }
}

} // namespace Tnx
