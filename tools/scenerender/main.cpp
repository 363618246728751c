// scenerender: renders a scene file to a PNG picture through the renderer,
// without a window (no X display needed).
//
//   scenerender SCENE OUT.png [-width N] [-height N] [-camera NAME]
//               [-eyex X] [-eyey Y] [-eyez Z] [-targetx X] [-targety Y] [-targetz Z]
//               [-background R,G,B] [-time SECONDS]
//
// The first top-level object of the file is drawn after its world and
// render states are brought up to date at the given time (default 0), then
// the file's top-level screen polygons over it, in the file's order. The
// picture is 396 x 297 unless a size is given, on a black background unless
// another colour (fractions 0 to 1) is given. The view is that of the camera
// of the file named by -camera; or from the eye point towards the target
// (with +z up) when any of those is given; or else looking along -y with +z
// up, as the client's scene camera does, from far enough to see the whole
// scene.
//
// It prints one line naming what it wrote. Any failure prints one line
// naming the file (or the option) and the reason on stderr, writes no
// picture and exits with status 1.

#include "DxRenderer/DxCamera.h"
#include "DxRenderer/DxException.h"
#include "DxRenderer/DxRenderer.h"
#include "DxRenderer/RendererClasses.h"
#include "engine/core/EngineClasses.h"
#include "engine/core/Math.h"
#include "engine/core/OptionParser.h"
#include "engine/core/SceneStream.h"
#include "engine/core/ScreenPolygon.h"
#include "engine/core/Spatial.h"
#include "engine/geometry/GeometryClasses.h"
#include "platform/d3d8/DeviceLayer.h"
#include "platform/paths/Paths.h"
#include "platform/paths/ScopedWorkingFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* USAGE =
    "usage: scenerender SCENE OUT.png [-width N] [-height N] [-camera NAME] [-eyex X] [-eyey Y] [-eyez Z] "
    "[-targetx X] [-targety Y] [-targetz Z] [-background R,G,B] [-time SECONDS]";

// The vertical field of view of the framing view, in degrees.
constexpr float FIELD_OF_VIEW = 45.0f;

int Fail(const std::string& what, const std::string& reason)
{
    std::fprintf(stderr, "scenerender: %s: %s\n", what.c_str(), reason.c_str());
    return 1;
}

struct Options {
    std::string scene;
    std::string output;
    int width = 396;
    int height = 297;
    std::optional<std::string> camera;
    bool placed = false;
    Tnx::Vector3 eye = Tnx::Vector3::ZERO;
    Tnx::Vector3 target = Tnx::Vector3::ZERO;
    Tnx::ColorRGB background = Tnx::ColorRGB(0.0f, 0.0f, 0.0f);
    float time = 0.0f;
};

// "R,G,B" with three numbers.
bool ParseColor(const std::string& text, Tnx::ColorRGB& color)
{
    std::istringstream in(text);
    char comma1 = 0;
    char comma2 = 0;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    if (!(in >> r >> comma1 >> g >> comma2 >> b) || comma1 != ',' || comma2 != ',')
        return false;
    in >> std::ws;
    if (!in.eof() || !std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b))
        return false;
    color = Tnx::ColorRGB(r, g, b);
    return true;
}

// The options; an error text naming the option when they are not valid.
std::optional<std::string> ParseOptions(int argc, const char* const* argv, Options& options)
{
    Tnx::OptionParser parser(argc, argv);
    auto failed = [&parser](const char* name) {
        const char* error = parser.GetLastError();
        return error && std::string(error) != "option not found"
                   ? std::optional<std::string>(std::string("-") + name + ": " + error)
                   : std::nullopt;
    };
    for (auto [name, value] : {std::pair<const char*, int*>{"width", &options.width}, {"height", &options.height}}) {
        parser.SetMinInclusive(1);
        parser.SetMaxInclusive(8192);
        if (!parser.GetInteger(name, *value)) {
            if (auto error = failed(name))
                return error;
        }
    }
    std::string camera;
    if (parser.GetString("camera", camera))
        options.camera = camera;
    else if (auto error = failed("camera"))
        return error;

    const std::pair<const char*, float*> coordinates[] = {
        {"eyex", &options.eye.x},       {"eyey", &options.eye.y},       {"eyez", &options.eye.z},
        {"targetx", &options.target.x}, {"targety", &options.target.y}, {"targetz", &options.target.z}};
    for (auto [name, value] : coordinates) {
        if (parser.GetFloat(name, *value)) {
            if (!std::isfinite(*value))
                return std::string("-") + name + ": not a finite number";
            options.placed = true;
        } else if (auto error = failed(name)) {
            return error;
        }
    }
    if (options.placed && options.camera)
        return std::string("-camera: a named camera and an eye point exclude each other");

    std::string background;
    if (parser.GetString("background", background)) {
        if (!ParseColor(background, options.background))
            return "-background: not three numbers R,G,B";
    } else if (auto error = failed("background")) {
        return error;
    }
    if (parser.GetFloat("time", options.time)) {
        if (!std::isfinite(options.time))
            return std::string("-time: not a finite number");
    } else if (auto error = failed("time")) {
        return error;
    }

    if (!parser.GetFilename(options.scene) || !parser.GetFilename(options.output))
        return std::string(USAGE);
    if (const int unused = parser.FirstUnusedArgument())
        return std::string(argv[unused]) + ": unknown option";
    return std::nullopt;
}

// Looks along direction from eye, with up as near +z as the direction allows;
// the frame is right-handed (left = up x direction).
void LookFrom(Tnx::Camera& camera, const Tnx::Vector3& eye, Tnx::Vector3 direction)
{
    if (direction.Unitize() == 0.0f)
        direction = -Tnx::Vector3::UNIT_Y;
    Tnx::Vector3 up = Tnx::Vector3::UNIT_Z;
    if (std::fabs(direction.Dot(up)) > 0.999f)
        up = Tnx::Vector3::UNIT_Y;
    const Tnx::Vector3 left = up.UnitCross(direction);
    up = direction.UnitCross(left);
    camera.SetFrame(eye, left, up, direction);
}

// The framing field of view, with near and far planes around a bound of that
// radius whose centre lies distance away.
void SetPerspective(Tnx::Camera& camera, float radius, float distance, float aspect)
{
    camera.SetPerspective(FIELD_OF_VIEW, aspect, std::max(0.01f * radius, distance - radius), distance + radius);
}

float RadiusOf(const Tnx::BoundingSphere& bound)
{
    return bound.radius > 0.0f && std::isfinite(bound.radius) ? bound.radius : 1.0f;
}

// Sees the whole bound from far enough away along direction.
void Frame(Tnx::Camera& camera, const Tnx::BoundingSphere& bound, const Tnx::Vector3& direction, float aspect)
{
    const float radius = RadiusOf(bound);
    const float halfAngle = 0.5f * FIELD_OF_VIEW * Tnx::Math::DEG_TO_RAD;
    // The sphere fits the narrower of the two angles, with a margin.
    const float narrowHalf = aspect < 1.0f ? std::atan(std::tan(halfAngle) * aspect) : halfAngle;
    const float distance = 1.1f * radius / std::sin(narrowHalf);
    LookFrom(camera, bound.center - direction * distance, direction);
    SetPerspective(camera, radius, distance, aspect);
}

// The camera of that name among the file's objects.
Tnx::Camera* FindCamera(const Tnx::SceneStream& stream, const std::string& name)
{
    std::vector<Tnx::Object*> found;
    for (int i = 0; i < stream.GetObjectCount(); ++i)
        stream.GetObjectAt(i)->FindAllByName(name.c_str(), found);
    for (Tnx::Object* object : found) {
        if (auto* camera = object->CastTo<Tnx::Camera>())
            return camera;
    }
    return nullptr;
}

int Render(const Options& options)
{
    const std::string scenePath = platform::paths::Absolute(platform::paths::ToInternal(options.scene));
    const std::string outputPath = platform::paths::Absolute(platform::paths::ToInternal(options.output));

    Tnx::SceneStream stream;
    bool loaded = false;
    {
        platform::paths::ScopedWorkingFolder folder(scenePath);
        loaded = stream.LoadFile(scenePath);
    }
    if (!loaded)
        return Fail(options.scene, stream.GetLastError());
    Tnx::Object* first = stream.GetObjectCount() > 0 ? stream.GetObjectAt(0) : nullptr;
    auto* scene = first ? first->CastTo<Tnx::Spatial>() : nullptr;
    if (!scene) {
        return Fail(options.scene, std::string("the first object is ") +
                                       (first ? std::string("a ") + first->GetTypeInfo().GetName() : "missing") +
                                       ", not a scene-graph object");
    }
    scene->UpdateWorld(options.time, true);
    scene->UpdateRenderStates();
    std::vector<Tnx::ScreenPolygon*> overlays;
    for (int i = 1; i < stream.GetObjectCount(); ++i) {
        auto* polygon = stream.GetObjectAt(i)->CastTo<Tnx::ScreenPolygon>();
        if (!polygon)
            continue;
        if (Tnx::TriMesh* mesh = polygon->GetMesh())
            mesh->UpdateRenderStates();
        overlays.push_back(polygon);
    }
    Tnx::Camera* named = nullptr;
    if (options.camera) {
        named = FindCamera(stream, *options.camera);
        if (!named)
            return Fail(options.scene, "there is no camera named \"" + *options.camera + "\"");
    }

    d3d8::Picture picture;
    try {
        Tnx::RefPointer<Tnx::DxRenderer> renderer = new Tnx::DxRenderer(false, nullptr, options.width, options.height);
        Tnx::RefPointer<Tnx::DxCamera> camera =
            new Tnx::DxCamera(*renderer, static_cast<float>(options.width), static_cast<float>(options.height));
        const float aspect = static_cast<float>(options.width) / static_cast<float>(options.height);
        if (named) {
            float n, f, l, r, t, b;
            named->GetFrustum(n, f, l, r, t, b);
            camera->SetFrustum(n, f, l, r, t, b);
            camera->SetFrame(named->GetLocation(), named->GetLeft(), named->GetUp(), named->GetDirection());
        } else if (options.placed) {
            LookFrom(*camera, options.eye, options.target - options.eye);
            const float radius = RadiusOf(scene->worldBound);
            SetPerspective(*camera, radius, (scene->worldBound.center - options.eye).Length(), aspect);
        } else {
            Frame(*camera, scene->worldBound, -Tnx::Vector3::UNIT_Y, aspect);
        }
        // The culling planes follow the frustum only with the next frame.
        camera->Refresh();
        renderer->SetCamera(camera.get());
        renderer->SetBackgroundColor(options.background);

        renderer->ClearAllBuffers();
        if (!renderer->BeginScene())
            return Fail(options.scene, "the device is lost");
        renderer->DrawScene(scene);
        for (Tnx::ScreenPolygon* polygon : overlays)
            renderer->DrawScreenPolygon(polygon);
        renderer->EndScene();
        renderer->PresentBackBuffer();
        const bool read = d3d8::ReadBackBuffer(renderer->GetDevice(), picture);
        // The device textures go before the scene does.
        renderer->ReleaseTextures(scene);
        if (!read)
            return Fail(options.output, "the device's picture cannot be read back");
    } catch (const Tnx::DxException& e) {
        return Fail(options.scene, std::string("the device failed: ") + e.what());
    }
    if (!d3d8::WritePng(picture, outputPath))
        return Fail(options.output, "cannot be written");
    std::printf("scenerender: wrote %s (%d x %d)\n", options.output.c_str(), picture.width, picture.height);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    Tnx::RegisterEngineClasses();
    Tnx::RegisterGeometryClasses();
    Tnx::RegisterRendererClasses();
    Options options;
    if (std::optional<std::string> error = ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "scenerender: %s\n", error->c_str());
        return 1;
    }
    return Render(options);
}
