/*
 * Lights vertex arrays in software for directional, point and spot lights. Each call first moves
 * the light into the geometry's model space, then walks the flagged vertices and adds a scaled
 * diffuse or specular colour. Point and spot lights share ModelLocation. The spot light's cone
 * test reads only the squared cosine and sine that SetAngle stores, so every angle change must go
 * through SetAngle.
 */
#include "engine/effects/Light.h"

#include "engine/core/Math.h"

#include <cmath>

namespace Tnx {

// Registers each light's type record with its base; SpotLight's base is PointLight, which is how
// it reaches ModelLocation.
TNX_IMPLEMENT_TYPE(Light, Object)
TNX_IMPLEMENT_TYPE(AmbientLight, Light)
TNX_IMPLEMENT_TYPE(DirectionalLight, Light)
TNX_IMPLEMENT_TYPE(PointLight, Light)
TNX_IMPLEMENT_TYPE(SpotLight, PointLight)

// ---- DirectionalLight ------------------------------------------------------------

void DirectionalLight::ComputeDiffuse(const Matrix3& rotate, const Vector3&, float, const Vector3*,
                                      const Vector3* normals, int quantity, const bool* flags,
                                      ColorRGB* colors) const
{
    // The light is moved into model space once per call rather than once per vertex, so the same
    // direction is compared against every model-space normal.
    const Vector3 modelDirection = direction * rotate;
    for (int i = 0; i < quantity; ++i) {
        if (!flags[i]) continue;
        // The direction points from the light toward the surface, so a normal facing the light
        // gives a negative dot and -d is the lit fraction. Example: direction (0,0,-1) and normal
        // (0,0,1) give d = -1, adding intensity times diffuse; back-facing vertices get nothing.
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
        // Mirrors the light direction about the normal: r = l - 2(l·n)n.
        const Vector3 reflected = modelDirection - n * (2.0f * modelDirection.Dot(n));
        const float e = toEye.Dot(reflected);
        // e² over |toEye|² is the squared cosine between the eye vector and the reflection for a
        // unit direction, so the highlight falls off as cos² and no shininess enters. When e ≤ 0
        // the reflection points away from the eye and nothing is added.
        if (e > 0.0f) colors[i] += (e * e / toEye.Dot(toEye) * intensity) * specular;
    }
}

// ---- PointLight ------------------------------------------------------------------

Vector3 PointLight::ModelLocation(const Matrix3& rotate, const Vector3& translate, float scale) const
{
    // Undoes the model-to-world transform: the translation is removed, the rotation undone, then
    // the result is divided by scale. Example: location (5,0,0), translate (1,0,0), identity
    // rotate and scale 2 give (2,0,0).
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
        // d / |toLight| is |n| times the cosine to the light. The attenuation fields are not read
        // here, so the term does not drop with distance.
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
        // Reflects toLight about the normal, r = 2(l·n)n - l, so r points away from the surface.
        const Vector3 reflected = n * (2.0f * toLight.Dot(n)) - toLight;
        const float e = toEye.Dot(reflected);
        if (e > 0.0f) {
            // This is the plain cosine between the eye vector and the reflection, not the squared
            // one the directional light uses.
            colors[i] += (e / std::sqrt(reflected.Dot(reflected) * toEye.Dot(toEye)) * intensity) * specular;
        }
    }
}

// ---- SpotLight -------------------------------------------------------------------

SpotLight::SpotLight() { SetAngle(Math::PI); }

void SpotLight::SetAngle(float angle)
{
    // Example: angle π/3 gives cos² 0.25 and sin² 0.75. The lighting reads only these squares, so
    // writing m_angle alone would not change it.
    m_angle = angle;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m_cosSqr = c * c;
    m_sinSqr = s * s;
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
        // a < 0 puts the vertex ahead of the light along its direction. k > 0 means a² >
        // |toLight|²·cos²(angle), which for a unit direction places the vertex inside the cone;
        // working with squares avoids a square root and acos.
        const float k = a * a - b * m_cosSqr;
        const float d = toLight.Dot(normals[i]);
        if (a < 0.0f && k > 0.0f && d > 0.0f) {
            // k/(a²·sin²) falls from 1 on the axis to 0 at the cone's edge. With φ the angle off
            // the axis it equals (1 - cos²angle/cos²φ)/sin²angle, and d/√b is the diffuse cosine.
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
        // Uses the same cone test and falloff as ComputeDiffuse, times the squared eye-reflection
        // cosine that the directional light uses.
        if (a < 0.0f && k > 0.0f && e > 0.0f) {
            colors[i] += (e * e * k / (toEye.Dot(toEye) * std::sqrt(b) * m_sinSqr * a * a) * intensity) * specular;
        }
    }
}

} // namespace Tnx
