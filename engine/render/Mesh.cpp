/*
 * Builds the procedural shapes as indexed triangle lists, and provides the bounds and merging that
 * compound shapes need. Each builder fills positions, normals and texture coordinates, winds its
 * triangles so that they face along the normals, and finishes by computing the bounds. RoadStrip
 * is put together from the simpler shapes through Append. Builtin hands out one shared copy of
 * each shape at its default size, made on first request.
 */
#include "engine/render/Mesh.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <mutex>

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979f;

// One flat quad; corners ordered so that cross(b - a, c - a) points along n.
void AddQuad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
  // The corners go round the quad in order and get their own four vertices, so neighbouring faces
  // can meet at a hard edge with different normals.
  auto base = static_cast<uint32_t>(m.vertices.size());
  m.vertices.push_back({a, n, {0, 0}});
  m.vertices.push_back({b, n, {1, 0}});
  m.vertices.push_back({c, n, {1, 1}});
  m.vertices.push_back({d, n, {0, 1}});
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

}  // namespace

void Mesh::RecalculateBounds() {
  if (vertices.empty()) {
    // An emptied mesh gets a point at the origin instead of keeping its old bounds.
    boundsMin = boundsMax = Vec3(0);
    return;
  }
  // Starting from a real vertex, not from zero, keeps the origin out of the bounds of a mesh that
  // lies away from it.
  boundsMin = boundsMax = vertices[0].position;
  for (auto& v : vertices) {
    boundsMin = glm::min(boundsMin, v.position);
    boundsMax = glm::max(boundsMax, v.position);
  }
}

// `other` has to be a different mesh, since this vertex array grows while the other one is walked.
// The index order is copied unchanged, so triangles keep facing outwards only if `m` does not
// mirror.
void Mesh::Append(const Mesh& other, const Mat4& m) {
  auto base = static_cast<uint32_t>(vertices.size());
  // The inverse transpose keeps normals perpendicular under uneven scaling: stretching X by 2
  // turns the direction (1, 1, 0) into (0.5, 1, 0), normalised below. `m` must be invertible, so
  // no axis may be scaled to zero.
  glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
  for (auto v : other.vertices) {
    v.position = Vec3(m * Vec4(v.position, 1.0f));
    v.normal = glm::normalize(nm * v.normal);
    vertices.push_back(v);
  }
  // The other mesh's indices count from its own first vertex, so they are shifted by the number of
  // vertices that were here before.
  for (uint32_t i : other.indices) indices.push_back(base + i);
  RecalculateBounds();
}

Mesh Mesh::Box(Vec3 size) {
  Mesh m;
  m.name = "Cube";
  Vec3 h = size * 0.5f;
  float x = h.x, y = h.y, z = h.z;
  // Six faces with four vertices each make 24 vertices and 36 indices.
  AddQuad(m, {-x, -y, z}, {x, -y, z}, {x, y, z}, {-x, y, z}, {0, 0, 1});       // +Z
  AddQuad(m, {x, -y, -z}, {-x, -y, -z}, {-x, y, -z}, {x, y, -z}, {0, 0, -1});  // -Z
  AddQuad(m, {x, -y, z}, {x, -y, -z}, {x, y, -z}, {x, y, z}, {1, 0, 0});       // +X
  AddQuad(m, {-x, -y, -z}, {-x, -y, z}, {-x, y, z}, {-x, y, -z}, {-1, 0, 0});  // -X
  AddQuad(m, {-x, y, z}, {x, y, z}, {x, y, -z}, {-x, y, -z}, {0, 1, 0});       // +Y
  AddQuad(m, {-x, -y, -z}, {x, -y, -z}, {x, -y, z}, {-x, -y, z}, {0, -1, 0});  // -Y
  m.RecalculateBounds();
  return m;
}

Mesh Mesh::Plane(Vec2 size, int subdivisions) {
  Mesh m;
  m.name = "Plane";
  // At least one cell, which also keeps the divisions by `n` valid.
  int n = subdivisions < 1 ? 1 : subdivisions;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      float u = static_cast<float>(i) / n, v = static_cast<float>(j) / n;
      m.vertices.push_back({{(u - 0.5f) * size.x, 0, (v - 0.5f) * size.y}, {0, 1, 0}, {u, v}});
    }
  // Vertices lie row by row, n + 1 to a row: with n = 2 there are 9, and at(1, 2) is 7.
  auto at = [n](int i, int j) { return static_cast<uint32_t>(j * (n + 1) + i); };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      for (uint32_t k : {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i + 1, j)})
        m.indices.push_back(k);
    }
  m.RecalculateBounds();
  return m;
}

Mesh Mesh::Quad(Vec2 size) {
  Mesh m;
  m.name = "Quad";
  float x = size.x * 0.5f, y = size.y * 0.5f;
  // The corners start on the +X side, because this order makes the cross product point along -Z.
  AddQuad(m, {x, -y, 0}, {-x, -y, 0}, {-x, y, 0}, {x, y, 0}, {0, 0, -1});
  m.RecalculateBounds();
  return m;
}

Mesh Mesh::Cylinder(float radius, float height, int segments) {
  Mesh m;
  m.name = "Cylinder";
  int s = segments < 3 ? 3 : segments;
  float h = height * 0.5f;
  for (int i = 0; i < s; ++i) {
    // Angles start at +Z and turn towards +X; the side and cap windings below depend on that
    // direction.
    float a0 = 2 * kPi * i / s, a1 = 2 * kPi * (i + 1) / s;
    Vec3 p0(std::sin(a0) * radius, 0, std::cos(a0) * radius), p1(std::sin(a1) * radius, 0, std::cos(a1) * radius);
    // The side normals point straight out at each edge, so adjoining segments shade as one round
    // surface. The radius must not be zero, or there is no direction to normalise.
    Vec3 n0 = glm::normalize(Vec3(p0.x, 0, p0.z)), n1 = glm::normalize(Vec3(p1.x, 0, p1.z));
    auto base = static_cast<uint32_t>(m.vertices.size());
    float u0 = static_cast<float>(i) / s, u1 = static_cast<float>(i + 1) / s;
    m.vertices.push_back({p0 + Vec3(0, -h, 0), n0, {u0, 0}});
    m.vertices.push_back({p1 + Vec3(0, -h, 0), n1, {u1, 0}});
    m.vertices.push_back({p1 + Vec3(0, h, 0), n1, {u1, 1}});
    m.vertices.push_back({p0 + Vec3(0, h, 0), n0, {u0, 1}});
    for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + k);
    // Caps as fans around the centre.
    auto c = static_cast<uint32_t>(m.vertices.size());
    // The caps repeat the rim positions with vertical normals, which keeps the rim sharp. Each
    // segment thus adds 10 vertices and 12 indices.
    m.vertices.push_back({{0, h, 0}, {0, 1, 0}, {0.5f, 0.5f}});
    m.vertices.push_back({p0 + Vec3(0, h, 0), {0, 1, 0}, {0, 0}});
    m.vertices.push_back({p1 + Vec3(0, h, 0), {0, 1, 0}, {1, 0}});
    for (uint32_t k : {0u, 1u, 2u}) m.indices.push_back(c + k);
    c = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back({{0, -h, 0}, {0, -1, 0}, {0.5f, 0.5f}});
    m.vertices.push_back({p0 + Vec3(0, -h, 0), {0, -1, 0}, {0, 0}});
    m.vertices.push_back({p1 + Vec3(0, -h, 0), {0, -1, 0}, {1, 0}});
    // Swapping the last two corners turns this cap to face down.
    for (uint32_t k : {0u, 2u, 1u}) m.indices.push_back(c + k);
  }
  m.RecalculateBounds();
  return m;
}

Mesh Mesh::Sphere(float radius, int rings, int segments) {
  Mesh m;
  m.name = "Sphere";
  int r = rings < 2 ? 2 : rings, s = segments < 3 ? 3 : segments;
  for (int j = 0; j <= r; ++j) {
    // `phi` runs from the bottom pole (y = -radius) to the top one, so v rises with height.
    float v = static_cast<float>(j) / r, phi = v * kPi;
    for (int i = 0; i <= s; ++i) {
      // The last column repeats the position of the first with u = 1 instead of 0; sharing one
      // vertex would squeeze the whole texture backwards into the last segment.
      float u = static_cast<float>(i) / s, th = u * 2 * kPi;
      Vec3 n(std::sin(phi) * std::sin(th), -std::cos(phi), std::sin(phi) * std::cos(th));
      m.vertices.push_back({n * radius, n, {u, v}});
    }
  }
  // Each row holds s + 1 vertices because of that repeated column. In the pole rows they all fall
  // on practically one point, so one triangle of each cell there has no real area.
  auto at = [s](int i, int j) { return static_cast<uint32_t>(j * (s + 1) + i); };
  for (int j = 0; j < r; ++j)
    for (int i = 0; i < s; ++i)
      for (uint32_t k : {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)})
        m.indices.push_back(k);
  m.RecalculateBounds();
  return m;
}

Mesh Mesh::RoadStrip(float width, float length, int segments, float curbWidth, float curbHeight) {
  // Serves for one segment or fewer; more segments replace it with a strip cut along its length
  // only.
  Mesh m = Plane({width, length}, 1);
  if (segments > 1) {
    m = Mesh{};
    int n = segments;
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= 1; ++i) {
        float u = static_cast<float>(i), v = static_cast<float>(j) / n;
        // The strip is centred on the origin, from -length / 2 to length / 2, and v covers 0 to 1
        // once over the whole length.
        m.vertices.push_back({{(u - 0.5f) * width, 0, (v - 0.5f) * length}, {0, 1, 0}, {u, v}});
      }
    for (int j = 0; j < n; ++j) {
      // Two vertices per row, so row j starts at 2j: four segments make 10 vertices and 8
      // triangles.
      auto a = static_cast<uint32_t>(j * 2);
      for (uint32_t k : {a, a + 2, a + 3, a, a + 3, a + 1}) m.indices.push_back(k);
    }
  }
  if (curbWidth > 0) {
    Mesh curb = Box({curbWidth, curbHeight, length});
    // The curbs lie inside the road's width: with width 1 and curb 0.08 the centre is at 0.46,
    // covering 0.42 to 0.5. Raising the centred box by half its height stands it on y = 0.
    float x = width * 0.5f - curbWidth * 0.5f;
    m.Append(curb, glm::translate(Mat4(1), Vec3(-x, curbHeight * 0.5f, 0)));
    m.Append(curb, glm::translate(Mat4(1), Vec3(x, curbHeight * 0.5f, 0)));
  }
  m.name = "Road";
  m.RecalculateBounds();
  return m;
}

std::shared_ptr<Mesh> Mesh::Builtin(const std::string& name) {
  static std::mutex mu;
  static std::map<std::string, std::shared_ptr<Mesh>> cache;
  // Held through both lookup and building, so threads asking for the same name at once get the
  // same mesh.
  std::lock_guard lock(mu);
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  std::shared_ptr<Mesh> m;
  if (name == "Cube") m = std::make_shared<Mesh>(Box());
  else if (name == "Plane") m = std::make_shared<Mesh>(Plane());
  else if (name == "Quad") m = std::make_shared<Mesh>(Quad());
  else if (name == "Cylinder") m = std::make_shared<Mesh>(Cylinder());
  else if (name == "Sphere") m = std::make_shared<Mesh>(Sphere());
  else if (name == "Road") m = std::make_shared<Mesh>(RoadStrip());
  // The cache keeps its own reference, so a built-in mesh outlives its users, and a change made
  // through one pointer is seen by every holder. Unknown names are not stored and give null.
  if (m) cache[name] = m;
  return m;
}

}  // namespace engine
