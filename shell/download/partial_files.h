#pragma once
// The hidden files the resumable per-file downloads keep beside an archive's final place in the
// zip directory until the archive is whole: ".<name>.download" (the one-at-a-time download,
// resumed from its end) and ".<name>.ranged" with its record ".<name>.ranged.parts" (the split
// download, resumed part by part). The version reply chooses the method anew at every start, so
// a method can find the others' files for its archive; once an archive is in place, by whichever
// method, RemoveAll drops them all, so none stays behind hidden.

#include <string>

namespace VuRaRu::Download {

class PartialFiles {
 public:
  static std::string ResumedPath(const std::string& archivePath);
  static std::string RangedPath(const std::string& archivePath);
  static std::string RangedRecordPath(const std::string& archivePath);
  // Removes whichever of the three exist; a file that cannot be removed is left (logged).
  static void RemoveAll(const std::string& archivePath);
};

}  // namespace VuRaRu::Download
