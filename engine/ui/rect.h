#pragma once
// An axis-aligned rectangle: position of its minimum corner and its size (a negative size is
// kept as given; min/max read the true extremes).

#include <algorithm>

#include "engine/ui/vector2.h"

namespace engine {

struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}
  static Rect MinMax(const Vector2& min, const Vector2& max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }

  Vector2 position() const { return {x, y}; }
  Vector2 size() const { return {width, height}; }
  Vector2 min() const { return {std::min(x, x + width), std::min(y, y + height)}; }
  Vector2 max() const { return {std::max(x, x + width), std::max(y, y + height)}; }
  Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  float xMin() const { return min().x; }
  float yMin() const { return min().y; }
  float xMax() const { return max().x; }
  float yMax() const { return max().y; }

  // Edges included, so neighbouring rectangles that share an edge both contain it.
  bool Contains(const Vector2& p) const {
    const Vector2 lo = min();
    const Vector2 hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
  }
  bool Overlaps(const Rect& o) const {
    return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
  }
  // Position of a normalised point (0,0 = min corner, 1,1 = max corner).
  Vector2 PointAt(const Vector2& normalized) const { return {x + width * normalized.x, y + height * normalized.y}; }
};

inline bool operator==(const Rect& a, const Rect& b) { return a.position() == b.position() && a.size() == b.size(); }

}  // namespace engine
