#pragma once
// Triangle meshes in memory, and the procedural shapes the game is built from. The renderer
// uploads a mesh once (gpu ids below) and draws every renderer that shares it in one batch.
//
// Built-in meshes by name (what a MeshFilter's "mesh" field holds in a template):
//   "Cube"      1 x 1 x 1 box centred on the origin
//   "Plane"     1 x 1 square in XZ facing up (+Y)
//   "Quad"      1 x 1 square in XY facing the viewer (-Z)
//   "Cylinder"  diameter 1, height 1, axis Y, centred
//   "Sphere"    diameter 1
//   "Road"      a road piece: 1 wide (X), 1 long (Z), top at y = 0, with a thin curb at each side
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Math.h"

namespace engine {

struct Vertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
};

struct Mesh {
  std::string name;
  std::vector<Vertex> vertices;
  // Triangles wound so that cross(b - a, c - a) points out of the surface: clockwise seen from
  // outside in this left-handed, Y-up, Z-forward world.
  std::vector<uint32_t> indices;
  Vec3 boundsMin{0, 0, 0};
  Vec3 boundsMax{0, 0, 0};

  // Renderer side: uploaded buffers (0 until first drawn).
  mutable unsigned gpuVao = 0, gpuVbo = 0, gpuIbo = 0, gpuGeneration = 0;
  unsigned version = 0;  // bump after editing vertices of an uploaded mesh
  mutable unsigned gpuVersion = 0;

  void RecalculateBounds();
  // Appends another mesh transformed by `m` (builds compound shapes).
  void Append(const Mesh& other, const Mat4& m);

  static Mesh Box(Vec3 size = Vec3(1));
  static Mesh Plane(Vec2 size = Vec2(1), int subdivisions = 1);
  static Mesh Quad(Vec2 size = Vec2(1));
  static Mesh Cylinder(float radius = 0.5f, float height = 1.0f, int segments = 24);
  static Mesh Sphere(float radius = 0.5f, int rings = 12, int segments = 24);
  // A strip of road along +Z: `width` across, `length` long, top face at y = 0, with curbs of
  // `curbWidth` x `curbHeight` along both edges (none when curbWidth is 0).
  static Mesh RoadStrip(float width = 1.0f, float length = 1.0f, int segments = 1, float curbWidth = 0.08f,
                        float curbHeight = 0.06f);

  // The shared built-in mesh of that name; null when there is none.
  static std::shared_ptr<Mesh> Builtin(const std::string& name);
};

template <>
struct AssetLoader<Mesh> {
  // A built-in name, or a mesh file of the resources (Resources::LoadMesh).
  static std::shared_ptr<Mesh> Load(const std::string& path);
};

}  // namespace engine
