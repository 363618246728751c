#pragma once
// The ads' view of the real scene graph: ad pictures become the texture of a
// named object below the scene's opaque root.

#include "chat/AdSlots.h"

#include <functional>
#include <string>

namespace Tnx {
class Node;
class Spatial;
} // namespace Tnx

namespace korvanth::client {

class EngineAdScene : public chat::AdScenePort {
public:
    // `root` yields the opaque root of the scene shown right now (null while
    // no scene is loaded); it is asked on every call, so a scene loaded later
    // is seen without re-wiring.
    explicit EngineAdScene(std::function<Tnx::Node*()> root);

    bool HasSpatial(const std::string& nodeName) override;
    // The object gets a fresh texture state holding the picture in unit 0;
    // the state it carried before is released with its texture and picture
    // (renderers drop their device copies as the texture dies). Nothing
    // changes for an unknown name, an object that cannot carry render states
    // or a picture whose pixel bytes do not match its size.
    void ApplyPicture(const std::string& nodeName, chat::AdPicture picture) override;

private:
    // The object of that exact name below the root, when it can carry render
    // states.
    Tnx::Spatial* FindSpatial(const std::string& nodeName) const;

    std::function<Tnx::Node*()> m_root;
};

} // namespace korvanth::client
