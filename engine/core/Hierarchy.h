#pragma once
// A count of changes to the shape of the live object tree: an object or a component added or
// removed, a parent or a sibling order changed, an object or a behaviour switched on or off.
// What is found by walking the tree (a rect's parent rect, a collider's body, the UI's drawing
// order) is kept with the count it was found at and looked up again only when the count moved.
#include <cstdint>

namespace engine {

namespace detail {
inline uint64_t gHierarchyVersion = 1;
}

inline uint64_t HierarchyVersion() { return detail::gHierarchyVersion; }
inline void HierarchyChanged() { ++detail::gHierarchyVersion; }

}  // namespace engine
