// What the renderer costs over the bare device calls: whole frames of a scene
// of N lit, textured boxes (12 triangles each, a transform of their own)
// under one node carrying a light state, a shared texture state and a
// material, drawn through the renderer, against a loop that makes the same
// device calls with everything precomputed (matrices, vertex bytes in device
// layout, the state values already translated). Both create a vertex and an
// index buffer per box, as the renderer must. Both run on the same device,
// one frame of each per iteration, each ending when the device has finished.
//
// Before timing, one frame of each loop is recorded on the recording back
// end: the comparison is only fair while their call names and counts agree,
// and the benchmark refuses to run otherwise.
//
// Run (builds it optimised, without sanitizers, in build-bench):
//   bash scripts/bench renderer_frame
// Counters: renderer_fps, bare_fps and ratio (renderer frame time over bare
// frame time; the goal is at most 1.3).

#include "DxRenderer/DxCamera.h"
#include "DxRenderer/DxRenderer.h"
#include "DxRenderer/tests/support/BoxMesh.h"
#include "engine/core/Image.h"
#include "engine/core/Node.h"
#include "engine/core/TriMesh.h"
#include "engine/effects/Light.h"
#include "engine/effects/LightState.h"
#include "engine/effects/MaterialState.h"
#include "engine/effects/Texture.h"
#include "engine/effects/TextureState.h"
#include "platform/d3d8/DeviceLayer.h"
#include "platform/d3d8/Recorder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Tnx;
using Tnx::test::BoxData;
using Tnx::test::MakeBoxData;
using Tnx::test::MakeBoxMesh;

// The size in pixels of the renderer's back buffer and of the camera; the camera's aspect is 396 /
// 297 = 1.333.
constexpr int WIDTH = 396;
constexpr int HEIGHT = 297;
// The distance between the centres of neighbouring boxes on the grid.
constexpr float SPACING = 3.0f;

// ---- The scene ------------------------------------------------------------------

int Columns(int count)
{
    // The number of grid columns: ceil(sqrt(count)). For the benchmark's counts, 16 gives 4, 256
    // gives 16 and 2048 gives 46. The last row may be partly empty.
    return static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
}

// The place of box i on a grid in the x-y plane, centred on the origin, and
// a turn of its own.
Vector3 PlaceOf(int i, int count)
{
    // The column is i % columns and the row is i / columns. The offset shifts the columns so they
    // are centred on zero.
    const int columns = Columns(count);
    // Worked example for 16 boxes: offset = 0.5 * 3 * 3 = 4.5. Box 5 is in column 1 and row 1, so
    // it lands at (-1.5, -1.5, 0).
    const float offset = 0.5f * SPACING * static_cast<float>(columns - 1);
    return Vector3(SPACING * static_cast<float>(i % columns) - offset,
                   SPACING * static_cast<float>(i / columns) - offset, 0.0f);
}

Matrix3 TurnOf(int i)
{
    // A turn of 0.1 * i radians about z; box 10 is turned by 1 radian. BareScene calls this again
    // to rebuild the same world matrices.
    const float a = 0.1f * static_cast<float>(i);
    const float c = std::cos(a);
    const float s = std::sin(a);
    return Matrix3(c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f);
}

// Besides the root, the scene keeps the lights, texture and material, so that BareScene can read
// their values later and the renderer's texture handle can be found.
struct Scene {
    RefPointer<Node> root;
    RefPointer<DirectionalLight> sun;
    RefPointer<AmbientLight> sky;
    RefPointer<Texture> texture;
    RefPointer<MaterialState> material;
};

// Lights, texture and material are set only on the root. The world and render-state updates run
// last, after every box and state has been attached.
Scene MakeScene(int count)
{
    Scene scene;
    scene.root = new Node;
    for (int i = 0; i < count; ++i) {
        // Each box gets a mesh of its own, so the renderer handles 12 triangles and one transform
        // per box.
        RefPointer<TriMesh> mesh = MakeBoxMesh();
        mesh->localTranslate = PlaceOf(i, count);
        mesh->localRotate = TurnOf(i);
        scene.root->AttachChild(mesh.get());
    }
    RefPointer<LightState> lights = new LightState;
    scene.sun = new DirectionalLight;
    scene.sun->direction = Vector3(0.3f, -0.4f, -0.87f);
    scene.sun->diffuse = ColorRGB(1.0f, 0.95f, 0.9f);
    scene.sky = new AmbientLight;
    scene.sky->ambient = ColorRGB(0.3f, 0.3f, 0.35f);
    lights->Attach(scene.sun.get());
    lights->Attach(scene.sky.get());
    scene.root->SetRenderState(lights.get());

    // A 64 x 64 RGB checkerboard of 8-pixel squares. A pixel is light when (x / 8 + y / 8) is
    // even; pixel i = 8 (x 8, y 0) gives 1, so it is dark.
    auto pixels = std::make_unique<std::uint8_t[]>(64 * 64 * 3);
    for (int i = 0; i < 64 * 64; ++i) {
        const bool light = ((i % 64) / 8 + (i / 64) / 8) % 2 == 0;
        pixels[3 * i] = light ? 230 : 90;
        pixels[3 * i + 1] = light ? 200 : 70;
        pixels[3 * i + 2] = light ? 150 : 40;
    }
    scene.texture = new Texture;
    scene.texture->image = new Image(Image::IT_RGB888, 64, 64, std::move(pixels), nullptr);
    scene.texture->apply = Texture::AM_MODULATE;
    scene.texture->filter = Texture::FM_LINEAR;
    RefPointer<TextureState> textures = new TextureState;
    textures->Set(0, scene.texture.get());
    scene.root->SetRenderState(textures.get());

    // Only the diffuse colour is set. The ambient colour keeps its default, and BareScene copies
    // it as it finds it.
    scene.material = new MaterialState;
    scene.material->diffuse = ColorRGB(0.9f, 0.9f, 0.9f);
    scene.root->SetRenderState(scene.material.get());
    scene.root->UpdateWorld(0.0f, true);
    scene.root->UpdateRenderStates();
    return scene;
}

// A camera looking down -z at the whole grid.
RefPointer<DxCamera> MakeCamera(DxRenderer& renderer, int count)
{
    RefPointer<DxCamera> camera = new DxCamera(renderer, static_cast<float>(WIDTH), static_cast<float>(HEIGHT));
    // Half the grid's width plus a margin of 1.5. For 16 boxes: 0.5 * 3 * 4 + 1.5 = 7.5.
    const float half = 0.5f * SPACING * static_cast<float>(Columns(count)) + 1.5f;
    const float aspect = static_cast<float>(WIDTH) / static_cast<float>(HEIGHT);
    // The near plane is at 1 with a vertical extent of ±0.5, so at twice the half-width the view
    // spans it: for 16 boxes the camera stands at z = 15. The far plane is placed 10 beyond that.
    const float distance = half / 0.5f;
    camera->SetFrustum(1.0f, distance + 10.0f, -0.5f * aspect, 0.5f * aspect, 0.5f, -0.5f);
    // The camera stands on the z axis, looks toward -z and has +y as up.
    camera->SetFrame(Vector3(0.0f, 0.0f, distance), Vector3(-1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f),
                     Vector3(0.0f, 0.0f, -1.0f));
    renderer.SetCamera(camera.get());
    return camera;
}

// ---- The bare loop ------------------------------------------------------------------

struct RenderStateWrite {
    D3DRENDERSTATETYPE state;
    DWORD value;
};
struct StageWrite {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
};

// Packs a colour into a D3DCOLOR with alpha 0. Each channel is c * 255, truncated and masked to 8
// bits: 1.0 gives 255 and 0.5 gives 127.
D3DCOLOR Rgb(float r, float g, float b)
{
    auto byte = [](float c) { return static_cast<DWORD>(static_cast<int>(c * 255.0) & 0xFF); };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Everything the renderer works out per box, worked out once.
struct BareScene {
    std::vector<D3DMATRIX> worlds;
    std::vector<BYTE> vertexBytes; // one box, device layout
    std::vector<WORD> indices;
    DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    // 32 bytes = 8 floats of 4 bytes: position, normal, uv. This matches fvf and the packing in
    // the constructor.
    UINT stride = 32;
    // lights[0] is the sun and lights[1] is the sky.
    D3DLIGHT8 lights[2]{};
    D3DMATERIAL8 material{};
    std::vector<RenderStateWrite> before; // alpha, dither, cull, fog
    std::vector<RenderStateWrite> after; // material sources, shade
    std::vector<StageWrite> stages; // stage 0 operations
    std::vector<StageWrite> sampling; // stage 0 filters, addressing, coordinates
    // Borrowed from the renderer: BareScene never releases it. Setup's destructor frees it through
    // the renderer.
    IDirect3DTexture8* texture = nullptr; // the renderer's device texture
    int count = 0;

    BareScene(const Scene& scene, int boxes, IDirect3DTexture8* deviceTexture) : texture(deviceTexture), count(boxes)
    {
        // Each world matrix is the transposed turn, with the translation in the fourth row. For
        // box 0 this is the identity rotation placed at PlaceOf(0).
        for (int i = 0; i < boxes; ++i) {
            const Matrix3 r = TurnOf(i);
            const Vector3 t = PlaceOf(i, boxes);
            D3DMATRIX w{};
            for (int row = 0; row < 3; ++row) {
                for (int column = 0; column < 3; ++column)
                    w.m[row][column] = r[column][row];
            }
            w._41 = t.x;
            w._42 = t.y;
            w._43 = t.z;
            w._44 = 1.0f;
            worlds.push_back(w);
        }
        const BoxData box = MakeBoxData();
        // Position, normal and uv are interleaved per vertex and copied as raw bytes.
        for (std::size_t v = 0; v < box.positions.size(); ++v) {
            const float data[8] = {box.positions[v].x, box.positions[v].y, box.positions[v].z, box.normals[v].x,
                                   box.normals[v].y,   box.normals[v].z,   box.uvs[v].x,       box.uvs[v].y};
            const auto* bytes = reinterpret_cast<const BYTE*>(data);
            vertexBytes.insert(vertexBytes.end(), bytes, bytes + sizeof data);
        }
        // Indices are narrowed to 16 bits to match D3DFMT_INDEX16.
        for (std::int32_t index : box.indices)
            indices.push_back(static_cast<WORD>(index));

        // The square root of the largest float, used as the range of both lights.
        const float range = std::sqrt(3.4028235e38f);
        D3DLIGHT8& sun = lights[0];
        sun.Type = D3DLIGHT_DIRECTIONAL;
        sun.Diffuse = {scene.sun->diffuse.r, scene.sun->diffuse.g, scene.sun->diffuse.b, 1.0f};
        sun.Ambient = {0.0f, 0.0f, 0.0f, 1.0f};
        sun.Specular = {0.0f, 0.0f, 0.0f, 1.0f};
        sun.Direction = {scene.sun->direction.x, scene.sun->direction.y, scene.sun->direction.z};
        sun.Range = range;
        sun.Falloff = 1.0f;
        sun.Attenuation0 = 1.0f;
        D3DLIGHT8& sky = lights[1];
        // The sky starts as a copy of the sun, so it is also a directional light. Its diffuse
        // colour is then zeroed and only its ambient colour is kept.
        sky = sun;
        sky.Diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
        sky.Ambient = {scene.sky->ambient.r, scene.sky->ambient.g, scene.sky->ambient.b, 1.0f};
        sky.Direction = {0.0f, 0.0f, 1.0f};
        const ColorRGB& d = scene.material->diffuse;
        const ColorRGB& a = scene.material->ambient;
        material.Diffuse = {d.r, d.g, d.b, 1.0f};
        material.Ambient = {a.r, a.g, a.b, 1.0f};
        material.Specular = {0.0f, 0.0f, 0.0f, 1.0f};
        material.Emissive = {0.0f, 0.0f, 0.0f, 1.0f};
        material.Power = 1.0f;

        // clang-format off
        before = {{D3DRS_ALPHABLENDENABLE, FALSE}, {D3DRS_ALPHATESTENABLE, FALSE}, {D3DRS_DITHERENABLE, FALSE},
                  {D3DRS_CULLMODE, D3DCULL_CW},   {D3DRS_FOGENABLE, FALSE}};
        after = {{D3DRS_COLORVERTEX, TRUE},
                 {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
                 {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
                 {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
                 {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
                 {D3DRS_SHADEMODE, D3DSHADE_GOURAUD}};
        // Modulate of an RGB picture: its alpha is handed on.
        stages = {{0, D3DTSS_COLOROP, D3DTOP_MODULATE}, {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
                  {0, D3DTSS_COLORARG2, D3DTA_CURRENT}, {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
                  {0, D3DTSS_ALPHAARG1, D3DTA_CURRENT}};
        sampling = {{0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR},   {0, D3DTSS_MINFILTER, D3DTEXF_NONE},
                    {0, D3DTSS_MIPFILTER, D3DTEXF_NONE},     {0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP},
                    {0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP}, {0, D3DTSS_TEXCOORDINDEX, 0},
                    {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE}};
        // clang-format on
    }

    // Every box writes all of its state again and creates, fills and binds fresh buffers. This
    // matches the renderer's call counts per box, so both loops do the same amount of work.
    void DrawBox(IDirect3DDevice8* device, int i) const
    {
        for (const RenderStateWrite& w : before)
            device->SetRenderState(w.state, w.value);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        for (DWORD k = 0; k < 2; ++k) {
            device->LightEnable(k, TRUE);
            device->SetLight(k, &lights[k]);
        }
        // Light slots 2 to 7 are switched off, so 8 slots are written in all.
        for (DWORD k = 2; k < 8; ++k)
            device->LightEnable(k, FALSE);
        device->SetRenderState(D3DRS_AMBIENT, 0xFF000000u);
        device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
        device->SetMaterial(&material);
        for (const RenderStateWrite& w : after)
            device->SetRenderState(w.state, w.value);
        device->SetTexture(0, texture);
        texture->SetPriority(0xFFFFFFFFu);
        for (const StageWrite& w : stages)
            device->SetTextureStageState(w.stage, w.type, w.value);
        device->SetRenderState(D3DRS_TEXTUREFACTOR, Rgb(0.0f, 0.0f, 0.0f));
        for (const StageWrite& w : sampling)
            device->SetTextureStageState(w.stage, w.type, w.value);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTexture(1, nullptr);
        device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);

        device->SetTransform(D3DTS_WORLD, &worlds[static_cast<std::size_t>(i)]);
        IDirect3DVertexBuffer8* vb = nullptr;
        const UINT vbBytes = static_cast<UINT>(vertexBytes.size());
        // The buffer is created for this one box. The local reference is released once the buffer
        // is bound, and the next box creates a new one.
        device->CreateVertexBuffer(vbBytes, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &vb);
        BYTE* data = nullptr;
        // Lock with offset 0 and size 0 locks the whole buffer.
        vb->Lock(0, 0, &data, 0);
        std::memcpy(data, vertexBytes.data(), vbBytes);
        vb->Unlock();
        device->SetStreamSource(0, vb, stride);
        device->SetVertexShader(fvf);
        vb->Release();
        IDirect3DIndexBuffer8* ib = nullptr;
        // Each index takes 2 bytes.
        const UINT ibBytes = static_cast<UINT>(indices.size() * 2);
        device->CreateIndexBuffer(ibBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
        ib->Lock(0, ibBytes, &data, 0);
        std::memcpy(data, indices.data(), ibBytes);
        ib->Unlock();
        device->SetIndices(ib, 0);
        // The vertex count is bytes / stride and the triangle count is indices / 3, which gives 12
        // for a box.
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(vertexBytes.size() / stride), 0,
                                     static_cast<UINT>(indices.size() / 3));
        ib->Release();
    }

    // One bare frame: clear, draw every box, present, and then Finish waits for the device.
    // Without that wait the timing would miss queued device work.
    void Frame(IDirect3DDevice8* device) const
    {
        device->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFFu);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000u, 1.0f, 0);
        // This call is kept so the call census matches the renderer's frame.
        device->TestCooperativeLevel();
        device->BeginScene();
        for (int i = 0; i < count; ++i)
            DrawBox(device, i);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        d3d8::Finish(device);
    }
};

// The renderer's frame draws only when BeginScene succeeds but presents either way. It also ends
// with Finish, so both timings cover the device's work.
void RendererFrame(DxRenderer& renderer, Scene& scene)
{
    renderer.ClearAllBuffers();
    if (renderer.BeginScene()) {
        renderer.DrawScene(scene.root.get());
        renderer.EndScene();
    }
    renderer.PresentBackBuffer();
    d3d8::Finish(renderer.GetDevice());
}

// Renderer and bare loop, ready to draw; the first frame (and the texture
// upload) is behind them.
struct Setup {
    // The scene is built in the initialiser list, before the renderer exists.
    Scene scene;
    RefPointer<DxRenderer> renderer;
    RefPointer<DxCamera> camera;
    std::unique_ptr<BareScene> bare;

    explicit Setup(int count) : scene(MakeScene(count))
    {
        renderer = new DxRenderer(false, nullptr, WIDTH, HEIGHT);
        renderer->SetBackgroundColor(ColorRGB(0.0f, 0.0f, 0.0f));
        camera = MakeCamera(*renderer, count);
        // This first frame uploads the texture and sets rendererHandle. BareScene reads that
        // handle, so this call must come before the next line.
        RendererFrame(*renderer, scene);
        bare =
            std::make_unique<BareScene>(scene, count, static_cast<IDirect3DTexture8*>(scene.texture->rendererHandle));
    }
    // Releases the scene's textures through the renderer while both are still alive.
    ~Setup() { renderer->ReleaseTextures(scene.root.get()); }
};

// Call names and counts of one frame.
std::map<std::string, int> Census(const d3d8::Recorder& recorder)
{
    std::map<std::string, int> census;
    for (const d3d8::RecordedCall& call : recorder.Calls())
        ++census[call.name];
    return census;
}

// Empty when one frame of each loop makes the same calls, else the first
// difference.
std::string CompareLoops()
{
    // Recording starts before Setup is built and stops only after it is destroyed, so every device
    // call in between goes to the recorder.
    std::shared_ptr<d3d8::Recorder> recorder = d3d8::StartRecording();
    std::string difference;
    {
        Setup setup(5);
        // Clearing here drops the setup calls, including the first frame, before the renderer's
        // frame is counted.
        recorder->ClearCalls();
        RendererFrame(*setup.renderer, setup.scene);
        const std::map<std::string, int> renderer = Census(*recorder);
        recorder->ClearCalls();
        setup.bare->Frame(setup.renderer->GetDevice());
        const std::map<std::string, int> bare = Census(*recorder);
        if (renderer != bare) {
            // Only the renderer's names are walked. If each of them matches, any difference must
            // be a call that only the bare loop makes.
            for (const auto& [name, count] : renderer) {
                const auto found = bare.find(name);
                const int other = found == bare.end() ? 0 : found->second;
                if (other != count) {
                    difference = name + ": renderer " + std::to_string(count) + ", bare " + std::to_string(other);
                    break;
                }
            }
            if (difference.empty())
                difference = "the bare loop makes calls the renderer does not";
        }
    }
    d3d8::StopRecording();
    return difference;
}

void BM_Frame(benchmark::State& state)
{
    // This is static, so the comparison runs once per process and its result is shared by every
    // box count.
    static const std::string difference = CompareLoops();
    if (!difference.empty()) {
        state.SkipWithError(("the loops make different calls: " + difference).c_str());
        return;
    }
    const int count = static_cast<int>(state.range(0));
    // A fresh setup for each box count. Its first frame and texture upload happen before timing
    // starts.
    Setup setup(count);
    IDirect3DDevice8* device = setup.renderer->GetDevice();
    double rendererSeconds = 0.0;
    double bareSeconds = 0.0;
    using Clock = std::chrono::steady_clock;
    // Each iteration draws one frame of each loop. Only the renderer's time becomes the iteration
    // time; the bare time is summed on the side.
    for (auto _ : state) {
        const auto start = Clock::now();
        RendererFrame(*setup.renderer, setup.scene);
        const auto middle = Clock::now();
        setup.bare->Frame(device);
        const auto end = Clock::now();
        const double rendererTime = std::chrono::duration<double>(middle - start).count();
        rendererSeconds += rendererTime;
        bareSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(rendererTime);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["boxes"] = count;
    state.counters["renderer_fps"] = frames / rendererSeconds;
    state.counters["bare_fps"] = frames / bareSeconds;
    // For example, 2.6 ms for the renderer against 2.0 ms for the bare loop gives a ratio of 1.3.
    state.counters["ratio"] = rendererSeconds / bareSeconds;
}

} // namespace

// 16, 256 and 2048 boxes, on grids of 4, 16 and 46 columns.
BENCHMARK(BM_Frame)->Arg(16)->Arg(256)->Arg(2048)->UseManualTime()->Unit(benchmark::kMillisecond);
