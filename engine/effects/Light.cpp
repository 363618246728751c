#include "engine/effects/Light.h"

#include "engine/core/Math.h"
#include "engine/core/SceneStream.h"

#include <cmath>

namespace Tnx {

TNX_IMPLEMENT_TYPE(Light, Object)
TNX_IMPLEMENT_TYPE(AmbientLight, Light)
TNX_IMPLEMENT_TYPE(DirectionalLight, Light)
TNX_IMPLEMENT_TYPE(PointLight, Light)
TNX_IMPLEMENT_TYPE(SpotLight, PointLight)

namespace {

// A tree of one header, the given lines and the base tree as its only child.
std::unique_ptr<PrintTree> WithBase(const TypeInfo& type, const char* name, std::initializer_list<std::string> lines,
                                    std::unique_ptr<PrintTree> base)
{
    auto tree = std::make_unique<PrintTree>(1 + static_cast<int>(lines.size()), 0, 1, 0);
    tree->SetString(0, FormatHeader(type, name));
    int index = 1;
    for (const std::string& line : lines) tree->SetString(index++, line);
    tree->SetChild(0, std::move(base));
    return tree;
}

} // namespace

// ---- Light ---------------------------------------------------------------------

void Light::Load(SceneStream& stream, ObjectLink& link)
{
    Object::Load(stream, link);
    ambient = stream.ReadValue<ColorRGB>();
    diffuse = stream.ReadValue<ColorRGB>();
    specular = stream.ReadValue<ColorRGB>();
    constant = stream.ReadFloat();
    linear = stream.ReadFloat();
    quadratic = stream.ReadFloat();
    intensity = stream.ReadFloat();
    attenuate = stream.ReadBool();
    on = stream.ReadBool();
    if (stream.GetVersion() >= StreamVersion(1, 3)) specularAfterTexture = stream.ReadBool();
}

void Light::Save(SceneStream& stream) const
{
    Object::Save(stream);
    stream.WriteValue(ambient);
    stream.WriteValue(diffuse);
    stream.WriteValue(specular);
    stream.WriteFloat(constant);
    stream.WriteFloat(linear);
    stream.WriteFloat(quadratic);
    stream.WriteFloat(intensity);
    stream.WriteBool(attenuate);
    stream.WriteBool(on);
    stream.WriteBool(specularAfterTexture);
}

int Light::GetStreamSize() const { return Object::GetStreamSize() + 55; }

int Light::GetMemorySize() const
{
    return Object::GetMemorySize() + static_cast<int>(sizeof(Light) - sizeof(Object));
}

std::unique_ptr<PrintTree> Light::BuildPrintTree() const
{
    return WithBase(Light::TYPE, GetName(),
                    {FormatEntry("ambient =", ambient), FormatEntry("diffuse =", diffuse),
                     FormatEntry("specular =", specular),
                     FormatEntry("attenuation =", FormatText("constant: %f, linear: %f, quadratic: %f",
                                                             static_cast<double>(constant),
                                                             static_cast<double>(linear),
                                                             static_cast<double>(quadratic))
                                                      .c_str()),
                     FormatEntry("intensity =", intensity), FormatEntry("attenuate enabled =", attenuate),
                     FormatEntry("light on =", on), FormatEntry("specular after texture =", specularAfterTexture)},
                    Object::BuildPrintTree());
}

// ---- AmbientLight --------------------------------------------------------------

std::unique_ptr<PrintTree> AmbientLight::BuildPrintTree() const
{
    return WithBase(AmbientLight::TYPE, GetName(), {}, Light::BuildPrintTree());
}

// ---- DirectionalLight ------------------------------------------------------------

void DirectionalLight::Load(SceneStream& stream, ObjectLink& link)
{
    Light::Load(stream, link);
    direction = stream.ReadValue<Vector3>();
}

void DirectionalLight::Save(SceneStream& stream) const
{
    Light::Save(stream);
    stream.WriteValue(direction);
}

int DirectionalLight::GetStreamSize() const { return Light::GetStreamSize() + 12; }

int DirectionalLight::GetMemorySize() const
{
    return Light::GetMemorySize() + static_cast<int>(sizeof(DirectionalLight) - sizeof(Light));
}

std::unique_ptr<PrintTree> DirectionalLight::BuildPrintTree() const
{
    return WithBase(DirectionalLight::TYPE, GetName(), {FormatEntry("direction =", direction)},
                    Light::BuildPrintTree());
}

void DirectionalLight::ComputeDiffuse(const Matrix3& rotate, const Vector3&, float, const Vector3*,
                                      const Vector3* normals, int quantity, const bool* flags,
                                      ColorRGB* colors) const
{
    const Vector3 modelDirection = direction * rotate;
    for (int i = 0; i < quantity; ++i) {
        if (!flags[i]) continue;
        const float d = modelDirection.Dot(normals[i]);
        if (d < 0.0f) colors[i] += (-d * intensity) * diffuse;
    }
}

void DirectionalLight::ComputeSpecular(const Matrix3& rotate, const Vector3&, float, const Vector3* vertices,
                                       const Vector3* normals, int quantity, const bool* flags, const Vector3& eye,
                                       ColorRGB* colors) const
{
    const Vector3 modelDirection = direction * rotate;
    for (int i = 0; i < quantity; ++i) {
        if (!flags[i]) continue;
        const Vector3& n = normals[i];
        const Vector3 toEye = eye - vertices[i];
        const Vector3 reflected = modelDirection - n * (2.0f * modelDirection.Dot(n));
        const float e = toEye.Dot(reflected);
        if (e > 0.0f) colors[i] += (e * e / toEye.Dot(toEye) * intensity) * specular;
    }
}

// ---- PointLight ------------------------------------------------------------------

void PointLight::Load(SceneStream& stream, ObjectLink& link)
{
    Light::Load(stream, link);
    location = stream.ReadValue<Vector3>();
}

void PointLight::Save(SceneStream& stream) const
{
    Light::Save(stream);
    stream.WriteValue(location);
}

int PointLight::GetStreamSize() const { return Light::GetStreamSize() + 12; }

int PointLight::GetMemorySize() const
{
    return Light::GetMemorySize() + static_cast<int>(sizeof(PointLight) - sizeof(Light));
}

std::unique_ptr<PrintTree> PointLight::BuildPrintTree() const
{
    return WithBase(PointLight::TYPE, GetName(), {FormatEntry("location =", location)}, Light::BuildPrintTree());
}

Vector3 PointLight::ModelLocation(const Matrix3& rotate, const Vector3& translate, float scale) const
{
    return ((location - translate) * rotate) * (1.0f / scale);
}

void PointLight::ComputeDiffuse(const Matrix3& rotate, const Vector3& translate, float scale,
                                const Vector3* vertices, const Vector3* normals, int quantity, const bool* flags,
                                ColorRGB* colors) const
{
    const Vector3 modelLocation = ModelLocation(rotate, translate, scale);
    for (int i = 0; i < quantity; ++i) {
        if (!flags[i]) continue;
        const Vector3 toLight = modelLocation - vertices[i];
        const float d = toLight.Dot(normals[i]);
        if (d > 0.0f) colors[i] += (d / toLight.Length() * intensity) * diffuse;
    }
}

void PointLight::ComputeSpecular(const Matrix3& rotate, const Vector3& translate, float scale,
                                 const Vector3* vertices, const Vector3* normals, int quantity, const bool* flags,
                                 const Vector3& eye, ColorRGB* colors) const
{
    const Vector3 modelLocation = ModelLocation(rotate, translate, scale);
    for (int i = 0; i < quantity; ++i) {
        if (!flags[i]) continue;
        const Vector3& n = normals[i];
        const Vector3 toLight = modelLocation - vertices[i];
        const Vector3 toEye = eye - vertices[i];
        const Vector3 reflected = n * (2.0f * toLight.Dot(n)) - toLight;
        const float e = toEye.Dot(reflected);
        if (e > 0.0f) {
            colors[i] += (e / std::sqrt(reflected.Dot(reflected) * toEye.Dot(toEye)) * intensity) * specular;
        }
    }
}

// ---- SpotLight -------------------------------------------------------------------

SpotLight::SpotLight() { SetAngle(Math::PI); }

void SpotLight::SetAngle(float angle)
{
    m_angle = angle;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m_cosSqr = c * c;
    m_sinSqr = s * s;
}

void SpotLight::Load(SceneStream& stream, ObjectLink& link)
{
    PointLight::Load(stream, link);
    direction = stream.ReadValue<Vector3>();
    SetAngle(stream.ReadFloat());
    exponent = stream.ReadFloat();
}

void SpotLight::Save(SceneStream& stream) const
{
    PointLight::Save(stream);
    stream.WriteValue(direction);
    stream.WriteFloat(m_angle);
    stream.WriteFloat(exponent);
}

int SpotLight::GetStreamSize() const { return PointLight::GetStreamSize() + 20; }

int SpotLight::GetMemorySize() const
{
    return PointLight::GetMemorySize() + static_cast<int>(sizeof(SpotLight) - sizeof(PointLight));
}

std::unique_ptr<PrintTree> SpotLight::BuildPrintTree() const
{
    return WithBase(SpotLight::TYPE, GetName(),
                    {FormatEntry("direction =", direction), FormatEntry("angle =", m_angle),
                     FormatEntry("exponent =", exponent)},
                    PointLight::BuildPrintTree());
}

void SpotLight::ComputeDiffuse(const Matrix3& rotate, const Vector3& translate, float scale,
                               const Vector3* vertices, const Vector3* normals, int quantity, const bool* flags,
                               ColorRGB* colors) const
{
    const Vector3 modelLocation = ModelLocation(rotate, translate, scale);
    const Vector3 modelDirection = direction * rotate;
    for (int i = 0; i < quantity; ++i) {
        if (!flags[i]) continue;
        const Vector3 toLight = modelLocation - vertices[i];
        const float a = toLight.Dot(modelDirection);
        const float b = toLight.Dot(toLight);
        const float k = a * a - b * m_cosSqr;
        const float d = toLight.Dot(normals[i]);
        if (a < 0.0f && k > 0.0f && d > 0.0f) {
            colors[i] += (d * k / (a * a * std::sqrt(b) * m_sinSqr) * intensity) * diffuse;
        }
    }
}

void SpotLight::ComputeSpecular(const Matrix3& rotate, const Vector3& translate, float scale,
                                const Vector3* vertices, const Vector3* normals, int quantity, const bool* flags,
                                const Vector3& eye, ColorRGB* colors) const
{
    const Vector3 modelLocation = ModelLocation(rotate, translate, scale);
    const Vector3 modelDirection = direction * rotate;
    for (int i = 0; i < quantity; ++i) {
        if (!flags[i]) continue;
        const Vector3& n = normals[i];
        const Vector3 toLight = modelLocation - vertices[i];
        const Vector3 toEye = eye - vertices[i];
        const float a = toLight.Dot(modelDirection);
        const float b = toLight.Dot(toLight);
        const float k = a * a - b * m_cosSqr;
        const Vector3 reflected = n * (2.0f * toLight.Dot(n)) - toLight;
        const float e = toEye.Dot(reflected);
        if (a < 0.0f && k > 0.0f && e > 0.0f) {
            colors[i] += (e * e * k / (toEye.Dot(toEye) * std::sqrt(b) * m_sinSqr * a * a) * intensity) * specular;
        }
    }
}

} // namespace Tnx
