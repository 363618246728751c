// scenerender on scene files: every drawable kind rendered, checked against
// hand-derived probes and compared with a golden picture, and every bad input
// refused with one line and no picture. The tool always runs without an X
// display (DISPLAY and WAYLAND_DISPLAY removed from its environment).
//
// Goldens are compared per channel within GOLDEN_TOLERANCE; at most
// GOLDEN_OUTLIERS of the pixels (anti-aliased edges) may lie beyond it. On a
// mismatch the actual picture and a difference picture are left in the
// golden output folder. To make new goldens after a deliberate change, run
// the tests with KORVANTH_UPDATE_GOLDENS=1 and look at every picture: the
// probes must pass either way.

#include "DxRenderer/RendererClasses.h"
#include "DxRenderer/tests/support/BoxMesh.h"
#include "DxRenderer/tests/support/RendererTestSupport.h"
#include "engine/core/CameraNode.h"
#include "engine/core/EngineClasses.h"
#include "engine/core/Particles.h"
#include "engine/core/Polyline.h"
#include "engine/core/Polypoint.h"
#include "engine/core/SceneStream.h"
#include "engine/core/ScreenPolygon.h"
#include "engine/core/tests/support/TestCurves.h"
#include "engine/effects/AlphaState.h"
#include "engine/effects/CullState.h"
#include "engine/effects/Light.h"
#include "engine/effects/LightState.h"
#include "engine/effects/MaterialState.h"
#include "engine/effects/ZBufferState.h"
#include "engine/geometry/BezierCylinder.h"
#include "engine/geometry/GeometryClasses.h"
#include "engine/geometry/TubeSurface.h"
#include "engine/geometry/tests/support/ShadowSprite.h"
#include "platform/paths/ScopedWorkingFolder.h"
#include "platform/paths/tests/support/TempFolder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

// The process environment, copied by RunTool without its display variables.
extern char** environ;

using namespace Tnx;
using namespace Tnx::test;
using Tnx::test::HelixCurve;
using Tnx::test::MakeShadowSprite;

namespace {

// The tool's default picture size; CheckGolden passes no size, so every golden has these
// dimensions.
constexpr int WIDTH = 396;
constexpr int HEIGHT = 297;
// Per channel; and the share of pixels that may differ by more.
constexpr int GOLDEN_TOLERANCE = 4;
// Of the 396 × 297 = 117612 pixels, at most 588 (0.005 of them, truncated) may exceed the
// tolerance.
constexpr double GOLDEN_OUTLIERS = 0.005;

// status stays -1 unless the child exited normally; out and err hold what it wrote to stdout and
// stderr.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const std::string& nativePath)
{
    // An unreadable file reads as empty, so a missing capture shows up as empty output.
    return platform::paths::ReadFile(platform::paths::ToInternal(nativePath)).value_or("");
}

// Runs scenerender with the arguments, without an X display, with extra
// environment settings.
ToolRun RunTool(const std::vector<std::string>& arguments, const std::vector<std::string>& settings = {})
{
    // The capture files live in a folder removed when the call returns, after both have been read.
    platform::paths::test::TempFolder folder("scenerender-run");
    const std::string outFile = folder.Native() + "/out";
    const std::string errFile = folder.Native() + "/err";
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // rfind at position 0 is a prefix test: only entries whose name is exactly DISPLAY or
        // WAYLAND_DISPLAY are dropped.
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0)
            continue;
        environment.push_back(entry);
    }
    // Extra settings go after the copied entries.
    environment.insert(environment.end(), settings.begin(), settings.end());
    // execve does not search PATH, so the tool is started by the full path in
    // KORVANTH_SCENERENDER.
    std::vector<std::string> args = {KORVANTH_SCENERENDER};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // argv and envp point into the strings of args and environment, which stay alive in the child
    // until execve.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A child that cannot redirect its output exits with 127, which the tests see as a wrong
        // status.
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        // execve returns only when it fails.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    ToolRun run;
    int status = 0;
    // A failed fork, a failed wait or a child killed by a signal leaves status at -1.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.out = ReadAll(outFile);
    run.err = ReadAll(errFile);
    return run;
}

// Writes the scene as a file; its images beside it.
std::string SaveScene(const platform::paths::test::TempFolder& folder, const std::string& name,
                      const std::vector<Object*>& objects)
{
    // The scene path in internal form, named "<name>.tnx" in the temp folder.
    const std::string path = folder.Internal() + "\\" + name + ".tnx";
    SceneStream stream;
    for (Object* object : objects)
        stream.InsertTopLevel(object);
    // Saved under a ScopedWorkingFolder built from the scene path, as the tool's Render does when
    // it loads, so files the scene refers to resolve the same way on both sides.
    platform::paths::ScopedWorkingFolder inFolder(path);
    // Only an expectation: the path is returned anyway, and a failed save then surfaces as a
    // failing tool run.
    EXPECT_TRUE(stream.SaveFile(path)) << stream.GetLastError();
    // Returned in native form because the tool takes native paths on its command line.
    return platform::paths::ToNative(path);
}

// ---- Probes --------------------------------------------------------------------

// Where a world point lands in the picture of a view from eye towards
// target with +z up (+y when looking along z), in the tool's 45 degree
// vertical field of view: a plain pinhole projection.
struct View {
    Vector3 eye;
    Vector3 target;

    // Builds the frame as the tool's LookFrom does, up +z unless the view is within the 0.999
    // cosine of the z axis, and projects with focal = 148.5 / tan 22.5° ≈ 358.5 pixels. With eye
    // (0, 12, 0) and the target at the origin, right is -x and up is +z, so the point (-1.25, 0,
    // 0) lands at x = 198 + 358.5 × 1.25 / 12 ≈ 235, y = 148.5 → 149 after rounding.
    std::pair<int, int> Pixel(const Vector3& point) const
    {
        Vector3 direction = target - eye;
        direction.Unitize();
        const Vector3 up0 = std::fabs(direction.z) > 0.999f ? Vector3::UNIT_Y : Vector3::UNIT_Z;
        const Vector3 right = direction.UnitCross(up0);
        const Vector3 up = right.UnitCross(direction);
        const Vector3 v = point - eye;
        const float depth = v.Dot(direction);
        const float focal = 0.5f * HEIGHT / std::tan(22.5f * std::numbers::pi_v<float> / 180.0f);
        return {static_cast<int>(std::lround(0.5f * WIDTH + focal * v.Dot(right) / depth)),
                static_cast<int>(std::lround(0.5f * HEIGHT - focal * v.Dot(up) / depth))};
    }
    // The eye and target as the tool's six coordinate options; std::to_string writes six decimals,
    // exact for the values the tests use.
    std::vector<std::string> Options() const
    {
        auto text = [](float v) { return std::to_string(v); };
        return {"-eyex",    text(eye.x),    "-eyey",    text(eye.y),    "-eyez",    text(eye.z),
                "-targetx", text(target.x), "-targety", text(target.y), "-targetz", text(target.z)};
    }
};

struct Rgb {
    int r, g, b;
    int Sum() const { return r + g + b; }
};

Rgb At(const d3d8::Picture& p, std::pair<int, int> xy)
{
    // The packed pixel carries red in bits 16..23, green in 8..15 and blue in 0..7; the top byte
    // is not read.
    const std::uint32_t c = p.Pixel(xy.first, xy.second);
    return {static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF)};
}

// A named check of a picture; CheckGolden reports what whenever holds returns false.
struct Probe {
    std::string what;
    std::function<bool(const d3d8::Picture&)> holds;
};

// The colour's channel is clearly the strongest.
Probe Dominant(const std::string& what, std::pair<int, int> xy, int channel)
{
    return {what, [xy, channel](const d3d8::Picture& p) {
                const Rgb c = At(p, xy);
                const int v[3] = {c.r, c.g, c.b};
                // The channel must exceed 60 and twice each other channel: (100, 45, 45) passes,
                // (100, 55, 0) does not.
                return v[channel] > 60 && v[channel] > 2 * v[(channel + 1) % 3] &&
                       v[channel] > 2 * v[(channel + 2) % 3];
            }};
}

Probe Near(const std::string& what, std::pair<int, int> xy, Rgb expected, int tolerance)
{
    return {what, [=](const d3d8::Picture& p) {
                const Rgb c = At(p, xy);
                // Every channel must lie within tolerance of the expected one.
                return std::abs(c.r - expected.r) <= tolerance && std::abs(c.g - expected.g) <= tolerance &&
                       std::abs(c.b - expected.b) <= tolerance;
            }};
}

Probe Brighter(const std::string& what, std::pair<int, int> bright, std::pair<int, int> dark, int margin)
{
    // Compares the sums of the three channels, so bright must exceed dark by more than margin in
    // total.
    return {what, [=](const d3d8::Picture& p) { return At(p, bright).Sum() > At(p, dark).Sum() + margin; }};
}

// Somewhere within two pixels the colour's channel is clearly the strongest
// (for lines and points a pixel wide).
Probe NearbyDominant(const std::string& what, std::pair<int, int> xy, int channel)
{
    return {what, [xy, channel](const d3d8::Picture& p) {
                // A 5 × 5 window centred on xy, with stricter limits than Dominant: the channel
                // above 100, the other two below 50.
                for (int dy = -2; dy <= 2; ++dy) {
                    for (int dx = -2; dx <= 2; ++dx) {
                        const Rgb c = At(p, {xy.first + dx, xy.second + dy});
                        const int v[3] = {c.r, c.g, c.b};
                        if (v[channel] > 100 && v[(channel + 1) % 3] < 50 && v[(channel + 2) % 3] < 50)
                            return true;
                    }
                }
                return false;
            }};
}

std::vector<Probe> Corners(Rgb background)
{
    // Two pixels in from each edge, within 2 of the background in each channel.
    return {Near("top-left corner is background", {2, 2}, background, 2),
            Near("top-right corner is background", {WIDTH - 3, 2}, background, 2),
            Near("bottom-left corner is background", {2, HEIGHT - 3}, background, 2),
            Near("bottom-right corner is background", {WIDTH - 3, HEIGHT - 3}, background, 2)};
}

// ---- Golden comparison -----------------------------------------------------------

// A file of the golden output folder (internal form), and how it is named
// to the developer.
std::string OutputPath(const std::string& file)
{
    // Creates the output folder on every call so the files can be written whether or not it
    // already exists.
    platform::paths::CreateDirectory(platform::paths::ToInternal(KORVANTH_GOLDEN_OUTPUT_DIR));
    return platform::paths::ToInternal(std::string(KORVANTH_GOLDEN_OUTPUT_DIR) + "/" + file);
}

std::string Shown(const std::string& internalPath)
{
    // Native form, for the messages a developer reads.
    return platform::paths::ToNative(internalPath);
}

// Renders the scene, checks the probes, then compares with the golden (or
// writes it, on request).
void CheckGolden(const std::string& name, const std::string& scene, const std::vector<std::string>& options,
                 const std::vector<Probe>& probes)
{
    SCOPED_TRACE(name);
    platform::paths::test::TempFolder folder("scenerender-golden");
    const std::string picturePath = folder.Native() + "/" + name + ".png";
    std::vector<std::string> arguments = {scene, picturePath};
    arguments.insert(arguments.end(), options.begin(), options.end());
    // No size options are passed, so the tool draws at its default 396 × 297, which the expected
    // output line takes for granted.
    const ToolRun run = RunTool(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "scenerender: wrote " + picturePath + " (396 x 297)\n");
    d3d8::Picture actual;
    ASSERT_TRUE(d3d8::ReadPng(platform::paths::ToInternal(picturePath), actual));
    ASSERT_EQ(actual.width, WIDTH);
    ASSERT_EQ(actual.height, HEIGHT);
    // The actual picture is kept before any probe runs, so every failure message can point to it.
    d3d8::WritePng(actual, OutputPath(name + ".actual.png"));

    // Collected so that update mode refuses to turn a picture with a failing probe into a golden.
    bool probesHold = true;
    for (const Probe& probe : probes) {
        const bool holds = probe.holds(actual);
        EXPECT_TRUE(holds) << "probe: " << probe.what << " (picture: " << Shown(OutputPath(name + ".actual.png"))
                           << ")";
        probesHold = probesHold && holds;
    }

    const std::string goldenPath = platform::paths::ToInternal(std::string(KORVANTH_GOLDEN_DIR) + "/" + name + ".png");
    // The variable only has to be set; its value is not read.
    if (std::getenv("KORVANTH_UPDATE_GOLDENS")) {
        ASSERT_TRUE(probesHold) << "a picture whose probes fail does not become a golden";
        ASSERT_TRUE(d3d8::WritePng(actual, goldenPath));
        std::printf("wrote golden %s\n", Shown(goldenPath).c_str());
        return;
    }
    d3d8::Picture golden;
    ASSERT_TRUE(d3d8::ReadPng(goldenPath, golden))
        << "no golden " << Shown(goldenPath) << " (make it with KORVANTH_UPDATE_GOLDENS=1)";
    ASSERT_EQ(golden.width, WIDTH);
    ASSERT_EQ(golden.height, HEIGHT);
    // A copy, so the difference picture has the right size; all four bytes of every pixel are
    // overwritten below.
    d3d8::Picture difference = actual;
    int outliers = 0;
    // Four bytes per pixel; the fourth (alpha) is not compared.
    for (std::size_t i = 0; i < actual.rgba.size(); i += 4) {
        int worst = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            const int d = std::abs(int(actual.rgba[i + c]) - int(golden.rgba[i + c]));
            worst = std::max(worst, d);
            // Magnified eightfold and clamped: a difference of 4, the tolerance, shows as 32, and
            // 32 or more shows as 255.
            difference.rgba[i + c] = static_cast<std::uint8_t>(std::min(255, 8 * d));
        }
        difference.rgba[i + 3] = 255;
        if (worst > GOLDEN_TOLERANCE)
            ++outliers;
    }
    // 588 for the default picture size.
    const int allowed = static_cast<int>(GOLDEN_OUTLIERS * WIDTH * HEIGHT);
    if (outliers > allowed) {
        // The difference picture is written only on a mismatch; the actual one is already there.
        d3d8::WritePng(difference, OutputPath(name + ".difference.png"));
        ADD_FAILURE() << outliers << " pixels differ from " << Shown(goldenPath) << " by more than " << GOLDEN_TOLERANCE
                      << " (at most " << allowed << " may); actual picture " << Shown(OutputPath(name + ".actual.png"))
                      << ", difference picture " << Shown(OutputPath(name + ".difference.png"));
    }
}

// ---- Scenes ------------------------------------------------------------------------

Matrix3 TurnAboutZ(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Cosine and sine of the angle in the upper 2 × 2 block; z is left unchanged.
    return Matrix3(c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f);
}

// A wall in the x-z plane facing +y, (2n + 1) x (2n + 1) vertices over
// -half..half, texture coordinates 0..1 from its top-left corner.
RefPointer<TriMesh> MakeWall(int n, float half)
{
    std::vector<Vector3> vertices;
    MeshParts parts;
    std::vector<std::int32_t> triangles;
    // For n = 10 the wall has 21 × 21 = 441 vertices and 20 × 20 cells, two triangles each.
    const int side = 2 * n + 1;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            const float s = static_cast<float>(column) / static_cast<float>(side - 1);
            const float t = static_cast<float>(row) / static_cast<float>(side - 1);
            // Seen from +y with +z up, +x is on the left.
            vertices.emplace_back(half - 2.0f * half * s, 0.0f, half - 2.0f * half * t);
            parts.normals.emplace_back(0.0f, 1.0f, 0.0f);
            parts.texture[0].emplace_back(s, t);
        }
    }
    for (int row = 0; row + 1 < side; ++row) {
        for (int column = 0; column + 1 < side; ++column) {
            const int a = row * side + column;
            // Each cell splits along its diagonal from a to a + side + 1.
            triangles.insert(triangles.end(), {a, a + side, a + side + 1, a, a + side + 1, a + 1});
        }
    }
    return MakeMesh(vertices, triangles, parts, "wall");
}

// The tube's radius: 0.4 whatever the curve parameter passed in.
float PipeRadius(float)
{
    return 0.4f;
}

class GoldenTest : public ::testing::Test {
protected:
    // Registers the classes once for the suite, before any test saves or builds a scene.
    static void SetUpTestSuite()
    {
        RegisterEngineClasses();
        RegisterGeometryClasses();
        RegisterRendererClasses();
    }
    // Each test gets its own temp folder for its scene files.
    platform::paths::test::TempFolder folder{"scenerender-scenes"};
};

} // namespace

TEST_F(GoldenTest, ANodeTreeWithItsOwnTransformsAndMaterials)
{
    // Three boxes under nodes of their own: red, turned and on the left of
    // the picture (+x); green, scaled, on the right; a small blue one above
    // the green one, inside the green node, with a material of its own.
    RefPointer<Node> root = new Node;
    root->SetName("root");
    RefPointer<Node> left = new Node;
    // +x shows on the left of the picture from this view, so the red box is drawn at the left.
    left->localTranslate = Vector3(3.0f, 0.0f, 0.0f);
    left->localRotate = TurnAboutZ(0.5f);
    left->SetRenderState(Material(0.9f, 0.1f, 0.1f).get());
    left->AttachChild(MakeBoxMesh("red box").get());
    RefPointer<Node> right = new Node;
    right->localTranslate = Vector3(-3.0f, 0.0f, 0.0f);
    right->localScale = 1.5f;
    right->SetRenderState(Material(0.1f, 0.9f, 0.1f).get());
    right->AttachChild(MakeBoxMesh("green box").get());
    RefPointer<Node> above = new Node;
    // The child's translation and size scale with the green node: the blue box's centre lands at z
    // = 2 × 1.5 = 3 and its half-size at 0.4 × 1.5 = 0.6, which the blue probe uses.
    above->localTranslate = Vector3(0.0f, 0.0f, 2.0f);
    above->localScale = 0.4f;
    above->SetRenderState(Material(0.1f, 0.1f, 0.9f).get());
    above->AttachChild(MakeBoxMesh("blue box").get());
    right->AttachChild(above.get());
    root->AttachChild(left.get());
    root->AttachChild(right.get());
    // Light from the front and a little below: front faces lit, tops not.
    RefPointer<LightState> lights = new LightState;
    RefPointer<DirectionalLight> light = new DirectionalLight;
    // The light travels towards -y and slightly upwards, so faces turned to +y are lit and faces
    // turned to +z get none of it.
    light->direction = Vector3(0.0f, -1.0f, 0.3f);
    light->diffuse = ColorRGB(1.0f, 1.0f, 1.0f);
    RefPointer<AmbientLight> ambient = new AmbientLight;
    ambient->ambient = ColorRGB(0.25f, 0.25f, 0.25f);
    lights->Attach(light.get());
    lights->Attach(ambient.get());
    root->SetRenderState(lights.get());
    root->SetRenderState(DepthTest().get());
    const std::string scene = SaveScene(folder, "nodes", {root.get()});

    // From in front (+y) and above, looking at the origin.
    const View view{Vector3(0.0f, 14.0f, 6.0f), Vector3(0.0f, 0.0f, 0.0f)};
    std::vector<Probe> probes = Corners({0, 0, 0});
    probes.push_back(Dominant("the red box's front is red", view.Pixel(Vector3(3.0f, 1.0f, 0.0f)), 0));
    probes.push_back(Dominant("the green box's front is green", view.Pixel(Vector3(-3.0f, 1.5f, 0.0f)), 1));
    probes.push_back(Dominant("the blue box is blue", view.Pixel(Vector3(-3.0f, 0.6f, 3.0f)), 2));
    // A point low on the green box's front (y = 1.5) against one on its top (z = 1.5).
    probes.push_back(Brighter("the green box's lit front is brighter than its top",
                              view.Pixel(Vector3(-3.0f, 1.5f, -0.5f)), view.Pixel(Vector3(-3.0f, 0.0f, 1.5f)), 60));
    // (0, 0, -1) lies in the gap between the boxes at x = +3 and x = -3.
    probes.push_back(Near("between the boxes is background", view.Pixel(Vector3(0.0f, 0.0f, -1.0f)), {0, 0, 0}, 2));
    CheckGolden("nodes", scene, view.Options(), probes);
}

TEST_F(GoldenTest, ATexturedMeshUnderDirectionalPointSpotAndAmbientLights)
{
    // A wall spanning -5..5 in x and z with 21 × 21 vertices.
    RefPointer<TriMesh> wall = MakeWall(10, 5.0f);
    // A checker of 8 x 8 light and dark grey cells.
    std::vector<std::uint8_t> checker;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Neighbouring cells alternate between 128 and 255.
            const std::uint8_t v = (x + y) % 2 ? 255 : 128;
            checker.insert(checker.end(), {v, v, v});
        }
    }
    RefPointer<Texture> texture = MakeTexture(MakeImage(Image::IT_RGB888, 8, 8, checker).get(), "checker");
    // The texel is multiplied by the lit colour, so the lights tint the checker.
    texture->apply = Texture::AM_MODULATE;
    RefPointer<TextureState> textures = new TextureState;
    textures->Set(0, texture.get());
    wall->SetRenderState(textures.get());
    RefPointer<MaterialState> white = Material(1.0f, 1.0f, 1.0f);
    wall->SetRenderState(white.get());

    RefPointer<LightState> lights = new LightState;
    RefPointer<AmbientLight> ambient = new AmbientLight;
    ambient->ambient = ColorRGB(0.15f, 0.15f, 0.15f);
    RefPointer<DirectionalLight> sun = new DirectionalLight;
    sun->direction = Vector3(0.0f, -1.0f, 0.0f);
    sun->diffuse = ColorRGB(0.2f, 0.2f, 0.25f);
    // Red, close to the wall's upper left (+x, +z), fading with distance.
    RefPointer<PointLight> lamp = new PointLight;
    // One unit in front of the wall point (4, 0, 4), near its upper-left corner from this view.
    lamp->location = Vector3(4.0f, 1.0f, 4.0f);
    lamp->diffuse = ColorRGB(1.0f, 0.0f, 0.0f);
    lamp->attenuate = true;
    lamp->constant = 0.2f;
    lamp->linear = 0.6f;
    // Green, straight at the middle.
    RefPointer<SpotLight> spot = new SpotLight;
    spot->location = Vector3(0.0f, 4.0f, 0.0f);
    spot->direction = Vector3(0.0f, -1.0f, 0.0f);
    spot->SetAngle(0.35f);
    spot->exponent = 1.0f;
    spot->diffuse = ColorRGB(0.0f, 1.0f, 0.0f);
    for (Light* light : std::initializer_list<Light*>{ambient.get(), sun.get(), lamp.get(), spot.get()}) {
        lights->Attach(light);
    }
    wall->SetRenderState(lights.get());
    const std::string scene = SaveScene(folder, "lit-textured-mesh", {wall.get()});

    // Straight onto the wall from +y, with +x on the left and +z up.
    const View view{Vector3(0.0f, 12.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f)};
    std::vector<Probe> probes = Corners({0, 0, 0});
    // Cells are 1.25 units wide; the probes sit in the middle of cells.
    const Vector3 lampCell(3.75f - 0.625f, 0.0f, 3.75f - 0.625f);
    // The matching cell second in from the lower-right corner.
    const Vector3 farCell(-3.75f + 0.625f, 0.0f, -3.75f + 0.625f);
    // The middle of the cell spanning -1.25..0 in x and 0..1.25 in z, next to the wall's centre
    // where the spot points.
    probes.push_back(Dominant("the spot light's middle is green", view.Pixel(Vector3(-0.625f, 0.0f, 0.625f)), 1));
    probes.push_back(Dominant("the point light's corner is red", view.Pixel(lampCell), 0));
    probes.push_back(Brighter("the point light's corner is brighter than the far corner", view.Pixel(lampCell),
                              view.Pixel(farCell), 60));
    probes.push_back(Brighter("the texture: a light cell is brighter than the dark cell beside it",
                              view.Pixel(farCell + Vector3(-1.25f, 0.0f, 0.0f)), view.Pixel(farCell), 20));
    probes.push_back(
        Brighter("away from the lamps the wall still shows the sun and the sky", view.Pixel(farCell), {2, 2}, 30));
    CheckGolden("lit-textured-mesh", scene, view.Options(), probes);
}

TEST_F(GoldenTest, TheTexturedLitFloorOfTheScenetoolFixture)
{
    // Framed by the default view, looking along -y onto the floor's lit face.
    const std::string scene = KORVANTH_SOURCE_DIR "/tools/scenetool/tests/data/texture-light-mesh/scene.tnx";
    std::vector<Probe> probes = Corners({0, 0, 0});
    probes.push_back({"the middle of the floor is lit", [](const d3d8::Picture& p) {
                          return At(p, {WIDTH / 2, HEIGHT / 2}).Sum() > 150;
                      }});
    probes.push_back({"the floor is textured: its left and right halves differ", [](const d3d8::Picture& p) {
                          // The centre is compared with points 50 pixels to each side, and also
                          // above and below; a difference above 15 on either axis passes.
                          return std::abs(At(p, {WIDTH / 2 - 50, HEIGHT / 2}).Sum() -
                                          At(p, {WIDTH / 2 + 50, HEIGHT / 2}).Sum()) > 15 ||
                                 std::abs(At(p, {WIDTH / 2, HEIGHT / 2 - 50}).Sum() -
                                          At(p, {WIDTH / 2, HEIGHT / 2 + 50}).Sum()) > 15;
                      }});
    CheckGolden("texture-light-mesh", scene, {}, probes);
}

TEST_F(GoldenTest, BezierMeshesTheShadowDomeWithAnAlphaTextureAndACylinderPatch)
{
    RefPointer<Node> root = new Node;
    // A red ground under the shadow, facing up (+y is up in this scene).
    MeshParts red;
    red.colors = std::vector<ColorRGB>(4, ColorRGB(0.8f, 0.1f, 0.1f));
    // The ground lies at y = -3 and spans -8..8 in x and -8..16 in z.
    RefPointer<TriMesh> ground = MakeMesh({Vector3(-8.0f, -3.0f, -8.0f), Vector3(-8.0f, -3.0f, 16.0f),
                                           Vector3(8.0f, -3.0f, 16.0f), Vector3(8.0f, -3.0f, -8.0f)},
                                          {0, 1, 2, 0, 2, 3}, red, "ground");
    root->AttachChild(ground.get());

    // The avatar's shadow: black, opaque in the middle, fading out.
    RefPointer<BezierMesh> shadow = MakeShadowSprite(0.0f, 3);
    std::vector<std::uint8_t> fade;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Distance of the texel from the picture's centre at 7.5, scaled so 1 reaches the
            // middle of an edge; alpha falls linearly from about 230 at the four central texels to
            // 0 at that distance and beyond.
            const float dx = (static_cast<float>(x) - 7.5f) / 7.5f;
            const float dy = (static_cast<float>(y) - 7.5f) / 7.5f;
            const float alpha = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            fade.insert(fade.end(), {0, 0, 0, static_cast<std::uint8_t>(255.0f * alpha)});
        }
    }
    RefPointer<Texture> fadeTexture = MakeTexture(MakeImage(Image::IT_RGBA8888, 16, 16, fade).get(), "shadow");
    // Linear filtering smooths the fade across the 16 texels.
    fadeTexture->filter = Texture::FM_LINEAR;
    RefPointer<TextureState> shadowTextures = new TextureState;
    shadowTextures->Set(0, fadeTexture.get());
    shadow->SetRenderState(shadowTextures.get());
    RefPointer<AlphaState> blend = new AlphaState;
    // Blending lets the black texels cover the ground only as far as their alpha reaches.
    blend->blendEnabled = true;
    shadow->SetRenderState(blend.get());
    root->AttachChild(shadow.get());

    // A quadratic cylinder patch: an arch over z, lit from above.
    auto* arch = new Vector3[6];
    const float xs[3] = {-7.0f, -5.0f, -3.0f};
    const float ys[3] = {-3.0f, 1.0f, -3.0f};
    for (int i = 0; i < 3; ++i) {
        arch[i] = Vector3(xs[i], ys[i], 12.0f);
        arch[3 + i] = Vector3(xs[i], ys[i], 2.0f);
    }
    auto* indices = new std::int32_t[6]{0, 1, 2, 3, 4, 5};
    std::vector<RefPointer<BezierPatch>> patches;
    patches.emplace_back(new BezierCylinder2(indices));
    RefPointer<BezierMesh> vault = new BezierMesh(6, arch, true, nullptr, nullptr, std::move(patches));
    vault->SetName("vault");
    vault->SetTessellationLevel(3);
    RefPointer<CullState> bothSides = new CullState;
    // Culling is off, so the patch is drawn whichever way its triangles face the eye.
    bothSides->enabled = false;
    vault->SetRenderState(bothSides.get());
    vault->SetRenderState(Material(0.2f, 0.4f, 0.9f).get());
    RefPointer<LightState> lights = new LightState;
    RefPointer<DirectionalLight> light = new DirectionalLight;
    // The light travels towards +x and downwards, so the vault's side at x < -5, which faces -x
    // and up, gets more of it than the side at x > -5.
    light->direction = Vector3(0.6f, -0.8f, 0.0f);
    light->diffuse = ColorRGB(1.0f, 1.0f, 1.0f);
    lights->Attach(light.get());
    vault->SetRenderState(lights.get());
    root->AttachChild(vault.get());
    root->SetRenderState(DepthTest().get());
    const std::string scene = SaveScene(folder, "bezier", {root.get()});

    // From above (+y), +z up in the picture.
    const View view{Vector3(0.0f, 30.0f, 4.0f), Vector3(0.0f, 0.0f, 4.0f)};
    std::vector<Probe> probes = Corners({0, 0, 0});
    // The middle of the shadow's texture lies at z = 2 (its net is uneven
    // along z: -4, 0, 12).
    const Vector3 shadowMiddle(0.0f, 0.0f, 2.0f);
    // On the ground (y = -3) at x = 6.5, away from the shadow.
    const Vector3 besideShadow(6.5f, -3.0f, 2.0f);
    probes.push_back(Near("the ground beside the shadow is red", view.Pixel(besideShadow), {204, 25, 25}, 3));
    probes.push_back(Brighter("the ground beside the shadow is brighter than under its middle",
                              view.Pixel(besideShadow), view.Pixel(shadowMiddle), 150));
    // Near the rim the texels' alpha is low, so the red ground still dominates.
    probes.push_back(Dominant("the shadow fades out towards its rim", view.Pixel(Vector3(3.8f, -2.6f, 2.0f)), 0));
    // Above the top of the arch, halfway along its z extent.
    probes.push_back(Dominant("the vault is blue", view.Pixel(Vector3(-5.0f, 0.0f, 7.0f)), 2));
    probes.push_back(Brighter("the vault's lit side is brighter than its far side",
                              view.Pixel(Vector3(-6.3f, -1.0f, 7.0f)), view.Pixel(Vector3(-3.7f, -1.0f, 7.0f)), 30));
    CheckGolden("bezier", scene, view.Options(), probes);
}

TEST_F(GoldenTest, ATubeAroundAHelix)
{
    RefPointer<TubeSurface> tube =
        new TubeSurface(std::make_unique<HelixCurve>(2.0f, 0.5f), &PipeRadius, false, 48, 12, true, true,
                        Vector3::UNIT_Z, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    tube->SetName("pipe");
    tube->SetRenderState(Material(0.9f, 0.7f, 0.2f).get());
    tube->SetRenderState(DepthTest().get());
    RefPointer<CullState> bothSides = new CullState;
    bothSides->enabled = false;
    tube->SetRenderState(bothSides.get());
    RefPointer<LightState> lights = new LightState;
    RefPointer<DirectionalLight> light = new DirectionalLight;
    // Straight down, so the tube's upper surface is lit as seen from above.
    light->direction = Vector3(0.0f, 0.0f, -1.0f);
    light->diffuse = ColorRGB(1.0f, 1.0f, 1.0f);
    lights->Attach(light.get());
    tube->SetRenderState(lights.get());
    const std::string scene = SaveScene(folder, "tube", {tube.get()});

    // From above the helix's axis.
    const View view{Vector3(0.0f, 0.0f, 12.0f), Vector3(0.0f, 0.0f, 0.0f)};
    std::vector<Probe> probes = Corners({0, 0, 0});
    // The probes take the tube to run round a circle of radius 2 about the origin in the z = 0
    // plane; its middle is empty.
    probes.push_back(Near("inside the ring is background", view.Pixel(Vector3(0.0f, 0.0f, 0.0f)), {0, 0, 0}, 2));
    for (float angle : {0.5f, 2.0f, 4.0f}) {
        // Angles in radians on that circle.
        const Vector3 onTube(2.0f * std::cos(angle), 2.0f * std::sin(angle), 0.0f);
        probes.push_back({"the tube's top is lit gold at angle " + std::to_string(angle),
                          [xy = view.Pixel(onTube)](const d3d8::Picture& p) {
                              const Rgb c = At(p, xy);
                              // Gold as the (0.9, 0.7, 0.2) material gives it: red strongest, then
                              // green, blue weakest.
                              return c.r > 150 && c.g > 100 && c.b < c.g && c.g < c.r;
                          }});
    }
    CheckGolden("tube", scene, view.Options(), probes);
}

TEST_F(GoldenTest, ParticlesALineAPointSetAndAScreenPolygon)
{
    // In the x-z plane seen from +y (+x on the left, +z up): three red
    // particles in a row above, a green closed line and a row of blue points
    // below; a yellow screen polygon in the bottom-right corner over it all.
    RefPointer<Node> root = new Node;
    auto* locations = new Vector3[3]{{3.0f, 0.0f, 2.5f}, {0.0f, 0.0f, 2.5f}, {-3.0f, 0.0f, 2.5f}};
    auto* red = new ColorRGB[3]{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    auto* sizes = new float[3]{0.6f, 0.6f, 0.6f};
    RefPointer<Particles> sparks = new Particles(3, locations, nullptr, red, sizes, false, false, false, false, false);
    sparks->SetName("sparks");
    root->AttachChild(sparks.get());
    // The frame's corners run top right-to-left, down the right side (x = -3), then along the
    // bottom.
    auto* corners = new Vector3[4]{{3.0f, 0.0f, 0.0f}, {-3.0f, 0.0f, 0.0f}, {-3.0f, 0.0f, -1.5f}, {3.0f, 0.0f, -1.5f}};
    auto* green = new ColorRGB[4]{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    RefPointer<Polyline> frame = new Polyline(4, corners, nullptr, green, nullptr, true);
    frame->SetName("frame");
    root->AttachChild(frame.get());
    // Five points at x = 2, 1, 0, -1, -2 on z = -3.
    auto* dots = new Vector3[5];
    auto* blue = new ColorRGB[5];
    for (int i = 0; i < 5; ++i) {
        dots[i] = Vector3(2.0f - static_cast<float>(i), 0.0f, -3.0f);
        blue[i] = ColorRGB(0.0f, 0.0f, 1.0f);
    }
    RefPointer<Polypoint> row = new Polypoint(5, dots, nullptr, blue, nullptr);
    row->SetName("dots");
    root->AttachChild(row.get());
    // The probe below sits at 0.92 × 396 = 364 and 0.88 × 297 = 261, inside this triangle only
    // when its y runs up from the bottom: 1 - 261/297 ≈ 0.12 lies within 0.05..0.3, and at that
    // height the slanted edge is at x ≈ 0.84, left of 0.92.
    auto* overlay = new Vector3[3]{{0.8f, 0.05f, 0.5f}, {0.95f, 0.05f, 0.5f}, {0.95f, 0.3f, 0.5f}};
    auto* yellow = new ColorRGB[3]{{1, 1, 0}, {1, 1, 0}, {1, 1, 0}};
    RefPointer<ScreenPolygon> badge = new ScreenPolygon(3, overlay, nullptr, yellow, nullptr);
    // The badge is a top-level object after the scene, so the tool draws it over the scene.
    const std::string scene = SaveScene(folder, "drawables", {root.get(), badge.get()});

    const View view{Vector3(0.0f, 12.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f)};
    std::vector<Probe> probes = Corners({0, 0, 0});
    for (float x : {3.0f, 0.0f, -3.0f}) {
        probes.push_back(Dominant("a particle is red", view.Pixel(Vector3(x, 0.0f, 2.5f)), 0));
    }
    // Midway between the particles at x = 3 and x = 0, which are 0.6 in size.
    probes.push_back(Near("between the particles is background", view.Pixel(Vector3(1.5f, 0.0f, 2.5f)), {0, 0, 0}, 2));
    // Lines and points are a pixel wide: somewhere within two pixels.
    probes.push_back(NearbyDominant("the line's top edge is green", view.Pixel(Vector3(1.0f, 0.0f, 0.0f)), 1));
    probes.push_back(NearbyDominant("the line closes on the right", view.Pixel(Vector3(-3.0f, 0.0f, -0.75f)), 1));
    // The middle of the frame's inside.
    probes.push_back(Near("inside the line is background", view.Pixel(Vector3(0.0f, 0.0f, -0.75f)), {0, 0, 0}, 2));
    for (float x : {2.0f, 0.0f, -2.0f}) {
        // Three of the five points: x = 2, 0 and -2.
        probes.push_back(NearbyDominant("a point is blue", view.Pixel(Vector3(x, 0.0f, -3.0f)), 2));
    }
    probes.push_back(Near("the screen polygon is yellow",
                          {static_cast<int>(0.92f * WIDTH), static_cast<int>(0.88f * HEIGHT)}, {255, 255, 0}, 2));
    CheckGolden("drawables", scene, view.Options(), probes);
}

TEST_F(GoldenTest, ACameraOfTheFileGivesTheView)
{
    // A red quad facing +y and a camera node looking at it along -y; the
    // camera is found by name anywhere in the file.
    RefPointer<Node> root = new Node;
    MeshParts red;
    red.colors = std::vector<ColorRGB>(4, ColorRGB(1.0f, 0.0f, 0.0f));
    RefPointer<TriMesh> quad = MakeMesh({Vector3(1.0f, 0.0f, -1.0f), Vector3(-1.0f, 0.0f, -1.0f),
                                         Vector3(-1.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 1.0f)},
                                        {0, 1, 2, 0, 2, 3}, red, "quad");
    root->AttachChild(quad.get());
    RefPointer<Camera> eye = new Camera;
    eye->SetName("eye");
    // Near 1, far 20, then left, right, top and bottom, the order the tool's GetFrustum reads them
    // in; 0.4 wide by 0.3 high matches the 200 × 150 picture.
    eye->SetFrustum(1.0f, 20.0f, -0.2f, 0.2f, 0.15f, -0.15f);
    RefPointer<CameraNode> rig = new CameraNode(eye.get());
    // Left +x, up +z, looking along -y, from y = 10.
    rig->localTranslate = Vector3(0.0f, 10.0f, 0.0f);
    rig->localRotate = Matrix3(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f);
    root->AttachChild(rig.get());
    // A device camera of a file loads too.
    RefPointer<DxCamera> spare = new DxCamera;
    spare->SetName("spare");
    const std::string scene = SaveScene(folder, "camera", {root.get(), spare.get()});

    platform::paths::test::TempFolder out("scenerender-camera");
    const std::string picture = out.Native() + "/camera.png";
    const ToolRun run = RunTool({scene, picture, "-camera", "eye", "-width", "200", "-height", "150"});
    ASSERT_EQ(run.status, 0) << run.err;
    d3d8::Picture p;
    ASSERT_TRUE(d3d8::ReadPng(platform::paths::ToInternal(picture), p));
    EXPECT_EQ(p.width, 200);
    EXPECT_EQ(p.height, 150);
    // The quad spans +-1 at distance 10: +-0.1 of the near plane's +-0.2,
    // the middle half of the width.
    EXPECT_TRUE(ColorNear(p.Pixel(100, 75), 0xFFFF0000u));
    EXPECT_TRUE(ColorNear(p.Pixel(55, 75), 0xFFFF0000u));
    EXPECT_TRUE(ColorNear(p.Pixel(45, 75), 0xFF000000u));
    EXPECT_TRUE(ColorNear(p.Pixel(100, 10), 0xFF000000u));

    // A camera named in the file that is no camera, or another background.
    const ToolRun spareRun = RunTool({scene, picture, "-camera", "spare", "-background", "0,0,1"});
    ASSERT_EQ(spareRun.status, 0) << spareRun.err;
    ASSERT_TRUE(d3d8::ReadPng(platform::paths::ToInternal(picture), p));
    // The packed value is alpha, red, green, blue from the top byte down, as At reads it.
    EXPECT_TRUE(ColorNear(p.Pixel(1, 1), 0xFF0000FFu));
}

TEST_F(GoldenTest, BadInputGivesOneLineAndNoPicture)
{
    // A single triangle is enough for the rows that must get past loading.
    RefPointer<TriMesh> quad = MakeMesh({Vector3(1, 0, -1), Vector3(-1, 0, -1), Vector3(-1, 0, 1)}, {0, 1, 2});
    const std::string good = SaveScene(folder, "good", {quad.get()});
    RefPointer<Camera> camera = new Camera;
    // Loads but fails the check that the first object is a scene-graph object.
    const std::string cameraFirst = SaveScene(folder, "camera-first", {camera.get(), quad.get()});
    const std::string whole = ReadAll(good);
    const std::string cut = folder.Native() + "/cut.tnx";
    // The first half of a valid file's bytes, so loading fails partway.
    ASSERT_TRUE(platform::paths::WriteFileAtomic(platform::paths::ToInternal(cut), whole.substr(0, whole.size() / 2)));
    // Checked after every row; no row may leave a picture here.
    const std::string picture = folder.Native() + "/out.png";

    struct Row {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<std::string> settings;
        // A prefix the first line of stderr must start with.
        std::string lineStart;
    };
    // clang-format off
    const Row rows[] = {
        {"a missing file", {folder.Native() + "/missing.tnx", picture}, {}, "scenerender: " + folder.Native() + "/missing.tnx: "},
        {"a cut file", {cut, picture}, {}, "scenerender: " + cut + ": "},
        {"a camera first", {cameraFirst, picture}, {}, "scenerender: " + cameraFirst + ": the first object is a TnxCamera"},
        {"an unknown camera", {good, picture, "-camera", "nobody"}, {}, "scenerender: " + good + ": there is no camera named \"nobody\""},
        {"an unwritable output", {good, folder.Native() + "/no such folder/out.png"}, {}, "scenerender: " + folder.Native() + "/no such folder/out.png: cannot be written"},
        {"a device that cannot be read back", {good, picture}, {"KORVANTH_DEVICE=record"}, "scenerender: " + picture + ": the device's picture cannot be read back"},
        {"a bad size", {good, picture, "-width", "0"}, {}, "scenerender: -width: argument out of range"},
        {"a bad background", {good, picture, "-background", "red"}, {}, "scenerender: -background: "},
        {"an unknown option", {good, picture, "-zoom", "2"}, {}, "scenerender: -zoom: unknown option"},
        {"no output", {good}, {}, "scenerender: usage: "},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const ToolRun run = RunTool(row.arguments, row.settings);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.out.empty()) << run.out;
        // rfind at position 0 tests that stderr starts with the prefix.
        EXPECT_EQ(run.err.rfind(row.lineStart, 0), 0u) << run.err;
        // One line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(platform::paths::FileExists(platform::paths::ToInternal(picture)));
    }
}
