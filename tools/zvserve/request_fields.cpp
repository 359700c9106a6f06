/*
 * Turns the parameters and multipart parts of a request into JSON, with an empty file name telling
 * text fields from files, and serialises JSON that may hold foreign bytes.
 */
#include "request_fields.h"

#include "crypto/zv_util.h"

namespace zvserve {

nlohmann::json FormFields(const httplib::Request& request) {
  nlohmann::json fields = nlohmann::json::object();
  for (const auto& [name, value] : request.params) fields[name] = value;
  // Read after the parameters, so a text part replaces a parameter of the same name.
  for (const auto& [name, part] : request.files) {
    if (part.filename.empty()) fields[name] = part.content;
  }
  return fields;
}

nlohmann::json FileParts(const httplib::Request& request) {
  nlohmann::json files = nlohmann::json::array();
  for (const auto& [name, part] : request.files) {
    if (part.filename.empty()) continue;
    files.push_back({{"name", name},
                     {"filename", part.filename},
                     {"content_type", part.content_type},
                     {"size", part.content.size()},
                     {"md5", ZvFramework::ZVUtil::md5(part.content)}});
  }
  return files;
}

std::string DumpJson(const nlohmann::json& value) {
  // The default handler would throw on invalid UTF-8; this one writes U+FFFD instead.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace zvserve
