#pragma once
// The OpenGL functions the renderer calls: desktop GL 3.3 core through libepoxy, or OpenGL ES 3.0
// (WebGL 2) in the web build, whose headers declare the same calls. The shaders are written in
// GLSL 3.30; GlslSource gives a source the version line the context takes.
#include <string>

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace engine {

// `source` (starting "#version 330 core") as the context's shading language takes it: as it is on
// the desktop, as GLSL ES 3.00 with high precision in the web build.
inline std::string GlslSource(const char* source) {
#ifdef __EMSCRIPTEN__
  static const std::string desktop = "#version 330 core\n";
  std::string s = source;
  if (s.compare(0, desktop.size(), desktop) == 0)
    s.replace(0, desktop.size(), "#version 300 es\nprecision highp float;\nprecision highp int;\n");
  return s;
#else
  return source;
#endif
}

}  // namespace engine
