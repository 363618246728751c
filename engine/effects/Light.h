#pragma once
// Light sources. They are engine objects, not scene-graph nodes: a light takes
// effect through the light states that hold it, and a light node can drive
// its direction and location from its own world frame. The renderer and the
// light node switch on GetType().
//
// Each concrete light also lights vertex arrays in software (ComputeDiffuse,
// ComputeSpecular): the light is moved into the geometry's model space and its
// term is added to the colours of the flagged vertices, never clearing or
// clamping them.

#include "engine/core/ColorRGB.h"
#include "engine/core/FieldList.h"
#include "engine/core/Matrix3.h"
#include "engine/core/Object.h"
#include "engine/core/Vector3.h"

#include <cstdint>

namespace Tnx {

class Light : public Streamed<Light, Object> {
    TNX_DECLARE_TYPE
public:
    enum LightType : std::int32_t { LT_AMBIENT = 0, LT_DIRECTIONAL = 1, LT_POINT = 2, LT_SPOT = 3 };

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field("ambient =", s.ambient);
        v.Field("diffuse =", s.diffuse);
        v.Field("specular =", s.specular);
        v.Field(nullptr, s.constant);
        v.Field(nullptr, s.linear);
        v.Field(nullptr, s.quadratic);
        v.Show("attenuation =", [&s] {
            return FormatText("constant: %f, linear: %f, quadratic: %f", static_cast<double>(s.constant),
                              static_cast<double>(s.linear), static_cast<double>(s.quadratic));
        });
        v.Field("intensity =", s.intensity);
        v.Field("attenuate enabled =", s.attenuate);
        v.Field("light on =", s.on);
        if (v.Since(1, 3)) v.Field("specular after texture =", s.specularAfterTexture);
    }

    virtual LightType GetType() const = 0;
    // rotate, translate and scale are the lit geometry's model-to-world
    // transform; vertices and normals are model space; only vertices whose
    // flag is set get the light's term added to their colour.
    virtual void ComputeDiffuse(const Matrix3& rotate, const Vector3& translate, float scale,
                                const Vector3* vertices, const Vector3* normals, int quantity, const bool* flags,
                                ColorRGB* colors) const = 0;
    // eye is the viewer's location in model space.
    virtual void ComputeSpecular(const Matrix3& rotate, const Vector3& translate, float scale,
                                 const Vector3* vertices, const Vector3* normals, int quantity, const bool* flags,
                                 const Vector3& eye, ColorRGB* colors) const = 0;

    ColorRGB ambient;
    ColorRGB diffuse;
    ColorRGB specular;
    float constant = 1.0f;
    float linear = 0.0f;
    float quadratic = 0.0f;
    float intensity = 1.0f;
    // The attenuation terms apply only while set.
    bool attenuate = false;
    bool on = true;
    // Stored from layout 1.03 on.
    bool specularAfterTexture = false;

protected:
    Light() = default;
};

class AmbientLight : public Streamed<AmbientLight, Light> {
    TNX_DECLARE_TYPE
public:
    AmbientLight() = default;

    // No fields of its own.
    template <class Self, class V>
    static void Fields(Self&, V&)
    {
    }

    LightType GetType() const override { return LT_AMBIENT; }
    // Ambient light adds nothing per vertex.
    void ComputeDiffuse(const Matrix3&, const Vector3&, float, const Vector3*, const Vector3*, int, const bool*,
                        ColorRGB*) const override
    {
    }
    void ComputeSpecular(const Matrix3&, const Vector3&, float, const Vector3*, const Vector3*, int, const bool*,
                         const Vector3&, ColorRGB*) const override
    {
    }
};

class DirectionalLight : public Streamed<DirectionalLight, Light> {
    TNX_DECLARE_TYPE
public:
    DirectionalLight() = default;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field("direction =", s.direction);
    }

    LightType GetType() const override { return LT_DIRECTIONAL; }
    void ComputeDiffuse(const Matrix3& rotate, const Vector3& translate, float scale, const Vector3* vertices,
                        const Vector3* normals, int quantity, const bool* flags, ColorRGB* colors) const override;
    void ComputeSpecular(const Matrix3& rotate, const Vector3& translate, float scale, const Vector3* vertices,
                         const Vector3* normals, int quantity, const bool* flags, const Vector3& eye,
                         ColorRGB* colors) const override;

    Vector3 direction = Vector3::UNIT_Z;
};

class PointLight : public Streamed<PointLight, Light> {
    TNX_DECLARE_TYPE
public:
    PointLight() = default;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field("location =", s.location);
    }

    LightType GetType() const override { return LT_POINT; }
    void ComputeDiffuse(const Matrix3& rotate, const Vector3& translate, float scale, const Vector3* vertices,
                        const Vector3* normals, int quantity, const bool* flags, ColorRGB* colors) const override;
    void ComputeSpecular(const Matrix3& rotate, const Vector3& translate, float scale, const Vector3* vertices,
                         const Vector3* normals, int quantity, const bool* flags, const Vector3& eye,
                         ColorRGB* colors) const override;

    Vector3 location = Vector3::ZERO;

protected:
    // The location moved into model space.
    Vector3 ModelLocation(const Matrix3& rotate, const Vector3& translate, float scale) const;
};

class SpotLight : public Streamed<SpotLight, PointLight> {
    TNX_DECLARE_TYPE
public:
    SpotLight();

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field("direction =", s.direction);
        v.Field("angle =", s.m_angle);
        v.AfterLoad(s, [](SpotLight& light) { light.SetAngle(light.m_angle); });
        v.Field("exponent =", s.exponent);
    }

    LightType GetType() const override { return LT_SPOT; }
    void ComputeDiffuse(const Matrix3& rotate, const Vector3& translate, float scale, const Vector3* vertices,
                        const Vector3* normals, int quantity, const bool* flags, ColorRGB* colors) const override;
    void ComputeSpecular(const Matrix3& rotate, const Vector3& translate, float scale, const Vector3* vertices,
                         const Vector3* normals, int quantity, const bool* flags, const Vector3& eye,
                         ColorRGB* colors) const override;

    // The cone's angle in radians; keeps its squared cosine and sine in step.
    void SetAngle(float angle);
    float GetAngle() const { return m_angle; }
    float GetCosSqr() const { return m_cosSqr; }
    float GetSinSqr() const { return m_sinSqr; }

    Vector3 direction = -Vector3::UNIT_Z;
    float exponent = 0.0f;

private:
    float m_angle = 0.0f;
    float m_cosSqr = 1.0f;
    float m_sinSqr = 0.0f;
};

} // namespace Tnx
