// The message buffer's byte layout is the wire protocol: integers little-endian, floating point
// big-endian, strings and blocks without a length of their own.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "net/byte_buffer.h"
#include "net/frame_reassembler.h"

namespace {

using ZvFramework::ByteBuffer;
using ZvFramework::FrameReassembler;
using Bytes = std::vector<uint8_t>;

// Pins down the bytes ByteBuffer writes and reads, and how FrameReassembler cuts a byte stream
// back into frames. The buffer tests compare output with literal bytes and then read a sequence
// back in the order it was written, as the data carries no type marks. A frame is a two-byte
// length followed by its payload. The reassembler tests feed frames in through Append, or through
// Space and then Commit, and collect what the callback receives; bytes that do not yet complete a
// frame stay buffered for a later call.
struct LayoutCase {
  const char* name;
  std::function<void(ByteBuffer&)> write;
  Bytes expected;
};

TEST(ByteBufferTest, WritesEachTypeInItsByteOrder) {
  const std::vector<LayoutCase> cases = {
      {"WriteInt(1)", [](ByteBuffer& b) { b.WriteInt(1); }, {0x01, 0x00, 0x00, 0x00}},
      {"WriteInt(-2)", [](ByteBuffer& b) { b.WriteInt(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"WriteShort(0x1234)", [](ByteBuffer& b) { b.WriteShort(0x1234); }, {0x34, 0x12}},
      {"WriteLong(-1)", [](ByteBuffer& b) { b.WriteLong(-1); }, Bytes(8, 0xFF)},
      {"WriteLong(0x0102030405060708)",
       [](ByteBuffer& b) { b.WriteLong(0x0102030405060708); },
       {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
      {"WriteFloat(1.0)", [](ByteBuffer& b) { b.WriteFloat(1.0f); }, {0x3F, 0x80, 0x00, 0x00}},
      {"WriteDouble(-2.0)", [](ByteBuffer& b) { b.WriteDouble(-2.0); }, {0xC0, 0x00, 0, 0, 0, 0, 0, 0}},
      {"WriteString(\"\\u00e9\")", [](ByteBuffer& b) { b.WriteString("\xC3\xA9"); }, {0xC3, 0xA9}},
      {"WriteByte then WriteBytes",
       [](ByteBuffer& b) {
         b.WriteByte(7);
         b.WriteBytes({1, 2});
       },
       {7, 1, 2}},
      {"WriteBuffer keeps zero bytes",
       [](ByteBuffer& b) { b.WriteBuffer(std::string_view("a\0b", 3)); },
       {'a', 0, 'b'}},
  };
  for (const auto& c : cases) {
    ByteBuffer buffer;
    c.write(buffer);
    EXPECT_EQ(buffer.ToBytes(), c.expected) << c.name;
    // buffLen describes the bytes a buffer was constructed from, so it stays 0 on one that is
    // written to, however much it holds.
    EXPECT_EQ(buffer.buffLen, 0) << c.name;
  }
}

TEST(ByteBufferTest, ReadsBackWhatWasWritten) {
  ByteBuffer out;
  // 200 and 65535 are above the signed range of their widths, so they come back intact only if
  // ReadByte and ReadShort treat the bits as unsigned. The int and long below cover negative
  // values.
  out.WriteByte(200);
  out.WriteShort(65535);
  out.WriteInt(std::numeric_limits<int32_t>::min());
  out.WriteLong(-1234567890123LL);
  out.WriteFloat(1.5f);
  out.WriteDouble(3.25);
  out.WriteString("h\xC3\xA9llo");
  out.WriteBytes({9, 8, 7});

  ByteBuffer in(out.ToBytes());
  // The sizes add up to 1 + 2 + 4 + 8 + 4 + 8 + 6 + 3 = 36 bytes.
  EXPECT_EQ(in.buffLen, static_cast<int32_t>(out.ToBytes().size()));
  EXPECT_EQ(in.ReadByte(), 200);
  EXPECT_EQ(in.ReadShort(), 65535);
  EXPECT_EQ(in.ReadInt(), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(in.ReadLong(), -1234567890123LL);
  EXPECT_EQ(in.ReadFloat(), 1.5f);
  EXPECT_EQ(in.ReadDouble(), 3.25);
  // The argument counts bytes, not characters: the accented letter takes two bytes in UTF-8, so
  // five characters need 6. The caller has to know this number, since none is stored.
  EXPECT_EQ(in.ReadString(6), "h\xC3\xA9llo");
  // Fewer bytes than asked when the data ends first.
  EXPECT_EQ(in.ReadBytes(10), (Bytes{9, 8, 7}));
  // ReadBytes may come up short, but a read of a single value at the end of the data throws.
  EXPECT_THROW(in.ReadByte(), std::out_of_range);
}

TEST(ByteBufferTest, RefusesReadsPastTheEndAndUseInTheWrongMode) {
  ByteBuffer in(Bytes{0x3F, 0x80, 0x00});
  // Three bytes are one short of a float. A refused read consumes nothing: after two of them,
  // ReadBuffer(3) still returns all three bytes.
  EXPECT_THROW(in.ReadFloat(), std::out_of_range);
  EXPECT_THROW(in.ReadBuffer(4), std::out_of_range);
  // The explicit length is needed because the literal ends in a zero byte, where construction from
  // a plain C string would stop.
  EXPECT_EQ(in.ReadBuffer(3), std::string("\x3F\x80\x00", 3));
  EXPECT_THROW(in.WriteInt(1), std::logic_error);

  ByteBuffer out;
  // The constructor fixes the mode: with bytes a buffer reads, without them it writes. Close ends
  // writing and ToBytes alike, so the bytes must be taken before it.
  EXPECT_THROW(out.ReadInt(), std::logic_error);
  out.WriteInt(5);
  out.Close();
  EXPECT_THROW(out.WriteInt(1), std::logic_error);
  EXPECT_THROW(out.ToBytes(), std::logic_error);
}

// One byte stream of frames, cut into reads in different ways: the frames that come out are
// always the same, whole and in order.
TEST(FrameReassemblerTest, DeliversTheSameFramesHoweverTheStreamIsCut) {
  // The 300-byte payload needs both bytes of the length prefix, and the empty one is a prefix
  // alone. Framed, they take 5 + 2 + 302 + 3 = 312 bytes.
  const std::vector<Bytes> payloads = {{1, 2, 3}, {}, Bytes(300, 0xAB), {4}};
  Bytes stream;
  for (const auto& p : payloads) {
    const Bytes frame = FrameReassembler::Frame(p);
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  // Single bytes split even the prefixes. Reads of 301 end inside the long payload, which spans
  // offsets 9 to 308, and leave 11 bytes for the second read.
  const std::vector<std::pair<const char*, size_t>> cuts = {
      {"one read", stream.size()}, {"single bytes", 1}, {"pairs", 2}, {"reads of 5", 5}, {"reads of 301", 301}};
  for (const auto& [name, step] : cuts) {
    FrameReassembler reassembler;
    std::vector<Bytes> frames;
    for (size_t at = 0; at < stream.size(); at += step) {
      // The last read may be shorter than the step: 312 bytes in reads of 5 leave 2.
      const size_t n = std::min(step, stream.size() - at);
      reassembler.Append(std::span<const uint8_t>(stream.data() + at, n),
                         [&](std::span<const uint8_t> p) { frames.emplace_back(p.begin(), p.end()); });
    }
    EXPECT_EQ(frames, payloads) << name;
    EXPECT_EQ(reassembler.Buffered(), 0u) << name;
  }
}

TEST(FrameReassemblerTest, KeepsAPrefixUntilItsPayloadArrives) {
  FrameReassembler reassembler;
  std::vector<Bytes> frames;
  const auto collect = [&](std::span<const uint8_t> p) { frames.emplace_back(p.begin(), p.end()); };
  // Announces a payload of 3 bytes. Buffered() counts the prefix too, so it reports 2 while the
  // payload is awaited.
  const Bytes prefix = {0x00, 0x03};
  reassembler.Append(prefix, collect);
  EXPECT_TRUE(frames.empty());
  EXPECT_EQ(reassembler.Buffered(), 2u);
  // An empty frame needs nothing behind it to be delivered.
  const Bytes rest = {7, 8, 9, 0x00, 0x00};
  reassembler.Append(rest, collect);
  EXPECT_EQ(frames, (std::vector<Bytes>{{7, 8, 9}, {}}));
  EXPECT_EQ(reassembler.Buffered(), 0u);
}

// The socket reads straight into the free space: receives that fill less than they asked for,
// frames that span receives, and a partial frame moved to the front while more arrives.
TEST(FrameReassemblerTest, ReceivesIntoItsSpaceAndCutsFramesInPlace) {
  // 65535 is the largest length a two-byte prefix can hold, so this covers the biggest frame as
  // well as the empty one.
  const std::vector<Bytes> payloads = {Bytes(700, 0x01), {2}, {}, Bytes(65535, 0x03), {4, 5}, Bytes(9000, 0x06)};
  Bytes stream;
  for (const auto& p : payloads) {
    const Bytes frame = FrameReassembler::Frame(p);
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  // `asked` is the space requested for a receive and `filled` the most it then delivers, as a
  // socket may return less than there is room for.
  struct Reads {
    const char* name;
    size_t asked;
    size_t filled;
  };
  for (const Reads& reads :
       {Reads{"full reads of 8 KiB", 8192, 8192}, Reads{"half-filled reads", 8192, 4096}, Reads{"reads of 3", 3, 3},
        Reads{"one byte of 256 KiB asked", 262144, 1}, Reads{"256 KiB reads", 262144, 262144}}) {
    FrameReassembler reassembler;
    std::vector<Bytes> frames;
    for (size_t at = 0; at < stream.size();) {
      // The space is requested again for each receive, because committing the previous one may
      // have changed where free room begins.
      const std::span<uint8_t> space = reassembler.Space(reads.asked);
      ASSERT_EQ(space.size(), reads.asked) << reads.name;
      const size_t n = std::min({reads.filled, reads.asked, stream.size() - at});
      std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), n, space.begin());
      // Commit is told how many bytes were really written, not how many were offered, so the
      // unused rest of the space never counts as stream data.
      reassembler.Commit(n, [&](std::span<const uint8_t> p) { frames.emplace_back(p.begin(), p.end()); });
      at += n;
      // Only a partial frame stays: never more than the largest frame.
      EXPECT_LE(reassembler.Buffered(), 2 + ZvFramework::MAX_FRAME_PAYLOAD) << reads.name;
    }
    EXPECT_EQ(frames, payloads) << reads.name;
    EXPECT_EQ(reassembler.Buffered(), 0u) << reads.name;
  }
}

TEST(FrameReassemblerTest, FramesAfterOneWhoseHandlerThrowsStayBuffered) {
  FrameReassembler reassembler;
  Bytes stream;
  for (const Bytes& p : {Bytes{1}, Bytes{2, 2}, Bytes{3}}) {
    const Bytes frame = FrameReassembler::Frame(p);
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  std::vector<Bytes> frames;
  EXPECT_THROW(reassembler.Append(stream,
                                  [&](std::span<const uint8_t> p) {
                                    frames.emplace_back(p.begin(), p.end());
                                    // Thrown after the payload is recorded, so the list shows that
                                    // the second frame was delivered before the failure.
                                    if (p.size() == 2) throw std::runtime_error("does not decrypt");
                                  }),
               std::runtime_error);
  EXPECT_EQ(frames, (std::vector<Bytes>{{1}, {2, 2}}));
  // The frame whose handler threw counts as consumed. What remains is the third one, 2 bytes of
  // prefix and 1 of payload.
  EXPECT_EQ(reassembler.Buffered(), 3u);
  // Appending nothing is enough to resume delivery. The second frame does not come again.
  reassembler.Append({}, [&](std::span<const uint8_t> p) { frames.emplace_back(p.begin(), p.end()); });
  EXPECT_EQ(frames, (std::vector<Bytes>{{1}, {2, 2}, {3}}));
}

TEST(FrameReassemblerTest, FramesCarryABigEndianLength) {
  // The size is the payload plus the two prefix bytes: 0x1234 + 2 = 0x1236. The prefix puts its
  // high byte first, the opposite of the integers ByteBuffer writes.
  EXPECT_EQ(FrameReassembler::Frame(Bytes(0x1234, 0)).size(), 0x1236u);
  const Bytes frame = FrameReassembler::Frame(Bytes(0x1234, 0));
  EXPECT_EQ(frame[0], 0x12);
  EXPECT_EQ(frame[1], 0x34);
}

}  // namespace
