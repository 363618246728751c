#include "client/services/SceneHelpers.h"

#include <string>

#include "client/base/DebugLog.h"
#include "engine/core/Node.h"

void DumpSceneTree(const Tnx::Object* object, int depth, int maxDepth)
{
    if (!object || depth > maxDepth)
        return;
    std::string line;
    for (int i = 1; i < depth; ++i)
        line += "  ";
    const char* name = object->GetName();
    line += name ? std::string("Name: ") + name + "," : std::string("[Unknown],");
    DebugLog::Instance() << line << "Ref count: " << object->GetReferences() << std::endl;

    if (!object->IsKindOf(Tnx::Node::TYPE))
        return;
    const auto* node = static_cast<const Tnx::Node*>(object);
    for (int i = 0; i < node->GetQuantity(); ++i) {
        if (const Tnx::Spatial* child = node->GetChild(i))
            DumpSceneTree(child, depth + 1, maxDepth);
    }
}

Tnx::Vector3 FindGroundPoint(const Tnx::Vector3& origin, Tnx::Spatial* model, float height, bool farthest)
{
    if (!model)
        return origin;
    const Tnx::Vector3 start = origin + Tnx::Vector3::UNIT_Z * height;
    const Tnx::Vector3 direction = -Tnx::Vector3::UNIT_Z;
    Tnx::Spatial::PickArray results;
    model->Pick(start, direction, results);
    if (results.empty())
        return origin;
    float t = results.front()->rayParameter;
    for (const auto& result : results) {
        if (farthest ? result->rayParameter > t : result->rayParameter < t)
            t = result->rayParameter;
    }
    return start + direction * t;
}
