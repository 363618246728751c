#pragma once
// Helpers of the renderer tests: a recording of the device calls for the
// test's lifetime, renderers on either back end, small meshes and scenes,
// and the debug lines the renderer writes.

#include "DxRenderer/DxCamera.h"
#include "DxRenderer/DxException.h"
#include "DxRenderer/DxRenderer.h"
#include "engine/core/Image.h"
#include "engine/core/Node.h"
#include "engine/core/TriMesh.h"
#include "engine/effects/AlphaState.h"
#include "engine/effects/MaterialState.h"
#include "engine/effects/Texture.h"
#include "engine/effects/TextureState.h"
#include "engine/effects/ZBufferState.h"
#include "platform/d3d8/DeviceLayer.h"
#include "platform/d3d8/Recorder.h"
#include "platform/d3d8/tests/support/DeviceTestSupport.h"
#include "platform/win32/DebugOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace Tnx::test {

// Every adapter made while it lives records into its recorder.
class Recording {
public:
    explicit Recording(d3d8::RecordConfig config = d3d8::RecordConfig::Default())
        : m_recorder(d3d8::StartRecording(config))
    {
    }
    ~Recording() { d3d8::StopRecording(); }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    d3d8::Recorder& operator*() const { return *m_recorder; }
    d3d8::Recorder* operator->() const { return m_recorder.get(); }

    // The texts of the calls whose names are given (all without names),
    // recorded since the last ClearCalls.
    std::vector<std::string> Texts(const std::vector<std::string>& names = {}) const
    {
        return m_recorder->CallTexts(names);
    }

private:
    std::shared_ptr<d3d8::Recorder> m_recorder;
};

// A renderer without a window (offscreen on the OpenGL back end).
inline RefPointer<DxRenderer> MakeRenderer(int width = 64, int height = 48)
{
    return RefPointer<DxRenderer>(new DxRenderer(false, nullptr, width, height));
}

// A camera at (0, 0, 10) looking down -z with +y up (so +x is on the
// screen's right), seeing -5..5 at z = 0; the renderer's camera.
inline RefPointer<DxCamera> AttachCamera(DxRenderer& renderer)
{
    RefPointer<DxCamera> camera =
        new DxCamera(renderer, static_cast<float>(renderer.GetWidth()), static_cast<float>(renderer.GetHeight()));
    const float aspect = static_cast<float>(renderer.GetWidth()) / static_cast<float>(renderer.GetHeight());
    camera->SetFrustum(1.0f, 100.0f, -0.5f * aspect, 0.5f * aspect, 0.5f, -0.5f);
    camera->SetFrame(Vector3(0.0f, 0.0f, 10.0f), Vector3(-1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f),
                     Vector3(0.0f, 0.0f, -1.0f));
    renderer.SetCamera(camera.get());
    return camera;
}

template <class T>
T* NewArray(std::initializer_list<T> values)
{
    T* array = new T[values.size()];
    std::copy(values.begin(), values.end(), array);
    return array;
}

// The parts a test mesh gets besides positions and triangles.
struct MeshParts {
    std::vector<Vector3> normals;
    std::vector<ColorRGB> colors;
    std::vector<Vector2> texture[5];
};

inline RefPointer<TriMesh> MakeMesh(const std::vector<Vector3>& vertices, const std::vector<std::int32_t>& triangles,
                                    const MeshParts& parts = {}, const char* name = nullptr)
{
    const int n = static_cast<int>(vertices.size());
    auto copy = [n](const auto& values) {
        using T = typename std::decay_t<decltype(values)>::value_type;
        if (values.empty())
            return static_cast<T*>(nullptr);
        T* array = new T[static_cast<std::size_t>(n)];
        std::copy(values.begin(), values.end(), array);
        return array;
    };
    auto* indices = new std::int32_t[triangles.size()];
    std::copy(triangles.begin(), triangles.end(), indices);
    RefPointer<TriMesh> mesh =
        new TriMesh(n, copy(vertices), copy(parts.normals), copy(parts.colors), copy(parts.texture[0]),
                    static_cast<int>(triangles.size() / 3), indices, copy(parts.texture[1]), copy(parts.texture[2]),
                    copy(parts.texture[3]), copy(parts.texture[4]));
    if (name)
        mesh->SetName(name);
    return mesh;
}

// A square from (x0, y0) to (x1, y1) at depth z facing +z (counter-clockwise
// seen from the camera of AttachCamera), with the normals +z and texture
// coordinates (0, 0) at its top-left corner.
inline RefPointer<TriMesh> MakeQuad(float x0, float y0, float x1, float y1, float z = 0.0f, const char* name = nullptr,
                                    bool withNormals = true)
{
    MeshParts parts;
    if (withNormals)
        parts.normals.assign(4, Vector3(0.0f, 0.0f, 1.0f));
    parts.texture[0] = {Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(1.0f, 0.0f), Vector2(0.0f, 0.0f)};
    return MakeMesh({Vector3(x0, y0, z), Vector3(x1, y0, z), Vector3(x1, y1, z), Vector3(x0, y1, z)},
                    {0, 1, 2, 0, 2, 3}, parts, name);
}

// An image of the given pixel bytes (rows top down).
inline RefPointer<Image> MakeImage(int type, int width, int height, const std::vector<std::uint8_t>& bytes,
                                   const char* name = nullptr)
{
    std::unique_ptr<std::uint8_t[]> pixels;
    if (!bytes.empty()) {
        pixels = std::make_unique<std::uint8_t[]>(bytes.size());
        std::memcpy(pixels.get(), bytes.data(), bytes.size());
    }
    return RefPointer<Image>(new Image(type, width, height, std::move(pixels), name));
}

inline RefPointer<Texture> MakeTexture(Image* image, const char* name = nullptr)
{
    RefPointer<Texture> texture = new Texture;
    texture->image = image;
    if (name)
        texture->SetName(name);
    return texture;
}

// A material of one colour, ambient and diffuse.
inline RefPointer<MaterialState> Material(float r, float g, float b)
{
    RefPointer<MaterialState> material = new MaterialState;
    material->diffuse = ColorRGB(r, g, b);
    material->ambient = ColorRGB(r, g, b);
    return material;
}

// Depth testing (LEQUAL) with depth writes.
inline RefPointer<ZBufferState> DepthTest()
{
    RefPointer<ZBufferState> depth = new ZBufferState;
    depth->enabled = true;
    depth->writable = true;
    depth->compare = AlphaState::TF_LEQUAL;
    return depth;
}

// The float or word at a byte offset of recorded vertex data.
inline float FloatAt(const std::vector<BYTE>& bytes, std::size_t offset)
{
    float value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

inline DWORD DwordAt(const std::vector<BYTE>& bytes, std::size_t offset)
{
    DWORD value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// The device state as the renderer left it.
inline d3d8::ShadowState DeviceState(const DxRenderer& renderer)
{
    d3d8::ShadowState state;
    EXPECT_TRUE(d3d8::GetShadowState(renderer.GetDevice(), state));
    return state;
}

// A renderer on the recording back end, with (on request) the camera of
// AttachCamera; the calls of its construction are forgotten.
struct RecordedRenderer {
    explicit RecordedRenderer(d3d8::RecordConfig config = d3d8::RecordConfig::Default(), bool withCamera = false)
        : recording(config)
    {
        renderer = MakeRenderer();
        if (withCamera)
            camera = AttachCamera(*renderer);
        recording->ClearCalls();
    }
    d3d8::ShadowState State() const { return DeviceState(*renderer); }

    Recording recording;
    RefPointer<DxRenderer> renderer;
    RefPointer<DxCamera> camera;
};

// Updates world and states of a scene, as the client does before drawing.
inline void Prepare(Spatial& scene)
{
    scene.UpdateWorld(0.0f, true);
    scene.UpdateRenderStates();
}

// One whole frame of the scene.
inline void DrawFrame(DxRenderer& renderer, Spatial& scene)
{
    renderer.ClearAllBuffers();
    ASSERT_TRUE(renderer.BeginScene());
    renderer.DrawScene(&scene);
    renderer.EndScene();
    renderer.PresentBackBuffer();
}

// Collects the debug lines written while it lives.
class DebugLines {
public:
    DebugLines()
    {
        m_previous = platform::win32::SetDebugSink([this](const std::string& text) { lines.push_back(text); });
    }
    ~DebugLines() { platform::win32::SetDebugSink(m_previous); }
    DebugLines(const DebugLines&) = delete;
    DebugLines& operator=(const DebugLines&) = delete;

    std::vector<std::string> lines;

private:
    platform::win32::DebugSink m_previous;
};

// Call texts with the layer's object numbers left out ("VertexBuffer#27" ->
// "VertexBuffer#"), as they count across the whole test program.
inline std::vector<std::string> WithoutSerials(std::vector<std::string> texts)
{
    static const std::regex serial("#[0-9]+");
    for (std::string& text : texts)
        text = std::regex_replace(text, serial, "#");
    return texts;
}

using d3d8::test::ColorNear;

} // namespace Tnx::test
