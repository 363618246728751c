#include "RendererGenerators.h"

#include "SceneGraphGenerators.h"

#include "DxRenderer/DxCamera.h"

namespace Tnx::test {

namespace {

// A camera as a scene file holds it: no device, a random target size.
Object* MakeDxCamera(Rng& rng, Graph&)
{
    auto* camera = new DxCamera;
    RandomizeCamera(*camera, rng);
    camera->OnResize(rng.AnyInt(), rng.AnyInt());
    return camera;
}

} // namespace

const std::map<std::string, Generator>& RendererGenerators()
{
    static const std::map<std::string, Generator> generators = {
        {"TnxDxCamera", &MakeDxCamera},
    };
    return generators;
}

} // namespace Tnx::test
