#pragma once
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/UI.h"

// Shows the selected wallpaper on the image of its own object.
class changeWallPapers : public engine::Behaviour {
public:
    std::vector<std::string> wallpapers; // pictures by wallpaper index
    void start() override;
    void changeWallpaper();
};
