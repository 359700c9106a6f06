// QR codes: the module matrix against a reference encoder's output, the texture drawn from it,
// and the refusals.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/asset.h"
#include "engine/qr/qr_code.h"

namespace {

using engine::QrCode;

const char* const kText = "https://zv.example/p?id=42";

// `qrencode -l L -m 0 -t ASCII "https://zv.example/p?id=42"` (libqrencode's command-line tool),
// one character per module: '#' dark, '.' light.
const std::vector<std::string> kReference = {
    "#######.####.##...#######", "#.....#.#..#..#...#.....#", "#.###.#..#...#.#..#.###.#", "#.###.#....###.#..#.###.#",
    "#.###.#.#..##.#...#.###.#", "#.....#.###.###...#.....#", "#######.#.#.#.#.#.#######", "........##....#..........",
    "###..##.##.##..#.####..##", "#.####.#....#.######.#.##", ".#.#..#####.####..##.##.#", ".#..##....###...#.#.##...",
    "#.#.#######.#.#.###.....#", ".##.....###..####.##...##", "####.##....##..#.....##.#", "....##.#.###..#...####...",
    "###...###..#...######..#.", "........##.#.#..#...#...#", "#######...#####.#.#.#...#", "#.....#.##..#.###...#...#",
    "#.###.#...##...######..#.", "#.###.#..#.#.....#..#.##.", "#.###.#.##.#.#.#.#.###.##", "#.....#.###.#..###.##....",
    "#######.##....#.#.#..#..#",
};

TEST(QrCodeTest, ModulesMatchTheReferenceEncoder) {
  std::string error;
  auto code = QrCode::Generate(kText, QrCode::ErrorCorrection::Low, &error);
  ASSERT_TRUE(code) << error;
  EXPECT_EQ(code->version(), 2);
  ASSERT_EQ(code->size(), 25);
  for (int y = 0; y < code->size(); ++y) {
    std::string row;
    for (int x = 0; x < code->size(); ++x) row += code->IsDark(x, y) ? '#' : '.';
    EXPECT_EQ(row, kReference[static_cast<size_t>(y)]) << "row " << y;
  }
  EXPECT_FALSE(code->IsDark(-1, 0));
  EXPECT_FALSE(code->IsDark(25, 0));
}

TEST(QrCodeTest, LargerSymbolsKeepTheirFixedPatterns) {
  const std::string text(300, 'z');  // bytes: version 10 at level Low
  auto code = QrCode::Generate(text);
  ASSERT_TRUE(code);
  const int n = code->size();
  EXPECT_EQ(n, 17 + 4 * code->version());
  EXPECT_GE(code->version(), 7);
  // Finder patterns in three corners: a dark ring, a light ring, a dark 3x3 core.
  for (auto [ox, oy] : {std::pair{0, 0}, std::pair{n - 7, 0}, std::pair{0, n - 7}}) {
    for (int i = 0; i < 7; ++i) {
      EXPECT_TRUE(code->IsDark(ox + i, oy)) << ox << "," << oy;
      EXPECT_TRUE(code->IsDark(ox, oy + i)) << ox << "," << oy;
    }
    EXPECT_FALSE(code->IsDark(ox + 1, oy + 1));
    EXPECT_TRUE(code->IsDark(ox + 3, oy + 3));
  }
  // Bottom-right there is an alignment pattern instead: dark centre, light ring, dark ring.
  EXPECT_TRUE(code->IsDark(n - 7, n - 7));
  EXPECT_FALSE(code->IsDark(n - 8, n - 8));
  EXPECT_FALSE(code->IsDark(n - 6, n - 7));
  EXPECT_TRUE(code->IsDark(n - 9, n - 9));
  EXPECT_TRUE(code->IsDark(n - 5, n - 7));
  // Timing patterns: alternating along row 6 and column 6 between the finders.
  for (int i = 8; i < n - 8; ++i) {
    EXPECT_EQ(code->IsDark(i, 6), i % 2 == 0) << i;
    EXPECT_EQ(code->IsDark(6, i), i % 2 == 0) << i;
  }
  auto high = QrCode::Generate(text, QrCode::ErrorCorrection::High);
  ASSERT_TRUE(high);
  EXPECT_GT(high->version(), code->version()) << "more error correction needs a larger symbol";
}

TEST(QrCodeTest, TextureScalesTheSymbolWithItsQuietZone) {
  // 25 modules + 2 x 4 of quiet zone = 33; 200 x 100 fits 3 pixels per module, centred across.
  std::string error;
  auto texture = QrCode::Encode(kText, 200, 100, &error);
  ASSERT_NE(texture, nullptr) << error;
  EXPECT_EQ(texture->width(), 200);
  EXPECT_EQ(texture->height(), 100);
  ASSERT_EQ(texture->pixels().size(), 200u * 100u * 4u);
  const int scale = 3, left = (200 - 33 * scale) / 2, top = (100 - 33 * scale) / 2;
  auto dark = [&](int px, int py) {
    const uint8_t* p = &texture->pixels()[(static_cast<size_t>(py) * 200 + static_cast<size_t>(px)) * 4];
    EXPECT_EQ(p[3], 255);
    EXPECT_EQ(p[0], p[1]);
    return p[0] == 0;
  };
  int darkPixels = 0;
  for (int py = 0; py < 100; ++py) {
    for (int px = 0; px < 200; ++px) darkPixels += dark(px, py) ? 1 : 0;
  }
  int darkModules = 0;
  for (const std::string& row : kReference) darkModules += static_cast<int>(std::count(row.begin(), row.end(), '#'));
  EXPECT_EQ(darkPixels, darkModules * scale * scale);
  for (int my = 0; my < 25; ++my) {
    for (int mx = 0; mx < 25; ++mx) {
      const int px = left + (mx + QrCode::kQuietZone) * scale + 1;
      const int py = top + (my + QrCode::kQuietZone) * scale + 1;
      ASSERT_EQ(dark(px, py), kReference[static_cast<size_t>(my)][static_cast<size_t>(mx)] == '#') << mx << "," << my;
    }
  }
  EXPECT_FALSE(dark(left + QrCode::kQuietZone * scale - 1, top + QrCode::kQuietZone * scale)) << "quiet zone";
}

TEST(QrCodeTest, RefusalsSayWhy) {
  struct Case {
    std::string text;
    int size;
    const char* message;
  };
  const Case cases[] = {
      {"", 100, "empty"},
      {std::string(7090, '7'), 1000, "do not fit"},  // version 40-L holds 7089 digits
      {std::string(2954, 'b'), 1000, "do not fit"},  // and 2953 bytes
      {kText, 32, "cannot show"},                    // 33 modules need 33 pixels at least
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(QrCode::Encode(c.text, c.size, &error), nullptr) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  EXPECT_NE(QrCode::Encode(std::string(7089, '7'), 1000), nullptr) << "the largest numeric text still fits";
  EXPECT_NE(QrCode::Encode(kText, 33), nullptr);
}

}  // namespace
