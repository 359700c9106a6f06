#pragma once
// Helpers shared by the services that answer JSON.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zvserve {

// Removes each of `keys` from `reply`, or, where the reply has no such key, from `entry` (the
// first element of the reply's list), so one list of names reaches both levels. A name that
// starts with "entry." is removed from the entry only (the update entry has a "version" key of
// its own, beside the reply's "version" list).
void DropKeys(nlohmann::ordered_json& reply, nlohmann::ordered_json& entry, const std::vector<std::string>& keys);

// A body that no JSON parser accepts, shaped like the error page of a misconfigured proxy.
inline constexpr const char* NOT_JSON_BODY = "<html><body><h1>502 Bad Gateway</h1></body></html>\n";

}  // namespace zvserve
