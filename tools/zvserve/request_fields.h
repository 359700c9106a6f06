#pragma once
// The form fields of a request as the services see them: query parameters, a URL-encoded body
// and the text parts of a multipart body in one object; file parts listed apart.

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace zvserve {

// {"name": "value", ...}; a name sent twice keeps its last value.
nlohmann::json FormFields(const httplib::Request& request);

// [{"name": .., "filename": .., "content_type": .., "size": N, "md5": ".."}, ...] for the parts
// that carry a file name.
nlohmann::json FileParts(const httplib::Request& request);

// Text that came from outside may be any bytes; JSON output must stay valid UTF-8.
std::string DumpJson(const nlohmann::json& value);

}  // namespace zvserve
