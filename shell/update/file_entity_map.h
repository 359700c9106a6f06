#pragma once
// Manifest entries by file name, kept in insertion order: the manifest's order is the order in
// which entries are listed, merged and written back.

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "download/file_entity.h"

namespace ZvFramework {

class FileEntityMap {
 public:
  // Adds, or replaces in place (the entry keeps its position).
  void Set(const std::string& name, FileEntityPtr entity) {
    auto [it, inserted] = m_index.try_emplace(name, m_items.size());
    if (inserted) {
      m_items.emplace_back(name, std::move(entity));
    } else {
      m_items[it->second].second = std::move(entity);
    }
  }
  FileEntityPtr Get(const std::string& name) const {
    auto it = m_index.find(name);
    return it == m_index.end() ? nullptr : m_items[it->second].second;
  }
  bool Contains(const std::string& name) const { return m_index.count(name) > 0; }
  bool Remove(const std::string& name) {
    auto it = m_index.find(name);
    if (it == m_index.end()) return false;
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(it->second));
    Reindex();
    return true;
  }
  void Clear() {
    m_items.clear();
    m_index.clear();
  }
  std::size_t Count() const { return m_items.size(); }
  bool Empty() const { return m_items.empty(); }

  auto begin() const { return m_items.begin(); }
  auto end() const { return m_items.end(); }

 private:
  void Reindex() {
    m_index.clear();
    for (std::size_t i = 0; i < m_items.size(); ++i) m_index[m_items[i].first] = i;
  }
  std::vector<std::pair<std::string, FileEntityPtr>> m_items;
  std::unordered_map<std::string, std::size_t> m_index;
};

}  // namespace ZvFramework
