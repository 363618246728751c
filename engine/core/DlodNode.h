#pragma once
// A switch node that picks its active child by the camera's distance from a
// model centre: child i is drawn when its range [minimum, maximum) (scaled
// into the world) holds that distance; the lowest index wins where ranges
// overlap, and nothing is drawn when none holds it.
//
// Like the billboard, its world update is postponed to the draw: the
// world-update pass only records the time and merges the children's current
// bounds. Draw runs the node's real world update (controllers, transform,
// children) with the recorded time, then chooses. Without a camera nothing
// is chosen or drawn.
//
// Files may carry fewer distances than child slots, and minimum and maximum
// arrays of different lengths; only the slots below the shortest of the three
// are ever chosen.

#include "engine/core/SwitchNode.h"

#include <vector>

namespace Tnx {

class Camera;

class DlodNode : public Streamed<DlodNode, SwitchNode> {
    TNX_DECLARE_TYPE
public:
    // The stream's default object is DlodNode(1, 1). The four distance
    // arrays start with max(quantity, 0) zeros, the model centre at the
    // origin.
    explicit DlodNode(int quantity = 1, int growBy = 1);
    ~DlodNode() override;

    // Stored, not printed: the model centre, then the minimum and the
    // maximum distances, each array after its own count.
    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field(nullptr, s.m_modelCenter);
        v.CountedArray(s.m_modelMin);
        v.CountedArray(s.m_modelMax);
        if (v.Good()) v.AfterLoad(s, [](auto& node) { node.SizeWorldArrays(); });
    }

    // SwitchNode's and the four distance arrays (counted by the minimum
    // count).
    int GetMemorySize() const override;

    // Chooses the child for the renderer's camera, then draws it.
    void Draw(Renderer& renderer) override;
    // Records the time and merges the children's current bounds.
    void UpdateWorldTransform(float time) override;

    // The node's world update with the recorded time, the world centre and
    // squared world ranges, then the active child for the camera location.
    void SelectLevel(const Camera& camera);

    const Vector3& GetModelCenter() const { return m_modelCenter; }
    void SetModelCenter(const Vector3& center) { m_modelCenter = center; }
    const Vector3& GetWorldCenter() const { return m_worldCenter; }

    // Beyond the end, the array concerned (and its world array) grows to
    // max(index + 1, length + grow-by) with zeros first; a negative index is
    // ignored.
    void SetModelMinDistance(int index, float distance);
    void SetModelMaxDistance(int index, float distance);
    void SetModelDistance(int index, float minimum, float maximum);
    // 0 outside the array.
    float GetModelMinDistance(int index) const { return At(m_modelMin, index); }
    float GetModelMaxDistance(int index) const { return At(m_modelMax, index); }
    float GetWorldMinDistanceSquared(int index) const { return At(m_worldMin, index); }
    float GetWorldMaxDistanceSquared(int index) const { return At(m_worldMax, index); }
    int GetMinDistanceQuantity() const { return static_cast<int>(m_modelMin.size()); }
    int GetMaxDistanceQuantity() const { return static_cast<int>(m_modelMax.size()); }

    float GetUpdateTime() const { return m_updateTime; }

private:
    static float At(const std::vector<float>& values, int index)
    {
        return index >= 0 && index < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(index)] : 0.0f;
    }
    // Grows the model array and its world array to hold index.
    void Reach(std::vector<float>& model, std::vector<float>& world, int index) const;
    // The slots that have a child slot and both distances.
    int UsableLevels() const;
    // World arrays as long as their model arrays (after a load).
    void SizeWorldArrays();

    float m_updateTime;
    Vector3 m_modelCenter = Vector3::ZERO;
    Vector3 m_worldCenter = Vector3::ZERO;
    std::vector<float> m_modelMin;
    std::vector<float> m_modelMax;
    // Squared world distances, recomputed at each draw.
    std::vector<float> m_worldMin;
    std::vector<float> m_worldMax;
};

} // namespace Tnx
