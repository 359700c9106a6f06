#pragma once

#include <string>
#include <string_view>

#include "engine/text/date_time.h"

namespace engine::text_detail {

// Formats a DateTime with the invariant culture: English month and day names, "AM"/"PM", "/" and
// ":" as separators. One letter is a standard format ("d" = "MM/dd/yyyy", "G" = "MM/dd/yyyy
// HH:mm:ss", "s", "o", "u", "t", "T", ...), anything longer a custom one built of yyyy yy y MMMM
// MMM MM M dddd ddd dd d HH H hh h mm m ss s f..fffffff F..FFFFFFF tt t, quoted or escaped
// literals and any other character taken as it stands. An empty format is "G". Throws
// std::invalid_argument for an unknown standard letter or a time-zone specifier.
std::string FormatDate(const DateTime& value, std::string_view format);

}  // namespace engine::text_detail
