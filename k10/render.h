// k10 render and k10 turntable: the editor's frames as a PNG picture or a looping GIF.
#pragma once
#include <string>

#include "k10/frames.h"

int RunRender(const std::string& path, const std::string& out, ViewOptions options);
int RunTurntable(const std::string& path, const std::string& out, int frames, const std::string& axis,
                 ViewOptions options);
