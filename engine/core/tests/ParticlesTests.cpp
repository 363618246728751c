/*
 * Exercises the Particles geometry: a set of located, sized points that keeps its own quad mesh,
 * with four corners and two triangles per particle. Helpers build sets with predictable data and
 * cameras with chosen axes. The tests cover the quad mesh layout and texture units, construction
 * defaults, how corners are placed from the camera axes, world rotation and size adjust, and which
 * particles are moved on draw. They also cover clamping of the active quantity, the mesh's own
 * transform, and the print tree and memory figures. Drawing goes through a RecordingRenderer,
 * which logs each call as a string and keeps the object it was handed, so tests can check both the
 * order and what was drawn.
 */
#include "MathTestSupport.h"
#include "engine/core/tests/support/ByteWriter.h"
#include "engine/core/tests/support/RecordingRenderer.h"

#include "engine/core/Node.h"
#include "engine/core/Particles.h"
#include "engine/effects/AlphaState.h"

#include <gtest/gtest.h>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// n particles at (i, 2i, 3i) with sizes 1 + i.
RefPointer<Particles> MakeParticles(int n, bool normals, bool colors, std::array<bool, 5> flags,
                                    const char* name = nullptr)
{
    // Every array is allocated with new[] and passed to the constructor; none is freed here.
    auto* locations = new Vector3[static_cast<std::size_t>(n)];
    auto* sizes = new float[static_cast<std::size_t>(n)];
    // Normals and colours are optional; a null array here means the set has none, and
    // QuadMeshLayout checks that its quad mesh has none either.
    Vector3* normalArray = normals ? new Vector3[static_cast<std::size_t>(n)] : nullptr;
    ColorRGB* colorArray = colors ? new ColorRGB[static_cast<std::size_t>(n)] : nullptr;
    for (int i = 0; i < n; ++i) {
        const auto f = static_cast<float>(i);
        // For example, i = 2 gives location (2, 4, 6) and size 3; with n = 4 the locations span
        // (0,0,0) to (3,6,9), which the bound check relies on.
        locations[i] = Vector3(f, 2 * f, 3 * f);
        sizes[i] = 1 + f;
        if (normalArray) normalArray[i] = Vector3(0, 0, f);
        if (colorArray) colorArray[i] = ColorRGB(0.1f * f, 0.5f, 1);
    }
    // The tests read flags[unit] as whether texture unit `unit` is used, and index the bump flag
    // through Geometry::BUMP_UNIT.
    RefPointer<Particles> particles =
        new Particles(n, locations, normalArray, colorArray, sizes, flags[0], flags[1], flags[2], flags[3], flags[4]);
    particles->SetName(name);
    return particles;
}

RefPointer<Camera> CameraWithAxes(const Vector3& left, const Vector3& up)
{
    RefPointer<Camera> camera = new Camera;
    // The direction is left × up, so any orthonormal left and up give a consistent frame.
    camera->SetFrame(Vector3(0, 0, -50), left, up, left.Cross(up));
    return camera;
}

} // namespace

// Each case picks the texture units and whether normals and colours exist; three particles must
// give 12 quad vertices and 6 triangles.
TEST(Particles, QuadMeshLayout)
{
    const struct {
        const char* label;
        std::array<bool, 5> flags;
        bool normals;
        bool colors;
    } cases[] = {
        {"unit 0 only, bare", {true, false, false, false, false}, false, false},
        {"unit 0 only, normals and colours", {true, false, false, false, false}, true, true},
        {"units 0 and 2, normals", {true, false, true, false, false}, true, false},
        {"units 0 and 2, colours", {true, false, true, false, false}, false, true},
        {"bump, bare", {false, false, false, false, true}, false, false},
        {"bump, colours", {false, false, false, false, true}, false, true},
    };
    // Texture coordinates repeat every four vertices in the same corner order as the positions
    // checked in CornersFaceTheCamera.
    static const Vector2 corner[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const int n = 3;
        RefPointer<Particles> particles = MakeParticles(n, c.normals, c.colors, c.flags);
        TriMesh* quads = particles->GetQuadMesh();
        ASSERT_NE(quads, nullptr);
        // The quad mesh is not attached under any node.
        EXPECT_EQ(quads->GetParent(), nullptr);
        ASSERT_EQ(quads->GetVertexQuantity(), 4 * n);
        ASSERT_EQ(quads->GetTriangleQuantity(), 2 * n);

        for (int unit = 0; unit < Geometry::TEXTURE_ARRAYS; ++unit) {
            const bool wanted = c.flags[static_cast<std::size_t>(unit)];
            EXPECT_EQ(particles->UsesTexture(unit), wanted) << unit;
            const Vector2* uv = quads->GetTextures(unit);
            // A unit's coordinate array exists exactly when its flag is set, and then holds the
            // four corners for every square.
            ASSERT_EQ(uv != nullptr, wanted) << unit;
            for (int k = 0; uv && k < 4 * n; ++k) EXPECT_EQ(uv[k], corner[k % 4]) << unit << " " << k;
        }
        EXPECT_EQ(particles->GetTextures(0), nullptr) << "the set has no coordinates of its own";

        // Normals and colours copied to the four corners; bump coordinates
        // without colours give the quad mesh a zeroed colour array of its own.
        ASSERT_EQ(quads->GetNormals() != nullptr, c.normals);
        // The bump flag alone is enough to give the quad mesh a colour array.
        const bool quadColors = c.colors || c.flags[Geometry::BUMP_UNIT];
        ASSERT_EQ(quads->GetColors() != nullptr, quadColors);
        for (int k = 0; k < 4 * n; ++k) {
            const int i = k / 4;
            if (c.normals) {
                EXPECT_EQ(quads->GetNormals()[k], particles->GetNormals()[i]);
            }
            if (quadColors) {
                EXPECT_EQ(quads->GetColors()[k], c.colors ? particles->GetColors()[i] : ColorRGB(0, 0, 0));
            }
            // Before any draw every square sits at its particle.
            EXPECT_EQ(quads->GetVertices()[k], particles->GetVertices()[i]) << k;
        }

        const std::int32_t* triangles = quads->GetConnectivity();
        for (int i = 0; i < n; ++i) {
            // Particle i owns vertices b..b+3 with b = 4i; i = 1 gives triangles (4,5,6) and
            // (4,6,7), which split the square along its corner 0 to corner 2 diagonal.
            const std::int32_t b = 4 * i;
            const std::vector<std::int32_t> got(triangles + 6 * i, triangles + 6 * i + 6);
            EXPECT_EQ(got, (std::vector<std::int32_t>{b, b + 1, b + 2, b, b + 2, b + 3})) << i;
        }
    }
}

TEST(Particles, ConstructorAndStreamDefaults)
{
    RefPointer<Particles> built = MakeParticles(4, false, false, {true, false, false, false, false});
    EXPECT_EQ(built->GetActiveQuantity(), 4);
    // A set built from data starts with size adjust 1, while the default object starts at 0.
    EXPECT_EQ(built->GetSizeAdjust(), 1.0f);
    EXPECT_EQ(built->GetSizes()[3], 4.0f);
    // The model bound covers the locations only: (0,0,0) to (3,6,9).
    EXPECT_EQ(built->modelBound.center, Vector3(1.5f, 3, 4.5f));
    // The centre is the midpoint of (0,0,0) and (3,6,9), and the radius is half that diagonal:
    // √31.5 ≈ 5.61.
    EXPECT_FLOAT_EQ(built->modelBound.radius, Vector3(1.5f, 3, 4.5f).Length());

    // This is the default object used for stream loading; it has no arrays and no quad mesh.
    RefPointer<Particles> empty = new Particles;
    EXPECT_EQ(empty->GetActiveQuantity(), 0);
    EXPECT_EQ(empty->GetSizeAdjust(), 0.0f);
    EXPECT_EQ(empty->GetQuadMesh(), nullptr);
    EXPECT_EQ(empty->GetSizes(), nullptr);
    for (int unit = 0; unit < Geometry::TEXTURE_ARRAYS; ++unit) EXPECT_FALSE(empty->UsesTexture(unit));
    // Nothing to draw from, nothing to crash on.
    RecordingRenderer renderer;
    renderer.SetCamera(new Camera);
    empty->Draw(renderer);
    // The draw slot still runs once, logged with "?" where a name would appear.
    EXPECT_EQ(renderer.calls, (std::vector<std::string>{"draw Particles ?"}));
    (void)empty->BuildPrintTree()->ToText(2);
}

TEST(Particles, CornersFaceTheCamera)
{
    // One particle of size 2 at the origin, size adjust 0.5, camera left
    // (1,0,0) and up (0,1,0), identity world rotation.
    RefPointer<Particles> one = new Particles(1, Array<Vector3>({{0, 0, 0}}), nullptr, nullptr, Array<float>({2}), true,
                                              false, false, false, false);
    // The effective half-extent is size × adjust = 2 × 0.5 = 1, so the corners lie at ±(U + L) and
    // ±(U − L).
    one->SetSizeAdjust(0.5f);
    one->ComputeQuadCorners(*CameraWithAxes(Vector3::UNIT_X, Vector3::UNIT_Y));
    const Vector3* quad = one->GetQuadMesh()->GetVertices();
    // Corner order is x − s(U+L), x + s(U−L), x + s(U+L), x − s(U−L); with U = (0,1,0) and L =
    // (1,0,0) that gives the four values below.
    EXPECT_EQ(quad[0], Vector3(-1, -1, 0));
    EXPECT_EQ(quad[1], Vector3(-1, 1, 0));
    EXPECT_EQ(quad[2], Vector3(1, 1, 0));
    EXPECT_EQ(quad[3], Vector3(1, -1, 0));

    // The set's world rotation turns the camera axes into model space: a
    // quarter turn about z maps left (1,0,0) to (0,-1,0) as a row vector.
    one->worldRotate = Matrix3(0, -1, 0, 1, 0, 0, 0, 0, 1);
    // The test keeps using `quad` from before, so recomputing writes into the same vertex array.
    one->ComputeQuadCorners(*CameraWithAxes(Vector3::UNIT_X, Vector3::UNIT_Y));
    // P = (U + L) R = (1, 1, 0) R = (1, -1, 0); M = (U - L) R = (-1, 1, 0) R = (1, 1, 0).
    EXPECT_TRUE(NearVector(quad[0], Vector3(-1, 1, 0), 1e-6f));
    EXPECT_TRUE(NearVector(quad[1], Vector3(1, 1, 0), 1e-6f));
    EXPECT_TRUE(NearVector(quad[2], Vector3(1, -1, 0), 1e-6f));
    EXPECT_TRUE(NearVector(quad[3], Vector3(-1, -1, 0), 1e-6f));
}

TEST(Particles, OnlyActiveParticlesMoveButEverySquareIsDrawn)
{
    RefPointer<Particles> particles = MakeParticles(5, false, true, {true, false, false, false, false}, "sparks");
    // Only particles 0 and 1 get new corners; squares 2 to 4 keep the corners they were built
    // with, which equal their locations.
    particles->SetActiveQuantity(2);
    RecordingRenderer renderer;
    renderer.SetCamera(CameraWithAxes(Vector3::UNIT_X, Vector3::UNIT_Y));
    int triangles = -1;
    std::vector<Vector3> drawnCorners;
    // The callback runs as each call is logged; on the draw call it copies the triangle count and
    // all 20 corners from the object handed to the renderer.
    renderer.onCall = [&](const std::string& call) {
        if (call != "draw Particles sparks") return;
        const auto* drawn = static_cast<const Particles*>(renderer.states.back());
        triangles = drawn->GetQuadMesh()->GetTriangleQuantity();
        const Vector3* v = drawn->GetQuadMesh()->GetVertices();
        drawnCorners.assign(v, v + 20);
    };
    particles->Draw(renderer);
    EXPECT_EQ(renderer.calls, (std::vector<std::string>{"draw Particles sparks"}))
        << "no states are applied before the render-state pass";
    EXPECT_EQ(renderer.states[0], particles.get());
    // 10 triangles is 2 × 5, so the whole set is drawn, not only the two active squares.
    EXPECT_EQ(triangles, 10);
    ASSERT_EQ(drawnCorners.size(), 20u);
    for (int i = 0; i < 5; ++i) {
        const Vector3 x = particles->GetVertices()[i];
        const float s = particles->GetSizes()[i];
        for (int k = 0; k < 4; ++k) {
            const Vector3& corner = drawnCorners[static_cast<std::size_t>(4 * i + k)];
            if (i < 2) {
                // Each corner is x ± s(U ± L) with orthonormal U and L, so it lies s√2 away; for i
                // = 1, s = 2 gives about 2.83.
                EXPECT_FLOAT_EQ((corner - x).Length(), s * std::sqrt(2.0f)) << i << " " << k;
            } else {
                EXPECT_EQ(corner, x) << "an inactive square keeps its corners: " << i << " " << k;
            }
        }
    }

    // After the render-state pass the states come first, then the slot.
    RefPointer<AlphaState> alpha = new AlphaState;
    particles->SetRenderState(alpha);
    // The state set just before only reaches the draw after UpdateRenderStates has run.
    particles->UpdateRenderStates();
    renderer.Clear();
    particles->Draw(renderer);
    // The alpha state is applied first and the draw slot comes last.
    ASSERT_EQ(renderer.calls.size(), 13u);
    EXPECT_EQ(renderer.calls.front(), "Alpha");
    EXPECT_EQ(renderer.states.front(), alpha.get());
    EXPECT_EQ(renderer.calls.back(), "draw Particles sparks");

    // Without a camera the corners stay as they were; the slot still runs.
    const std::vector<Vector3> before(particles->GetQuadMesh()->GetVertices(),
                                      particles->GetQuadMesh()->GetVertices() + 20);
    // With a camera, a new size adjust of 3 would move the active corners, so unchanged vertices
    // show that no recomputation took place.
    particles->SetSizeAdjust(3);
    renderer.SetCamera(nullptr);
    renderer.Clear();
    particles->Draw(renderer);
    EXPECT_EQ(renderer.calls.back(), "draw Particles sparks");
    EXPECT_EQ(
        std::vector<Vector3>(particles->GetQuadMesh()->GetVertices(), particles->GetQuadMesh()->GetVertices() + 20),
        before);
}

TEST(Particles, ActiveQuantityOutsideTheSetIsClamped)
{
    RecordingRenderer renderer;
    renderer.SetCamera(CameraWithAxes(Vector3::UNIT_X, Vector3::UNIT_Y));
    const struct {
        int active;
        int inRange;
    } cases[] = {{7, 5}, {-3, 0}, {5, 5}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.active);
        RefPointer<Particles> particles = MakeParticles(5, false, false, {true, false, false, false, false});
        particles->SetActiveQuantity(c.active);
        EXPECT_EQ(particles->ActiveInRange(), c.inRange);
        particles->Draw(renderer); // clean under AddressSanitizer
        EXPECT_EQ(particles->GetActiveQuantity(), c.active) << "the stored value is kept";
        int moved = 0;
        for (int i = 0; i < 5; ++i)
            moved += particles->GetQuadMesh()->GetVertices()[4 * i] != particles->GetVertices()[i];
        EXPECT_EQ(moved, c.inRange);
    }
}

TEST(Particles, QuadMeshIsDrawnUnderItsOwnIdentityTransform)
{
    // A set under an identity parent, drawn through the scene: its corners
    // are world positions, location +- s (U + L) and +- s (U - L), and the
    // quad mesh's own world transform stays the identity (it is never
    // updated or attached).
    RefPointer<Node> parent = new Node;
    RefPointer<Particles> particles = new Particles(2, Array<Vector3>({{1, 2, 20}, {-3, 0, 25}}), nullptr, nullptr,
                                                    Array<float>({0.5f, 2}), true, false, false, false, false);
    particles->SetName("dust");
    parent->AttachChild(particles);
    parent->UpdateWorld(0, true);

    // left = (0.6, 0, −0.8) has unit length and is orthogonal to up, so the camera frame is
    // orthonormal.
    Vector3 left(0.6f, 0, -0.8f);
    Vector3 up(0, 1, 0);
    RefPointer<Camera> camera = new Camera;
    camera->SetFrustum(1, 100, -10, 10, 10, -10);
    camera->SetFrame(Vector3(0, 0, 0), left, up, left.Cross(up));
    RecordingRenderer renderer;
    renderer.SetCamera(camera);
    renderer.DrawScene(parent);
    // Drawing the scene reaches the set's draw slot exactly once.
    ASSERT_EQ(renderer.CallsStartingWith("draw Particles"), (std::vector<std::string>{"draw Particles dust"}));

    const TriMesh* quads = particles->GetQuadMesh();
    for (int i = 0; i < 2; ++i) {
        const Vector3 x = particles->GetVertices()[i];
        const float s = particles->GetSizes()[i];
        const Vector3* c = quads->GetVertices() + 4 * i;
        // Under an identity parent the set's world rotation is the identity, so corners are built
        // directly from the camera's world axes.
        EXPECT_TRUE(NearVector(c[0], x - s * (up + left), 1e-5f)) << i;
        EXPECT_TRUE(NearVector(c[1], x + s * (up - left), 1e-5f)) << i;
        EXPECT_TRUE(NearVector(c[2], x + s * (up + left), 1e-5f)) << i;
        EXPECT_TRUE(NearVector(c[3], x - s * (up - left), 1e-5f)) << i;
    }
    // The quad mesh's transform stays the identity, so its corner positions are drawn as they are.
    EXPECT_EQ(quads->worldRotate, Matrix3::IDENTITY);
    EXPECT_EQ(quads->worldTranslate, Vector3::ZERO);
    EXPECT_EQ(quads->worldScale, 1.0f);
    EXPECT_EQ(quads->GetParent(), nullptr);

    // Moving the set does not move the quad mesh's transform with it.
    parent->localTranslate = Vector3(5, 0, 0);
    // Even after the parent moves by (5,0,0) and the scene is redrawn, the mesh translation stays
    // zero.
    parent->UpdateWorld(1, true);
    renderer.DrawScene(parent);
    EXPECT_EQ(quads->worldTranslate, Vector3::ZERO);
}

TEST(Particles, PrintAndSizes)
{
    RefPointer<Particles> particles = MakeParticles(2, false, false, {true, false, false, false, true}, "sparks");
    particles->SetActiveQuantity(1);
    particles->SetSizeAdjust(0.25f);
    const std::string text = particles->BuildPrintTree()->ToText(2);
    // Lines are matched as substrings; the bump flag prints as "use textureB".
    for (const char* line : {"TnxParticles <sparks>", "active quantity = 1", "size adjust = 0.250000",
                             "use texture0 = true", "use texture1 = false", "use texture3 = false",
                             "use textureB = true", "TnxGeometry", "sizes\n", "1.000000\n", "2.000000\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    const std::unique_ptr<PrintTree> tree = particles->BuildPrintTree();
    // The top level holds the header, active quantity, size adjust and one line per texture flag;
    // child 1 is the sizes block, with its header and one value per particle.
    EXPECT_EQ(tree->GetLineQuantity(), 8);
    EXPECT_EQ(tree->GetChildQuantity(), 2);
    EXPECT_EQ(tree->GetChild(1)->GetLineQuantity(), 3);

    // The quad mesh is private: not found by name, counted in the memory
    // figure.
    particles->GetQuadMesh()->SetName("quads");
    // A name search does not reach the private quad mesh.
    EXPECT_EQ(particles->FindByName("quads"), nullptr);
    std::vector<Object*> counted;
    // The quad mesh is not reported as a counted link.
    particles->ForEachCountedLink([&](Object* o) { counted.push_back(o); });
    EXPECT_TRUE(counted.empty());
    // The total is the Geometry part, plus the extra Particles fields, plus 8 bytes for two float
    // sizes, plus the quad mesh's own figure.
    EXPECT_EQ(particles->GetMemorySize(), particles->Geometry::GetMemorySize() +
                                              static_cast<int>(sizeof(Particles) - sizeof(Geometry)) + 8 +
                                              particles->GetQuadMesh()->GetMemorySize());
}
