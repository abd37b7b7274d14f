// Stand-in scenes that record which scene the timeline called and with what.
#pragma once

#include <string>

struct SceneCall {
    std::string scene;  // "" when no scene was called
    float arguments[3];
    int calls;
};
extern SceneCall lastSceneCall;
