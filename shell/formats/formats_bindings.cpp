// The manifest entry as the scripts see it.

#include "formats/formats_bindings.h"

#include "formats/file_entity.h"
#include "lua/class_builder.h"

namespace ZvFramework {

// The quoted names are the contract with the scripts: a C++ field can be renamed without touching
// them, but changing a string breaks script code. An entry built by a script starts with empty
// strings and zero size, module and offsets.
void BindFormatClasses(lua::Vm& vm) {
  lua::Class<FileEntity>(vm, "ZvFramework.FileEntity", "FileEntity")
      .Constructor<>()
      .Field("fileName", &FileEntity::fileName)
      .Field("filePath", &FileEntity::filePath)
      .Field("savePath", &FileEntity::savePath)
      .Field("fileUrl", &FileEntity::fileUrl)
      .Field("size", &FileEntity::size)
      .Field("md5", &FileEntity::md5)
      .Field("module", &FileEntity::module)
      .Field("check", &FileEntity::check)
      .Field("error", &FileEntity::error)
      .Field("startPos", &FileEntity::startPos)
      .Field("endPos", &FileEntity::endPos);
}

}  // namespace ZvFramework
