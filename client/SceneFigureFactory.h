#pragma once
// The figures of the running client: the scene module's avatars and buddy
// meshes behind the operations the 3D client drives (client/SceneFigures.h).
// The engine objects are counted; each adapter holds its object for as long
// as it lives, so a figure the client has detached from the scene (between
// two scenes, say) stays alive until the client lets its adapter go.

#include "client/SceneFigures.h"
#include "client/scene/Avatar.h"
#include "client/scene/BuddyMesh.h"
#include "engine/core/RefPointer.h"

namespace korvanth::client {

// The user's avatar (a LocalAvatar) or the current buddy's (a RemoteAvatar).
// The walking flags exist on the user's avatar only, the target on the
// buddy's only; on the other kind they are ignored and read as unset.
class SceneAvatarFigure : public AvatarFigure {
public:
    SceneAvatarFigure(bool remote, const float* clock);

    Tnx::Node& GetNode() override { return *m_avatar; }
    Tnx::Spatial* GetDustNode() override { return m_avatar->GetDustNode(); }
    bool Load(const std::string& file, Tnx::Node* parent, Tnx::Node* dustParent) override;
    void Update(Tnx::Spatial* model, float turnStep, float walkStep) override;
    bool SetEmotion(const std::string& name) override { return m_avatar->SetEmotion(name); }
    float GetHeading() const override { return m_avatar->GetHeading(); }
    void SetHeading(float heading) override { m_avatar->SetHeading(heading); }
    void SetWalkStep(float step) override { m_avatar->SetWalkStep(step); }
    void ShowShadow(bool show) override { m_avatar->ShowShadow(show); }
    void SetWalking(Walk flag, bool on) override;
    bool IsWalking(Walk flag) const override;
    void SetTarget(const Tnx::Vector2& target) override;
    Tnx::Vector2 GetTarget() const override;

    Avatar& GetAvatar() const { return *m_avatar; }

private:
    // The local avatar's flag for a walk, or null on the buddy's avatar.
    bool* Flag(Walk flag) const;

    Tnx::RefPointer<Avatar> m_avatar;
    LocalAvatar* m_local = nullptr;
    RemoteAvatar* m_remote = nullptr;
};

// The world view's buddy meshes; the list attaches itself to its parent and
// adds every online buddy of the roster when made.
class SceneBuddyFigures : public BuddyFigures {
public:
    SceneBuddyFigures(Tnx::Node* parent, Tnx::Spatial* model);

    Tnx::Node& GetNode() override { return *m_list; }
    void AddBuddy(const chat::Buddy* buddy, Tnx::Spatial* model) override { m_list->AddBuddy(buddy, model); }
    void RemoveBuddy(const chat::Buddy* buddy) override { m_list->RemoveBuddy(buddy); }
    void RemoveAll() override { m_list->RemoveAll(); }
    void Relayout(Tnx::Spatial* model) override { m_list->Relayout(model); }
    void ReloadAll(Tnx::Spatial* model) override { m_list->ReloadAll(model); }
    // The camera must be held counted by its owner: the list holds it for
    // the call.
    chat::Buddy* Pick(Tnx::Camera* camera, int x, int y, int width, int height) override
    {
        return m_list->Pick(camera, x, y, width, height);
    }

    BuddyMeshList& GetList() const { return *m_list; }

private:
    Tnx::RefPointer<BuddyMeshList> m_list;
};

class SceneFigureFactory : public FigureFactory {
public:
    std::unique_ptr<AvatarFigure> MakeAvatar(bool remote, const float* clock) override;
    std::unique_ptr<BuddyFigures> MakeBuddyMeshes(Tnx::Node* parent, Tnx::Spatial* model) override;
};

} // namespace korvanth::client
