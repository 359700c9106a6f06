#pragma once
// Text forms of request data shared by the engine's web requests and the HTTP client.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Percent-encodes every byte but the unreserved ones (letters, digits, "-._~"); a space becomes
// "%20", which query strings and form bodies both read as a space.
std::string FormEscape(std::string_view text);

// "name=value&name=value", each side escaped, in the given order.
std::string EncodeFormFields(const FormFields& fields);

// Appends encoded fields to a URL's query: "?" when it has none yet, "&" otherwise.
std::string AppendQuery(std::string url, const std::string& encodedFields);

// Length of UTF-8 text in UTF-16 code units, the unit in which the system's text lengths are
// counted (a character outside the basic plane counts two). Invalid bytes count one each.
std::size_t TextLength(std::string_view utf8);

}  // namespace engine
