#include "engine/render/Renderer.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Gl.h"
#include "engine/render/ImageDecode.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SkyPanorama.h"

namespace engine {

namespace {

// Each Init gets a new generation: GL names kept on shared meshes and textures from an earlier
// context are stale and get uploaded again.
unsigned gGeneration = 0;

// GL names of droppable textures let go since the last frame, with their generation.
std::mutex gDroppedMutex;
std::vector<std::pair<unsigned, unsigned>> gDropped;

void DeleteDroppedTextures() {
  std::vector<std::pair<unsigned, unsigned>> dropped;
  {
    std::lock_guard<std::mutex> lock(gDroppedMutex);
    dropped.swap(gDropped);
  }
  for (auto [id, generation] : dropped)
    if (generation == gGeneration) glDeleteTextures(1, &id);
}

// The mesh programs are built from these sources with two switches:
//   TEXTURED   the material has a texture (most have none: no texture coordinate to interpolate)
//   PIXEL_FOG  the fog's distance is taken per fragment. The eye-space position interpolates
//              exactly and its length does not, so a ground plane of a few huge triangles needs
//              it; everything of ordinary size gets its fog term per vertex, and its light and
//              material colour folded into one colour there (base and emission are the same
//              across a draw, so that is exact), which leaves a software rasteriser one clamp
//              and one mix per pixel.
const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 aModel;
uniform mat4 uViewProj;
uniform mat4 uView;
uniform bool uUnlit;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
#ifdef TEXTURED
uniform float uWorldTiling;
out vec2 vUv;
out vec3 vShade;
#else
uniform vec4 uColor;
uniform vec3 uEmission;
out vec3 vRgb;
#endif
#ifdef PIXEL_FOG
out vec3 vEye;
#else
uniform float uFogNear;
uniform float uFogScale;
out float vFog;
#endif
void main() {
  vec4 world = aModel * vec4(aPos, 1.0);
  gl_Position = uViewProj * world;
  // Inverse-transpose of a rotation-and-scale matrix without forming it: divide by scale squared.
  mat3 m = mat3(aModel);
  vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
  vec3 vNormal = m * (aNormal / max(s2, vec3(1e-8)));
  // Light per vertex: faces are flat (a box's corners carry its face's normal), so it is the same
  // light per pixel for a fraction of the cost; a rounded mesh gets smooth shading.
  vec3 n = normalize(vNormal);
  vec3 shade = uUnlit ? vec3(1.0) : uAmbient + uLightColor * max(dot(n, -uLightDir), 0.0);
#ifdef TEXTURED
  vUv = uWorldTiling > 0.0 ? world.xz / uWorldTiling : aUv;
  vShade = shade;
#else
  // Light past full strength scales the colour down as a whole instead of clipping each channel,
  // so a bright sun never turns orange into yellow or a saturated colour into white.
  vec3 lit = uColor.rgb * shade;
  vRgb = lit / max(1.0, max(lit.r, max(lit.g, lit.b))) + uEmission;
#endif
  vec3 eye = (uView * world).xyz;
#ifdef PIXEL_FOG
  vEye = eye;
#else
  // Not clamped here: the clamp of the interpolated term is the clamp of each pixel's own.
  vFog = uFogNear - length(eye) * uFogScale;
#endif
}
)";

const char* kMeshFs = R"(#version 330 core
#ifdef TEXTURED
in vec2 vUv;
in vec3 vShade;
uniform sampler2D uTex;
uniform vec3 uEmission;
#else
in vec3 vRgb;
#endif
#ifdef PIXEL_FOG
in vec3 vEye;
// Fog as one multiply-add of the distance: uFogNear = end / (end - start), uFogScale =
// 1 / (end - start); with fog off both make the factor 1.
uniform float uFogNear;
uniform float uFogScale;
#else
in float vFog;
#endif
uniform vec4 uColor;
uniform vec3 uFogColor;
out vec4 outColor;
void main() {
#ifdef TEXTURED
  vec4 base = uColor * texture(uTex, vUv);
  vec3 lit = base.rgb * vShade;
  vec3 rgb = lit / max(1.0, max(lit.r, max(lit.g, lit.b))) + uEmission;
  float alpha = base.a;
#else
  vec3 rgb = vRgb;
  float alpha = uColor.a;
#endif
#ifdef PIXEL_FOG
  float f = clamp(uFogNear - length(vEye) * uFogScale, 0.0, 1.0);
#else
  float f = clamp(vFog, 0.0, 1.0);
#endif
  outColor = vec4(mix(uFogColor, rgb, f), alpha);
}
)";

// One instance is one particle, and gl_VertexID picks the corner, so no buffer of corners is
// needed. The offset is added in eye space, after the view matrix, which keeps the quad facing the
// camera: size 0.3 puts the corners 0.15 to each side. The fog distance is taken at the corners
// and interpolated.
const char* kParticleVs = R"(#version 330 core
layout(location = 0) in vec4 aPosSize;
layout(location = 1) in vec4 aColor;
uniform mat4 uView;
uniform mat4 uProj;
out vec2 vCorner;
out vec4 vColor;
out float vDist;
void main() {
  vec2 corners[4] = vec2[4](vec2(-0.5, -0.5), vec2(0.5, -0.5), vec2(0.5, 0.5), vec2(-0.5, 0.5));
  vec2 c = corners[gl_VertexID];
  vec4 eye = uView * vec4(aPosSize.xyz, 1.0);
  eye.xy += c * aPosSize.w;
  gl_Position = uProj * eye;
  vCorner = c + 0.5;
  vColor = aColor;
  vDist = length(eye.xyz);
}
)";

// Without a texture the quad becomes a soft round dot. Alpha is multiplied by 1.6 at the centre,
// 0.8 half way out and 0 at the rim; values over 1 clamp on output, which gives a solid core.
// Nearly invisible pixels are discarded before blending.
const char* kParticleFs = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
in float vDist;
uniform sampler2D uTex;
uniform bool uUseTex;
uniform bool uFog;
uniform vec3 uFogColor;
uniform float uFogStart;
uniform float uFogEnd;
out vec4 outColor;
void main() {
  vec4 c = vColor;
  if (uUseTex) c *= texture(uTex, vCorner);
  else c.a *= clamp(1.0 - length(vCorner - 0.5) * 2.0, 0.0, 1.0) * 1.6;
  if (uFog) {
    float f = uFogEnd > uFogStart ? clamp((uFogEnd - vDist) / (uFogEnd - uFogStart), 0.0, 1.0) : 1.0;
    c.rgb = mix(uFogColor, c.rgb, f);
  }
  if (c.a <= 0.003) discard;
  outColor = c;
}
)";

// Maps pixels counted from the bottom left to clip space: on a screen 1920 wide, x = 0 gives -1,
// 960 gives 0 and 1920 gives 1.
const char* k2dVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
  vUv = aUv;
  vColor = aColor;
}
)";

const char* k2dFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 outColor;
void main() { outColor = texture(uTex, vUv) * vColor; }
)";

// The sky: one triangle over the whole screen at the far plane, drawn after the opaque scene
// with the depth test, so only pixels nothing else covers are shaded. Directions come from the
// inverse view-projection, so the sky turns with the camera and stays put as it moves.
const char* kSkyVs = R"(#version 330 core
uniform mat4 uInvViewProj;
uniform vec3 uEye;
uniform float uBottom;  // the lowest screen height (-1..1) the sky shows at
out vec3 vRay;
void main() {
  // A quad from uBottom to the top of the screen, in two triangles.
  const vec2 corners[6] = vec2[6](vec2(-1, 0), vec2(1, 0), vec2(1, 1), vec2(-1, 0), vec2(1, 1), vec2(-1, 1));
  vec2 k = corners[gl_VertexID];
  vec2 p = vec2(k.x, k.y > 0.5 ? 1.0 : uBottom);
  // The view ray is linear across the screen (a point on the far plane less the eye, times w).
  vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
  vRay = far.xyz - uEye * far.w;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFs = R"(#version 330 core
in vec3 vRay;
uniform sampler2D uPano;
uniform vec2 uPanoRange;  // sine of the elevation at the panorama's bottom and top
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uSunSpread;  // the glow's falloff per unit of (1 - cos angle)
uniform float uGlowPulse;  // extra glow now
uniform float uWindowPulse;
out vec4 outColor;
void main() {
  vec3 dir = normalize(vRay);
  vec3 col;
  float v = (dir.y - uPanoRange.x) / (uPanoRange.y - uPanoRange.x);
  if (v <= 1.0) {
    vec4 t = textureLod(uPano, vec2(atan(dir.x, dir.z) * 0.15915494 + 0.5, max(v, 0.0)), 0.0);
    col = t.rgb * (1.0 + t.a * uWindowPulse);
  } else {
    float up = clamp(degrees(asin(dir.y)) / 75.0, 0.0, 1.0);
    col = mix(uHorizon, uZenith, pow(up, 0.55));
  }
  col += uSunColor * uGlowPulse * exp((dot(dir, uSunDir) - 1.0) * uSunSpread);
  outColor = vec4(col, 1.0);
}
)";

GLuint Compile(GLenum type, const char* source, std::string* error) {
  const std::string text = GlslSource(source);
  const char* src = text.c_str();
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    *error = std::string("shader does not compile: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// The source with `#define NAME` lines after its #version line, for the switches that are on.
std::string WithDefines(const char* source, std::initializer_list<std::pair<const char*, bool>> names) {
  std::string s = source, defines;
  for (const auto& [name, on] : names)
    if (on) defines += std::string("#define ") + name + "\n";
  // GLSL wants #version before anything else but comments and white space, so the defines go in
  // after the first newline rather than at the front. The sources must therefore keep #version on
  // their first line.
  const size_t line = s.find('\n');
  s.insert(line == std::string::npos ? s.size() : line + 1, defines);
  return s;
}

GLuint Link(const char* vs, const char* fs, std::string* error) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Deleting now only marks the shaders; they are freed together with the program they are
  // attached to. Doing it before the status check covers both outcomes.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    *error = std::string("shaders do not link: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

struct Frustum {
  Vec4 planes[6];
  void From(const Mat4& m) {
    // glm stores columns, so after the transpose t[i] is row i of the matrix. A point is inside
    // when -w <= x <= w, which for the left side reads row 3 + row 0 >= 0; the other planes follow
    // the same way.
    Mat4 t = glm::transpose(m);
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];
    // Unit normals make the dot product a distance in world units, which Sees compares with a
    // radius.
    for (auto& p : planes) p /= glm::length(Vec3(p));
  }
  // Rejects a sphere only when it lies wholly behind one plane. One near a corner may pass though
  // it is out of view, which costs a draw but does not lose a visible object.
  bool Sees(const Vec3& c, float r) const {
    for (auto& p : planes)
      if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

struct Batch {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  std::vector<Mat4> instances;
  bool pixelFog = false;  // instances too big for their fog to be worked out per vertex
};

// The mesh program variants: bit 0 textured, bit 1 fog per pixel.
constexpr int kTextured = 1, kPixelFog = 2, kMeshVariants = 4;

// Whether fog worked out at the corners of a mesh inside the sphere (centre `distance` from the
// eye, `radius`) and spread over its faces stays within about a step of a colour channel of each
// pixel's own. Spread linearly, a distance is never shorter than the pixel's (the length is
// convex), by at most about radius^2 / (2 (distance - radius)); wholly before the fog's start or
// past its end the clamp makes it exact.
bool VertexFogHolds(float distance, float radius, float start, float end) {
  if (distance + radius <= start || distance - radius >= end) return true;
  const float clearance = distance - radius;
  // The eye is inside the sphere, where the estimate below would divide by zero or turn negative.
  if (clearance <= 0.0f) return false;
  const float span = std::max(end - start, 1e-6f);
  // With fog from 0 to 300 the limit is 300 * 2 / 255, about 2.35. A radius of 1 at distance 20
  // errs by 1 / 38 = 0.03 and passes; a radius of 50 at distance 100 errs by 2500 / 100 = 25 and
  // needs fog per pixel.
  return radius * radius / (2.0f * clearance) <= span * (2.0f / 255.0f);
}

// Instances of one mesh and material are drawn together, apart from those too big for their fog
// per vertex (a long run-up strip among the road's pieces) which go in a batch of their own.
struct BatchKey {
  const void* mesh;
  const void* material;
  bool pixelFog;
  bool operator==(const BatchKey&) const = default;
};
struct BatchKeyHash {
  size_t operator()(const BatchKey& k) const {
    return (std::hash<const void*>()(k.mesh) * 31u ^ std::hash<const void*>()(k.material)) * 2u + k.pixelFog;
  }
};

}  // namespace

bool WritePng(const Pixels& image, const std::string& path, std::string* error) {
  if (image.width <= 0 || image.height <= 0) {
    if (error) *error = "no image to write";
    return false;
  }
  // Four bytes a pixel with no row padding, so `rgba` must hold width * height * 4 bytes, top row
  // first as ReadPixels delivers them.
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

struct Renderer::Impl {
  GLuint meshProgs[kMeshVariants]{}, particleProg = 0, uiProg = 0, skyProg = 0, skyVao = 0;
  GLuint instanceVbo = 0;
  GLuint particleVao = 0, particleVbo = 0;
  GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
  GLuint whiteTex = 0;
  std::weak_ptr<Texture> skyOnCard;  // the panorama drawn last
  GLuint fbo = 0, colorRb = 0, depthRb = 0;
  int fbW = 0, fbH = 0;
  // The 2D layer: a texture the size of the frame that a fading group is put together in.
  GLuint layerFbo = 0, layerTex = 0;
  int layerW = 0, layerH = 0;
  std::vector<Batch> batches;
  std::unordered_map<BatchKey, size_t, BatchKeyHash> batchIndex;
  std::vector<float> particleData;
  Material defaultMaterial;

  struct MeshUniforms {
    // fogStart and fogEnd hold the fog's near term and scale (see the fragment shader).
    GLint viewProj, view, color, emission, tex, useTex, unlit, lightDir, lightColor, ambient, fog, fogColor, fogStart,
        fogEnd, worldTiling;
  } mus[kMeshVariants]{};  // each mesh program's
  std::vector<size_t> drawOrder;
  struct ParticleUniforms {
    GLint view, proj, tex, useTex, fog, fogColor, fogStart, fogEnd;
  } pu{};
  GLint uiScreen = -1, uiTex = -1;
  struct SkyUniforms {
    GLint invViewProj, eye, bottom, pano, panoRange, zenith, horizon, sunDir, sunColor, sunSpread, glowPulse,
        windowPulse;
  } su{};

  void DrawSky(const Mat4& viewProj, const Vec3& eye);

  ~Impl() {
    // The context may be gone by now; names from it are simply forgotten.
  }

  void UploadMesh(const Mesh& m) {
    bool same = m.gpuGeneration == gGeneration;
    if (same && m.gpuVao && m.gpuVersion == m.version) return;
    // Old names are deleted only when they belong to this generation. After a new Init the same
    // numbers may name other live objects, so they are just overwritten.
    if (same && m.gpuVao) {
      glDeleteVertexArrays(1, &m.gpuVao);
      glDeleteBuffers(1, &m.gpuVbo);
      glDeleteBuffers(1, &m.gpuIbo);
    }
    glGenVertexArrays(1, &m.gpuVao);
    glBindVertexArray(m.gpuVao);
    glGenBuffers(1, &m.gpuVbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.gpuVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(Vertex)), m.vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glGenBuffers(1, &m.gpuIbo);
    // The vertex array records the index buffer binding, so this bind must come while gpuVao is
    // bound and must not be undone before gpuVao is released.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.gpuIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)),
                 m.indices.data(), GL_STATIC_DRAW);
    // A mat4 attribute takes four locations, 3 to 6, one column each at offsets 0, 16, 32 and 48.
    // Divisor 1 steps them once per instance. The vertex array remembers instanceVbo, so each
    // batch only refills that buffer and need not set the pointers again.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (int i = 0; i < 4; ++i) {
      glEnableVertexAttribArray(3 + i);
      glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4), reinterpret_cast<void*>(sizeof(Vec4) * i));
      glVertexAttribDivisor(3 + i, 1);
    }
    glBindVertexArray(0);
    m.gpuGeneration = gGeneration;
    m.gpuVersion = m.version;
  }

  // Makes the layer (again, at a new size) and draws into it.
  void BindLayer(int w, int h) {
    if (!layerFbo || layerW != w || layerH != h) {
      if (!layerFbo) {
        glGenFramebuffers(1, &layerFbo);
        glGenTextures(1, &layerTex);
      }
      glBindTexture(GL_TEXTURE_2D, layerTex);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glBindFramebuffer(GL_FRAMEBUFFER, layerFbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layerTex, 0);
      layerW = w;
      layerH = h;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, layerFbo);
  }

  std::vector<Vertex2D> uiScratch;  // a list's vertices with its layers' quads after them

  GLuint TextureId(const Texture* t) {
    if (!t || t->width <= 0 || t->height <= 0) return whiteTex;
    bool same = t->gpuGeneration == gGeneration;
    if (same && t->gpuId && t->gpuVersion == t->version) return t->gpuId;
    // The pixels of a texture that can make them again are the renderer's to make and let go.
    Texture& pixels = const_cast<Texture&>(*t);
    std::string error;
    if (!pixels.Pixels(&error)) {
      if (pixels.refill) {
        Log::Error("texture " + t->path + " cannot be drawn: " + error);
        pixels.refill = nullptr;  // said once; drawn white from now on
      }
      return whiteTex;
    }
    if (!same || !t->gpuId) glGenTextures(1, &t->gpuId);
    glBindTexture(GL_TEXTURE_2D, t->gpuId);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->rgba.data());
    GLint filter = t->pointFilter ? GL_NEAREST : GL_LINEAR;
    if (t->mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    // The nearest mipmap, filtered: half the reads of blending two, and a software rasteriser
    // pays per read on a ground that covers half the screen.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t->mipmaps ? GL_LINEAR_MIPMAP_NEAREST : filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    const GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    t->gpuGeneration = gGeneration;
    t->gpuVersion = t->version;
    if (pixels.refill) std::vector<uint8_t>().swap(pixels.rgba);  // the card has them
    return t->gpuId;
  }

  // For programs that take the raw start and end, as the particle one does. glUniform writes to
  // the program in use, so glUseProgram must come first.
  void SetFog(GLint on, GLint color, GLint start, GLint end) {
    glUniform1i(on, RenderSettings::fog ? 1 : 0);
    glUniform3f(color, RenderSettings::fogColor.r, RenderSettings::fogColor.g, RenderSettings::fogColor.b);
    glUniform1f(start, RenderSettings::fogStartDistance);
    glUniform1f(end, RenderSettings::fogEndDistance);
  }
};

void Renderer::Impl::DrawSky(const Mat4& viewProj, const Vec3& eye) {
  Sky& sky = RenderSettings::sky;
  if (!sky.panorama) sky.panorama = SkyPanorama(sky);
  // One sky is seen at a time: the one drawn before gives up its 4 MiB on the card (a theme that
  // comes back is painted again).
  if (auto before = skyOnCard.lock(); before && before != sky.panorama && before->gpuId) {
    if (before->gpuGeneration == gGeneration) glDeleteTextures(1, &before->gpuId);
    before->gpuId = 0;
  }
  skyOnCard = sky.panorama;
  glUseProgram(skyProg);
  const Mat4 inv = glm::inverse(viewProj);
  glUniformMatrix4fv(su.invViewProj, 1, GL_FALSE, &inv[0][0]);
  glUniform3fv(su.eye, 1, &eye[0]);
  // The sky is drawn down to where the view looks a little below the panorama's bottom (lower,
  // the ground covers it): the lowest such screen height along the left, middle and right.
  float bottom = 1.0f;
  for (float x : {-1.0f, 0.0f, 1.0f}) {
    float y = 1.0f;
    for (int i = 0; i <= 64; ++i) {
      const float ny = 1.0f - 2.0f * static_cast<float>(i) / 64.0f;
      const Vec4 far = inv * Vec4(x, ny, 1.0f, 1.0f);
      const Vec3 ray = Vec3(far) - eye * far.w;
      if (glm::dot(ray, ray) <= 0 || ray.y / glm::length(ray) < kSkyPanoramaBottom - 0.02f) break;
      y = ny;
    }
    bottom = std::min(bottom, y - 2.0f / 64.0f);
  }
  glUniform1f(su.bottom, std::max(-1.0f, bottom));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, TextureId(sky.panorama.get()));
  glUniform1i(su.pano, 0);
  glUniform2f(su.panoRange, kSkyPanoramaBottom, kSkyPanoramaTop);
  glUniform3f(su.zenith, sky.zenith.r, sky.zenith.g, sky.zenith.b);
  glUniform3f(su.horizon, sky.horizon.r, sky.horizon.g, sky.horizon.b);
  const Vec3 sun = glm::normalize(sky.sunDirection);
  glUniform3fv(su.sunDir, 1, &sun[0]);
  glUniform3f(su.sunColor, sky.sunColor.r, sky.sunColor.g, sky.sunColor.b);
  // The glow's own falloff is about exp(-angle / (3 size)); as a function of 1 - cos(angle) near
  // the sun that is about exp(-(1 - cos) / (size^2 / 2)) with size in radians, spread wider.
  const float size = std::max(sky.sunSize, 0.05f) * 3.0f * 3.14159265f / 180.0f;
  glUniform1f(su.sunSpread, 2.0f / (size * size));
  const float pulse = std::clamp(sky.pulse, 0.0f, 1.0f);
  glUniform1f(su.glowPulse, sky.sunGlow * 0.6f * pulse);
  glUniform1f(su.windowPulse, 0.6f * pulse);
  glDisable(GL_CULL_FACE);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glBindVertexArray(skyVao);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

bool Renderer::Init(std::string* error) {
  std::string err;
  Impl& d = *impl_;
  bool linked = true;
  for (int v = 0; v < kMeshVariants && linked; ++v) {
    const std::initializer_list<std::pair<const char*, bool>> defines{{"TEXTURED", (v & kTextured) != 0},
                                                                      {"PIXEL_FOG", (v & kPixelFog) != 0}};
    const std::string vs = WithDefines(kMeshVs, defines), fs = WithDefines(kMeshFs, defines);
    d.meshProgs[v] = Link(vs.c_str(), fs.c_str(), &err);
    linked = d.meshProgs[v] != 0;
  }
  if (linked) d.particleProg = Link(kParticleVs, kParticleFs, &err);
  if (d.particleProg) d.uiProg = Link(k2dVs, k2dFs, &err);
  if (d.uiProg) d.skyProg = Link(kSkyVs, kSkyFs, &err);
  if (!d.skyProg) {
    if (error) *error = err;
    return false;
  }
  ++gGeneration;
  auto U = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
  for (int v = 0; v < kMeshVariants; ++v) {
    const GLuint p = d.meshProgs[v];
    d.mus[v] = {U(p, "uViewProj"), U(p, "uView"),     U(p, "uColor"),    U(p, "uEmission"),   U(p, "uTex"),
                U(p, "uUseTex"),   U(p, "uUnlit"),    U(p, "uLightDir"), U(p, "uLightColor"), U(p, "uAmbient"),
                U(p, "uFog"),      U(p, "uFogColor"), U(p, "uFogNear"),  U(p, "uFogScale"),   U(p, "uWorldTiling")};
  }
  d.pu = {U(d.particleProg, "uView"),     U(d.particleProg, "uProj"),  U(d.particleProg, "uTex"),
          U(d.particleProg, "uUseTex"),   U(d.particleProg, "uFog"),   U(d.particleProg, "uFogColor"),
          U(d.particleProg, "uFogStart"), U(d.particleProg, "uFogEnd")};
  d.uiScreen = U(d.uiProg, "uScreen");
  d.uiTex = U(d.uiProg, "uTex");
  {
    const GLuint p = d.skyProg;
    d.su = {U(p, "uInvViewProj"), U(p, "uEye"),       U(p, "uBottom"),    U(p, "uPano"),
            U(p, "uPanoRange"),   U(p, "uZenith"),    U(p, "uHorizon"),   U(p, "uSunDir"),
            U(p, "uSunColor"),    U(p, "uSunSpread"), U(p, "uGlowPulse"), U(p, "uWindowPulse")};
    glGenVertexArrays(1, &d.skyVao);
  }

  glGenBuffers(1, &d.instanceVbo);

  glGenVertexArrays(1, &d.particleVao);
  glBindVertexArray(d.particleVao);
  glGenBuffers(1, &d.particleVbo);
  glBindBuffer(GL_ARRAY_BUFFER, d.particleVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
  glVertexAttribDivisor(0, 1);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));
  glVertexAttribDivisor(1, 1);

  glGenVertexArrays(1, &d.uiVao);
  glBindVertexArray(d.uiVao);
  glGenBuffers(1, &d.uiVbo);
  glBindBuffer(GL_ARRAY_BUFFER, d.uiVbo);
  glGenBuffers(1, &d.uiIbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.uiIbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D),
                        reinterpret_cast<void*>(offsetof(Vertex2D, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<void*>(offsetof(Vertex2D, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex2D),
                        reinterpret_cast<void*>(offsetof(Vertex2D, color)));
  glBindVertexArray(0);

  glGenTextures(1, &d.whiteTex);
  glBindTexture(GL_TEXTURE_2D, d.whiteTex);
  const uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  d.defaultMaterial.name = "Default";
  d.defaultMaterial.color = {0.8f, 0.8f, 0.8f, 1};
  ready_ = true;
  return true;
}

std::shared_ptr<Texture> MakeDroppableTexture() {
  return std::shared_ptr<Texture>(new Texture, [](Texture* t) {
    if (t->gpuId) {
      std::lock_guard<std::mutex> lock(gDroppedMutex);
      gDropped.emplace_back(t->gpuId, t->gpuGeneration);
    }
    delete t;
  });
}

void Renderer::BeginFrame(int width, int height) {
  Impl& d = *impl_;
  DeleteDroppedTextures();
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  stats_ = {};
  if (!d.fbo || d.fbW != width_ || d.fbH != height_) {
    if (!d.fbo) {
      glGenFramebuffers(1, &d.fbo);
      glGenRenderbuffers(1, &d.colorRb);
      glGenRenderbuffers(1, &d.depthRb);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, d.colorRb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    glBindRenderbuffer(GL_RENDERBUFFER, d.depthRb);
    // Depth alone: nothing draws with a stencil, and a combined buffer makes every depth write
    // keep the stencil bits beside it.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
    glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, d.colorRb);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, d.depthRb);
    d.fbW = width_;
    d.fbH = height_;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
  glViewport(0, 0, width_, height_);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Renderer::RenderScene(bool overUI) {
  Impl& d = *impl_;
  float aspect = static_cast<float>(width_) / static_cast<float>(height_);
  Light* light = Light::main();
  Vec3 lightDir = light ? glm::normalize(light->direction()) : Vec3(0, -1, 0);
  Vec3 lightColor = light ? Vec3(light->color) * light->intensity : Vec3(0);
  Vec3 ambient = Vec3(RenderSettings::ambientLight);

  for (Camera* cam : Camera::AllCameras()) {
    if (cam->overUI != overUI) continue;
    const uint32_t mask = static_cast<uint32_t>(cam->cullingMask);
    auto seen = [mask](const GameObject* go) { return (mask >> (static_cast<unsigned>(go->layer) & 31u)) & 1u; };
    if (cam->clearFlags == CameraClearFlags::SolidColor) {
      const Color& bg = cam->backgroundColor;
      glClearColor(bg.r, bg.g, bg.b, 1);
      glDepthMask(GL_TRUE);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam->clearFlags == CameraClearFlags::DepthOnly) {
      glDepthMask(GL_TRUE);
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    Mat4 view = cam->ViewMatrix();
    Mat4 proj = cam->ProjectionMatrix(aspect);
    Mat4 viewProj = proj * view;
    Frustum fr;
    fr.From(viewProj);
    // With fog on, what lies past the fog's end is the fog colour anyway.
    float farVisible = cam->farClipPlane;
    // The scene's fog belongs to the scene's cameras, not to one drawn over the UI.
    if (RenderSettings::fog && RenderSettings::fogEndDistance > 0 && !overUI)
      farVisible = std::min(farVisible, RenderSettings::fogEndDistance);
    Vec3 eye = cam->transform()->position();
    const bool fogged = RenderSettings::fog && !overUI;
    const float fogStart = RenderSettings::fogStartDistance, fogEnd = RenderSettings::fogEndDistance;

    // Gather instances by (mesh, material).
    for (auto& b : d.batches) b.instances.clear();
    for (MeshRenderer* r : MeshRenderer::Active()) {
      if (!seen(r->gameObject())) continue;
      MeshFilter* f = r->filter();
      const Mesh* mesh = f ? f->sharedMesh() : nullptr;
      if (!mesh || mesh->indices.empty()) continue;
      const Material* mat = r->sharedMaterial() ? r->sharedMaterial() : &d.defaultMaterial;
      const Mat4& m = r->transform()->localToWorldMatrix();
      Vec3 localCentre = (mesh->boundsMin + mesh->boundsMax) * 0.5f;
      float localRadius = glm::length(mesh->boundsMax - mesh->boundsMin) * 0.5f;
      float scale = std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
      Vec3 centre = Vec3(m * Vec4(localCentre, 1));
      float radius = localRadius * scale;
      if (!fr.Sees(centre, radius) || glm::length(centre - eye) - radius > farVisible) {
        ++stats_.culled;
        continue;
      }
      const bool pixelFog = fogged && !VertexFogHolds(glm::length(centre - eye), radius, fogStart, fogEnd);
      const BatchKey key{mesh, mat, pixelFog};
      auto it = d.batchIndex.find(key);
      if (it == d.batchIndex.end() || d.batches[it->second].mesh != mesh || d.batches[it->second].material != mat ||
          d.batches[it->second].pixelFog != pixelFog) {
        d.batches.push_back({mesh, mat, {}, pixelFog});
        it = d.batchIndex.insert_or_assign(key, d.batches.size() - 1).first;
      }
      d.batches[it->second].instances.push_back(m);
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Meshes wind their outside faces clockwise as seen on screen.
    glFrontFace(GL_CW);
    {
      // The fog factor is clamp(near - distance * scale): (end - d) / (end - start), or a step at
      // the end when the two meet; off (or over the UI) it is 1 everywhere.
      float nearTerm = 1.0f, scale = 0.0f;
      if (fogged) {
        scale = fogEnd > fogStart ? 1.0f / (fogEnd - fogStart) : 1e30f;
        nearTerm = fogEnd * scale;
      }
      for (int v = 0; v < kMeshVariants; ++v) {
        const Impl::MeshUniforms& mu = d.mus[v];
        glUseProgram(d.meshProgs[v]);
        glUniformMatrix4fv(mu.viewProj, 1, GL_FALSE, &viewProj[0][0]);
        glUniformMatrix4fv(mu.view, 1, GL_FALSE, &view[0][0]);
        glUniform3fv(mu.lightDir, 1, &lightDir[0]);
        glUniform3fv(mu.lightColor, 1, &lightColor[0]);
        glUniform3fv(mu.ambient, 1, &ambient[0]);
        glUniform1i(mu.tex, 0);
        glUniform3f(mu.fogColor, RenderSettings::fogColor.r, RenderSettings::fogColor.g, RenderSettings::fogColor.b);
        glUniform1f(mu.fogStart, nearTerm);
        glUniform1f(mu.fogEnd, scale);
      }
    }
    auto variant = [](const Batch& b) { return (b.material->texture ? kTextured : 0) | (b.pixelFog ? kPixelFog : 0); };
    int bound = -1;  // the program in use: switched only between variants
    glActiveTexture(GL_TEXTURE0);
    for (int pass = 0; pass < 2; ++pass) {
      bool transparent = pass == 1;
      if (transparent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
      } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
      }
      d.drawOrder.clear();
      for (size_t i = 0; i < d.batches.size(); ++i)
        if (!d.batches[i].instances.empty() && d.batches[i].material->transparent == transparent)
          d.drawOrder.push_back(i);
      // Opaque batches of fog per pixel are the huge ones (a ground plane): drawn last, the depth
      // test turns away most of their pixels before they are shaded. Transparent batches keep
      // their order, which is their blending order.
      std::stable_sort(d.drawOrder.begin(), d.drawOrder.end(), [&](size_t a, size_t b) {
        const Batch &x = d.batches[a], &y = d.batches[b];
        return transparent ? (variant(x) & kTextured) < (variant(y) & kTextured) : variant(x) < variant(y);
      });
      for (size_t i : d.drawOrder) {
        const Batch& b = d.batches[i];
        d.UploadMesh(*b.mesh);
        const Material& mat = *b.material;
        const int v = variant(b);
        const Impl::MeshUniforms& mu = d.mus[v];
        if (bound != v) {
          glUseProgram(d.meshProgs[v]);
          bound = v;
        }
        glUniform4fv(mu.color, 1, &mat.color[0]);
        glUniform3f(mu.emission, mat.emission.r, mat.emission.g, mat.emission.b);
        glUniform1i(mu.unlit, mat.unlit ? 1 : 0);
        if (v & kTextured) {
          glBindTexture(GL_TEXTURE_2D, d.TextureId(mat.texture.get()));
          glUniform1f(mu.worldTiling, mat.worldTiling);
        }
        glBindBuffer(GL_ARRAY_BUFFER, d.instanceVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.instances.size() * sizeof(Mat4)), b.instances.data(),
                     GL_STREAM_DRAW);
        glBindVertexArray(b.mesh->gpuVao);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(b.mesh->indices.size()), GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(b.instances.size()));
        ++stats_.drawCalls;
        ++stats_.batches;
        stats_.instances += static_cast<int>(b.instances.size());
        stats_.triangles +=
            static_cast<long long>(b.mesh->indices.size() / 3) * static_cast<long long>(b.instances.size());
      }
      // The sky fills what the opaque scene left, before anything blends over it.
      if (pass == 0 && RenderSettings::sky.enabled && !overUI) {
        d.DrawSky(viewProj, eye);
        bound = -1;
        ++stats_.drawCalls;
        stats_.triangles += 2;
      }
    }
    // Batches that stayed empty this frame are dropped so the table follows the scene.
    std::erase_if(d.batches, [](const Batch& b) { return b.instances.empty(); });
    d.batchIndex.clear();
    for (size_t i = 0; i < d.batches.size(); ++i)
      d.batchIndex[{d.batches[i].mesh, d.batches[i].material, d.batches[i].pixelFog}] = i;

    // Particles: camera-facing quads, blended, not writing depth.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glUseProgram(d.particleProg);
    glUniformMatrix4fv(d.pu.view, 1, GL_FALSE, &view[0][0]);
    glUniformMatrix4fv(d.pu.proj, 1, GL_FALSE, &proj[0][0]);
    glUniform1i(d.pu.tex, 0);
    d.SetFog(d.pu.fog, d.pu.fogColor, d.pu.fogStart, d.pu.fogEnd);
    if (overUI) glUniform1i(d.pu.fog, 0);
    glBindVertexArray(d.particleVao);
    for (ParticleSystem* ps : ParticleSystem::Active()) {
      if (ps->particles().empty() || !seen(ps->gameObject())) continue;
      d.particleData.clear();
      bool local = ps->simulationSpace == ParticleSystemSimulationSpace::Local;
      const Mat4& m = ps->transform()->localToWorldMatrix();
      for (const Particle& p : ps->particles()) {
        Vec3 pos = local ? Vec3(m * Vec4(p.position, 1)) : p.position;
        d.particleData.insert(d.particleData.end(),
                              {pos.x, pos.y, pos.z, p.size, p.color.r, p.color.g, p.color.b, p.color.a});
      }
      const Material* mat = ps->material.get();
      glUniform1i(d.pu.useTex, mat && mat->texture ? 1 : 0);
      glBindTexture(GL_TEXTURE_2D, d.TextureId(mat ? mat->texture.get() : nullptr));
      glBindBuffer(GL_ARRAY_BUFFER, d.particleVbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.particleData.size() * sizeof(float)),
                   d.particleData.data(), GL_STREAM_DRAW);
      glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, static_cast<GLsizei>(ps->particles().size()));
      ++stats_.drawCalls;
      stats_.particles += ps->particleCount();
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glBindVertexArray(0);
}

void Renderer::Draw2D(const DrawList2D& list) {
  Impl& d = *impl_;
  if (list.commands.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Straight alpha; keep the frame's alpha opaque for screenshots. In a layer the alpha adds up
  // (the layer ends up premultiplied), and the layer goes over the frame premultiplied.
  auto frameBlend = [] { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE); };
  frameBlend();
  glUseProgram(d.uiProg);
  glUniform2f(d.uiScreen, static_cast<float>(width_), static_cast<float>(height_));
  glUniform1i(d.uiTex, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(d.uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, d.uiVbo);
  // Each layer is laid over the frame as one quad over the whole of it, at the layer's opacity in
  // every channel of the quad's colour: those quads follow the list's own vertices.
  const std::vector<Vertex2D>* vertices = &list.vertices;
  for (const DrawCommand2D& c : list.commands) {
    if (c.kind != DrawCommand2D::Kind::EndLayer) continue;
    if (vertices != &d.uiScratch) {
      d.uiScratch = list.vertices;
      vertices = &d.uiScratch;
    }
    uint32_t packed = PackColor(Color(c.layerAlpha, c.layerAlpha, c.layerAlpha, c.layerAlpha));
    float w = static_cast<float>(width_), h = static_cast<float>(height_);
    for (Vec2 corner : {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)})
      d.uiScratch.push_back({corner * Vec2(w, h), corner, packed});
  }
  GLint layerQuad = static_cast<GLint>(list.vertices.size());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices->size() * sizeof(Vertex2D)), vertices->data(),
               GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.uiIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint32_t)),
               list.indices.data(), GL_STREAM_DRAW);
  bool inLayer = false;
  for (const DrawCommand2D& c : list.commands) {
    if (c.kind == DrawCommand2D::Kind::BeginLayer && !inLayer) {
      d.BindLayer(width_, height_);
      glDisable(GL_SCISSOR_TEST);
      glClearColor(0, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      inLayer = true;
      continue;
    }
    if (c.kind == DrawCommand2D::Kind::EndLayer && inLayer) {
      inLayer = false;
      glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
      glDisable(GL_SCISSOR_TEST);
      glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
      glBindTexture(GL_TEXTURE_2D, d.layerTex);
      glDrawArrays(GL_TRIANGLE_FAN, layerQuad, 4);
      layerQuad += 4;
      ++stats_.drawCalls;
      frameBlend();
      continue;
    }
    if (c.indexCount == 0) continue;
    if (c.clip) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(static_cast<GLint>(std::floor(c.clipRect.x)), static_cast<GLint>(std::floor(c.clipRect.y)),
                static_cast<GLsizei>(std::ceil(c.clipRect.z)), static_cast<GLsizei>(std::ceil(c.clipRect.w)));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glBindTexture(GL_TEXTURE_2D, d.TextureId(c.texture));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(c.firstIndex) * sizeof(uint32_t)));
    ++stats_.drawCalls;
  }
  if (inLayer) glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

void Renderer::Present(int windowWidth, int windowHeight) {
  Impl& d = *impl_;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, windowWidth, windowHeight);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Stretches the frame over the whole window, so a different aspect ratio distorts it. Both sides
  // count from the bottom left, so nothing is flipped.
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
}

void Renderer::Finish() { glFinish(); }

// Waits for the drawing to finish, and needs an earlier BeginFrame, which creates the framebuffer
// and sets the size.
Pixels Renderer::ReadPixels() const {
  Pixels img;
  img.width = width_;
  img.height = height_;
  // Holds the frame in GL's row order first; with 3 rows, row 0 of the result is copied from row 2
  // here.
  std::vector<uint8_t> up(static_cast<size_t>(width_) * height_ * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
  // GL reads bottom up; images are stored top down.
  img.rgba.resize(up.size());
  size_t row = static_cast<size_t>(width_) * 4;
  for (int y = 0; y < height_; ++y)
    std::memcpy(&img.rgba[static_cast<size_t>(y) * row], &up[static_cast<size_t>(height_ - 1 - y) * row], row);
  return img;
}

}  // namespace engine
