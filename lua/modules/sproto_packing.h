#pragma once
// Zero-packing of sproto messages, as the game server speaks it on the wire.
//
// The input is taken in groups of 8 bytes (the last one padded with zeros). A group is written
// as a header byte whose bit i (least significant first) is set when byte i of the group is not
// zero, followed by the non-zero bytes in order. A header of 0xFF instead starts a raw run: a
// count byte N follows, then N + 1 groups (the one that started the run included) copied as they
// are, so a run holds at most 256 groups.

#include <string>
#include <string_view>

namespace lua::modules {

std::string SprotoPack(std::string_view input);

// Returns false and fills `error` when the input ends inside a group or a raw run. The output is
// always a multiple of 8 bytes long: the padding of the packed side comes back as zeros.
bool SprotoUnpack(std::string_view input, std::string& output, std::string& error);

}  // namespace lua::modules
