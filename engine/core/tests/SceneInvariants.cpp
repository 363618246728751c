#include "SceneInvariants.h"

#include "SceneGraphTestClasses.h"

#include "engine/core/Object.h"
#include "engine/core/SceneStream.h"
#include "engine/core/ScreenPolygon.h"
#include "engine/core/TriMesh.h"
#include "engine/effects/BumpMap.h"
#include "engine/effects/Controller.h"
#include "engine/effects/ConvexRegion.h"
#include "engine/geometry/TerrainPage.h"

#include <cfloat>
#include <cmath>

#include <iterator>
#include <vector>

namespace Tnx::test {

namespace {

std::string CheckLoaded(SceneStream& stream)
{
    std::vector<std::uint8_t> first;
    if (!stream.SaveBuffer(first)) return "a loaded scene does not save: " + stream.GetLastError();
    const std::size_t markers = static_cast<std::size_t>(stream.GetObjectCount()) * SceneStream::TOP_LEVEL_SIZE;
    if (first.size() != markers + stream.GetDiskUsed()) return "the saved size is not markers plus stream sizes";

    SceneStream again;
    if (!again.LoadBuffer(first.data(), first.size(), 0)) return "the saved scene does not load: " + again.GetLastError();
    std::vector<std::uint8_t> second;
    if (!again.SaveBuffer(second)) return "the reloaded scene does not save: " + again.GetLastError();
    if (first != second) return "saving the reloaded scene gives other bytes";
    if (again.GetObjectCount() != stream.GetObjectCount()) return "the reloaded scene has another top-level count";

    // Passes over the loaded graph must terminate without faults: print,
    // find, and for scene-graph objects the world update, the render-state
    // pass, a culled draw with a recording renderer, a pick, the vertex
    // normals and the texture release; a screen polygon's mesh states and
    // its draw.
    RecordingRenderer renderer;
    renderer.SetCamera(new Camera);
    for (int i = 0; i < stream.GetObjectCount(); ++i) {
        Object* object = stream.GetObjectAt(i);
        (void)object->BuildPrintTree()->ToText(4);
        (void)object->FindByName("a");
        std::vector<Object*> found;
        object->FindAllByName("a", found);
        if (Spatial* spatial = object->CastTo<Spatial>()) {
            spatial->UpdateWorld(0.5f, true);
            spatial->UpdateRenderStates();
            renderer.DrawScene(spatial);
            Spatial::PickArray picks;
            spatial->Pick(Vector3(0, 0, -10), Vector3::UNIT_Z, picks);
            if (auto* geometry = spatial->CastTo<Geometry>()) geometry->ComputeModelNormals();
            renderer.ReleaseTextures(spatial);
        }
        if (auto* polygon = object->CastTo<ScreenPolygon>()) {
            if (TriMesh* mesh = polygon->GetMesh()) mesh->UpdateRenderStates();
            renderer.DrawScreenPolygon(polygon);
        }
    }
    // Terrain pages run one frame of the host protocol (reset, simplify with
    // the camera's eye in the page's model space, draw), alternating the
    // error measure, and answer heights, NaN included.
    const Camera& camera = *renderer.GetCamera();
    bool close = false;
    for (const Object* saved : stream.GetSaveOrder()) {
        // The stream owns its objects; the save order only lists them.
        auto* page = const_cast<Object*>(saved)->CastTo<TerrainPage>();
        if (!page) continue;
        const float inverse = page->worldScale != 0.0f ? 1.0f / page->worldScale : 1.0f;
        const Vector3 eye = ((camera.GetLocation() - page->worldTranslate) * page->worldRotate) * inverse;
        const Vector3 direction = camera.GetDirection() * page->worldRotate;
        page->ResetBlocks();
        page->Simplify(renderer, eye, direction, close);
        page->Draw(renderer);
        close = !close;
        const Vector2& origin = page->GetOrigin();
        const float nan = std::nanf("");
        for (const Vector2& at : {origin, Vector2(origin.x + 0.5f, origin.y + 0.25f), Vector2(nan, 0.0f),
                                  Vector2(0.0f, nan), Vector2(eye.x, eye.y)}) {
            (void)page->GetHeight(at.x, at.y);
        }
    }
    // Every controller, attached or not and whatever its object, updates at
    // times from the most negative float to NaN.
    static const float TIMES[] = {-FLT_MAX, -1.0f, 0.0f, 0.5f, 7.0f, 1e30f, INFINITY, NAN};
    for (const Object* saved : stream.GetSaveOrder()) {
        auto* controller = const_cast<Object*>(saved)->CastTo<Controller>();
        if (!controller) continue;
        for (float time : TIMES) (void)controller->Update(time);
    }
    // Bump maps compute their light vectors into every coloured mesh of the
    // scene, whatever the file holds.
    std::vector<BumpMap*> bumpMaps;
    std::vector<TriMesh*> meshes;
    for (const Object* saved : stream.GetSaveOrder()) {
        auto* object = const_cast<Object*>(saved);
        if (auto* bumpMap = object->CastTo<BumpMap>()) bumpMaps.push_back(bumpMap);
        if (auto* mesh = object->CastTo<TriMesh>()) meshes.push_back(mesh);
    }
    for (BumpMap* bumpMap : bumpMaps) {
        for (TriMesh* mesh : meshes) bumpMap->ComputeLightVectors(*mesh);
    }
    (void)stream.BuildPrintTree("scene")->ToText(2);
    if (stream.GetMemoryUsed() == 0 && stream.GetObjectCount() > 0) return "memory report is 0";
    return "";
}

// BSP nodes and portal systems: every BSP node of the scene answers point
// queries (NaN too) and draws on its own, and so does every portal; no draw
// may leave a culling plane on the camera or a region marked as being on
// the current portal path.
std::string CheckSpatialStructures(SceneStream& stream)
{
    RecordingRenderer renderer;
    renderer.SetCamera(new Camera);
    const Camera& camera = *renderer.GetCamera();
    std::vector<const ConvexRegion*> regions;
    for (const Object* saved : stream.GetSaveOrder()) {
        // The stream owns its objects; the save order only lists them.
        Object* object = const_cast<Object*>(saved);
        if (auto* node = object->CastTo<BspNode>()) {
            for (const Vector3& at : {Vector3::ZERO, Vector3(0, 0, 2), Vector3(std::nanf(""), 0, 0)}) {
                (void)node->GetContainingNode(at);
            }
            node->Draw(renderer);
            if (auto* region = node->CastTo<ConvexRegion>()) regions.push_back(region);
        } else if (auto* portal = object->CastTo<Portal>()) {
            portal->Draw(renderer);
        }
        if (camera.GetPlaneQuantity() != Camera::FRUSTUM_PLANES) return "a draw left culling planes on the camera";
    }
    for (const ConvexRegion* region : regions) {
        if (region->IsVisited()) return "a region stayed marked as being drawn";
    }
    return "";
}

template <class LoadFunction>
std::string CheckLoad(LoadFunction load)
{
    const std::int64_t liveBefore = Object::GetLiveCount();
    std::string problem;
    {
        SceneStream stream;
        if (load(stream)) {
            problem = CheckLoaded(stream);
            if (problem.empty()) problem = CheckSpatialStructures(stream);
        } else if (stream.GetObjectCount() != 0) {
            problem = "a failed load left top-level objects";
        } else if (Object::GetLiveCount() != liveBefore) {
            problem = "a failed load left objects alive";
        }
    }
    if (problem.empty() && Object::GetLiveCount() != liveBefore) problem = "objects outlived their stream";
    return problem;
}

} // namespace

std::string CheckSceneFile(const std::uint8_t* data, std::size_t size)
{
    return CheckLoad([&](SceneStream& stream) { return stream.LoadFromMemory(data, size); });
}

std::string CheckSceneRecords(const StreamVersion& version, const std::uint8_t* data, std::size_t size)
{
    return CheckLoad([&](SceneStream& stream) {
        stream.SetVersion(version);
        return stream.LoadBuffer(data, size, 0);
    });
}

std::string CheckFuzzInput(const std::uint8_t* data, std::size_t size)
{
    static const StreamVersion layouts[] = {{1, 0}, {1, 2}, {1, 3}, {1, 4}};
    if (size > 0 && data[0] < std::size(layouts)) return CheckSceneRecords(layouts[data[0]], data + 1, size - 1);
    return CheckSceneFile(data, size);
}

} // namespace Tnx::test
