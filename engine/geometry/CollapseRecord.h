#pragma once
// One level of a level-of-detail mesh: the collapse that leads to it (the
// vertex kept and the one thrown away), the vertex and triangle counts of the
// level, and the connectivity positions that hold throw at the finer level
// and keep at this one. Record 0 is the full mesh (keep and throw -1, no
// positions).

#include <cstdint>
#include <vector>

namespace Tnx {

struct CollapseRecord {
    std::int32_t keep = -1;
    std::int32_t throwVertex = -1;
    std::int32_t vertexQuantity = 0;
    std::int32_t triangleQuantity = 0;
    std::vector<std::int32_t> positions;

    bool operator==(const CollapseRecord&) const = default;
};

} // namespace Tnx
