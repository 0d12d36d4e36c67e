#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Core.h"

namespace engine {

class Scene {
public:
    Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
    ~Scene();
    Scene(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }

    // New object under parent (nullptr: a root of this scene), active by default.
    GameObject* createObject(std::string name, GameObject* parent = nullptr);
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    // "Root/child/grandchild" by names from a root of this scene.
    GameObject* find(std::string_view path) const;
    // True while its builder runs: objects are not yet awake.
    bool loading() const { return loading_; }

private:
    friend class GameObject;
    friend class Engine;
    std::string name_;
    int buildIndex_;
    bool loading_ = false;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

} // namespace engine
