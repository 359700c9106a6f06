// The Util facade's assets, textures, QR codes, PNG files, memory release and the desktop
// stand-ins for the market, the browser and video.

#include <memory>

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include "core/app_const.h"
#include "engine/assets/asset.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/sprite.h"
#include "engine/runtime/application.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/screen.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/video/video_player.h"
#include "luahost/util.h"
#include "shell/luahost/lua_fixture.h"
#include "shell/shell_fixture.h"

using namespace ZvFramework;
using engine::SceneObject;
using engine::Texture2D;

namespace {

using Pixels = std::vector<uint8_t>;

// One RGBA pixel per entry, top row first, each of them distinct and opaque.
Pixels Grid(int width, int height) {
  Pixels rgba;
  for (int i = 0; i < width * height; ++i) {
    // Pixel i gets red 10 + i, so the last one of a 4 by 2 grid (i = 7) is 17, 107, 193, 255. The
    // casts wrap at 256, so pixels stay distinct only up to 256 of them, far more than these tests
    // use.
    rgba.insert(rgba.end(),
                {static_cast<uint8_t>(10 + i), static_cast<uint8_t>(100 + i), static_cast<uint8_t>(200 - i), 255});
  }
  return rgba;
}

Pixels PixelAt(const Texture2D& tex, int column, int rowFromTop) {
  // Rows are stored top first with four bytes a pixel: column 1 of row 1 in a texture 4 wide
  // starts at (1 * 4 + 1) * 4 = 20. The offset isn't checked, so column and row must lie inside
  // the texture.
  const auto at = tex.pixels().begin() + (rowFromTop * tex.width() + column) * 4;
  return Pixels(at, at + 4);
}

Pixels PngOf(int width, int height, const Pixels& rgba) {
  Pixels png;
  // stb takes a plain function pointer, so the lambda can't capture and the output vector travels
  // as its context. Appending keeps the result right even if the bytes come in several pieces. The
  // last argument is the row stride, with no padding between rows.
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* out = static_cast<Pixels*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &png, width, height, 4, rgba.data(), width * 4);
  return png;
}

// These cases call Util straight from C++, with images made in memory by Grid and PngOf. The
// fixture supplies m_root for files and StepFrames for whatever needs frames to pass.
class UtilMediaTest : public zvtest::ShellTest {};

TEST_F(UtilMediaTest, LoadAssetNamesTheMissingAsset) {
  engine::AssetBundleWriter writer;
  writer.AddText("note", "hello");
  writer.Add("pic", engine::AssetType::Texture, PngOf(3, 2, Grid(3, 2)));
  // The bundle is written to memory and read back, so the lookups below go through the real
  // format. Only raw pointers are passed on, so this shared pointer has to stay in scope for as
  // long as they are used.
  std::shared_ptr<engine::AssetBundle> bundle = engine::AssetBundle::LoadFromMemory(writer.Write());
  ASSERT_NE(bundle, nullptr);

  auto* note = Util::LoadAsset<engine::TextAsset>(bundle.get(), "note");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), "hello");

  struct Case {
    const char* label;
    // Returning void* lets loaders of different asset types share one table.
    std::function<void*()> load;
    const char* message;
  };
  // A wrong name, a wrong type and a null bundle all have to end the same way: a null result and a
  // message naming the asset that was asked for.
  const std::vector<Case> misses = {
      {"no such asset", [&]() -> void* { return Util::LoadAsset<engine::TextAsset>(bundle.get(), "gone"); },
       "not find asset gone"},
      {"another type", [&]() -> void* { return Util::LoadTextureAsset(bundle.get(), "note"); }, "not find asset note"},
      {"no template", [&]() -> void* { return Util::LoadPrefabAsset(bundle.get(), "pic"); }, "not find asset pic"},
      {"no bundle", [&]() -> void* { return Util::LoadAudioClipAsset(nullptr, "clip"); }, "not find asset clip"},
      {"sprite of a text", [&]() -> void* { return Util::LoadSpriteAsset(bundle.get(), "note"); },
       "not find asset note"},
  };
  for (const Case& c : misses) {
    // Each case gets its own capture. Two of them expect the same message about note, and with a
    // shared log the first would satisfy the check for the second.
    zvtest::LogCapture log;
    EXPECT_EQ(c.load(), nullptr) << c.label;
    EXPECT_TRUE(log.Contains(c.message)) << c.label;
  }

  Texture2D* pic = Util::LoadTextureAsset(bundle.get(), "pic");
  ASSERT_NE(pic, nullptr);
  // The bundle holds pic only as a texture, yet it can be asked for as a sprite: the sprite covers
  // the full 3 by 2 pixels and refers to the same texture object that LoadTextureAsset returned.
  engine::Sprite* sprite = Util::LoadSpriteAsset(bundle.get(), "pic");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->texture(), pic);
  EXPECT_FLOAT_EQ(sprite->rect().width, 3.0f);
  EXPECT_FLOAT_EQ(sprite->rect().height, 2.0f);
  EXPECT_EQ(Util::LoadSpriteAsset(bundle.get(), "pic"), sprite);  // the bundle's own sprite

  // Texture2Sprite makes a sprite of its own instead of finding the bundle's, covering the whole
  // texture with its pivot at the centre.
  engine::Sprite* made = Util::Texture2Sprite(pic);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, sprite);
  EXPECT_EQ(made->texture(), pic);
  EXPECT_FLOAT_EQ(made->rect().x, 0.0f);
  EXPECT_FLOAT_EQ(made->rect().y, 0.0f);
  EXPECT_FLOAT_EQ(made->rect().width, 3.0f);
  EXPECT_FLOAT_EQ(made->rect().height, 2.0f);
  EXPECT_FLOAT_EQ(made->pivotX(), 0.5f);
  EXPECT_FLOAT_EQ(made->pivotY(), 0.5f);
  EXPECT_EQ(Util::Texture2Sprite(nullptr), nullptr);
}

TEST_F(UtilMediaTest, RotateTextureTurnsAQuarterClockwise) {
  // Top row A B C D, bottom row E F G H.
  Texture2D source("wide", {}, 4, 2, Grid(4, 2));
  // Letters number the source pixels in reading order: G is 6, so column 6 % 4 = 2 and row 6 / 4 =
  // 1.
  auto letter = [&](char c) { return PixelAt(source, (c - 'A') % 4, (c - 'A') / 4); };

  // Width and height swap, and a pixel at column c, row r of a source h rows high moves to column
  // h - 1 - r, row c. A at (0, 0) goes to (1, 0), and H at (3, 1) goes to (0, 3).
  Texture2D* turned = Util::RotateTexture(&source);
  ASSERT_NE(turned, nullptr);
  ASSERT_EQ(turned->width(), 2);
  ASSERT_EQ(turned->height(), 4);
  // The left column, read upwards, becomes the top row: E A / F B / G C / H D.
  const char* expected[4] = {"EA", "FB", "GC", "HD"};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 2; ++column) {
      EXPECT_EQ(PixelAt(*turned, column, row), letter(expected[row][column])) << "row " << row << " column " << column;
      // Source pixels are all opaque, so an alpha other than 255 would mean a target pixel that
      // was never written.
      EXPECT_EQ(PixelAt(*turned, column, row)[3], 255) << "every target pixel is set";
    }
  }
  EXPECT_EQ(Util::RotateTexture(nullptr), nullptr);
}

TEST_F(UtilMediaTest, Url2QRCodeFillsTheAskedSizeOrRefuses) {
  EXPECT_EQ(Util::Url2QRCode("", 200, 200), nullptr);

  // The asked size isn't square, though a QR symbol is, so the texture must be filled out to 300
  // by 200 rather than shrunk to the symbol.
  Texture2D* code = Util::Url2QRCode("https://example.com/invite?id=42", 300, 200);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->width(), 300);
  EXPECT_EQ(code->height(), 200);
  EXPECT_EQ(code->pixels().size(), 300u * 200u * 4u);
  bool dark = false, light = false;
  for (std::size_t i = 0; i < code->pixels().size(); i += 4) {
    // One channel is enough here: the loop steps four bytes at a time and looks at red, where 0 is
    // a dark pixel and 255 a light one.
    dark = dark || code->pixels()[i] == 0;
    light = light || code->pixels()[i] == 255;
  }
  EXPECT_TRUE(dark);
  EXPECT_TRUE(light);

  // 29 modules (version 1 and its quiet zone) cannot show in 20 pixels.
  zvtest::LogCapture log;
  EXPECT_EQ(Util::Url2QRCode("https://example.com", 20, 20), nullptr);
  EXPECT_TRUE(log.Contains("Url2QRCode"));
}

TEST_F(UtilMediaTest, DecodedDataReachesTexturesAndRawImages) {
  const Pixels rgba = Grid(3, 2);
  Texture2D* tex = Util::GeTexByData(PngOf(3, 2, rgba));
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 3);
  EXPECT_EQ(tex->height(), 2);
  // PNG is lossless, so the bytes must match exactly; this also proves that decoding keeps the top
  // row first.
  EXPECT_EQ(tex->pixels(), rgba);

  {
    zvtest::LogCapture log;
    // Bytes that are no image give null and a log line, not an exception.
    EXPECT_EQ(Util::GeTexByData({'n', 'o', 't', ' ', 'p', 'n', 'g'}), nullptr);
    EXPECT_TRUE(log.Contains("GeTexByData"));
  }

  SceneObject* go = SceneObject::Create("photo");
  auto* raw = go->AddComponent<engine::RawImage>();
  // The rectangle starts away from its default, so that the checks below can see SetRawImageByData
  // put it back to the full image.
  raw->SetUvRect(engine::Rect(0.25f, 0.25f, 0.5f, 0.5f));
  Util::SetRawImageByData(raw, PngOf(3, 2, rgba));
  ASSERT_NE(raw->texture(), nullptr);
  EXPECT_EQ(raw->texture()->pixels(), rgba);
  EXPECT_FLOAT_EQ(raw->uvRect().x, 0.0f);
  EXPECT_FLOAT_EQ(raw->uvRect().y, 0.0f);
  EXPECT_FLOAT_EQ(raw->uvRect().width, 1.0f);
  EXPECT_FLOAT_EQ(raw->uvRect().height, 1.0f);

  Texture2D* kept = raw->texture();
  Util::SetRawImageByData(raw, {1, 2, 3});
  EXPECT_EQ(raw->texture(), kept);  // bad bytes leave the image as it was
  // There is nothing to check after a null image except that the call returns.
  Util::SetRawImageByData(nullptr, PngOf(3, 2, rgba));

  EXPECT_EQ(Util::GetTextureFilterMode(tex), FilterMode::Bilinear);
  // The visible effect is on filtering: a decoded texture starts out Bilinear and is Point after
  // this call.
  Util::SetTexture2DFormate(tex);
  EXPECT_EQ(Util::GetTextureFilterMode(tex), FilterMode::Point);
}

TEST_F(UtilMediaTest, PngFilesRoundTrip) {
  Texture2D source("shot", {}, 3, 2, Grid(3, 2));
  const std::string dir = (m_root / "shots/new/").string();
  // The test doesn't create shots/new itself, so the call must do so when a separate file name is
  // given. It returns the same bytes that it writes.
  const Pixels png = Util::Texture2DEncodeToPNG(&source, dir, "a.png");
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(zvtest::ReadFile(m_root / "shots/new/a.png"), std::string(png.begin(), png.end()));
  // Plain joining works only because dir ends in a slash.
  Texture2D* back = Util::loadTexture2DByFilePath(dir + "a.png");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->width(), 3);
  EXPECT_EQ(back->height(), 2);
  EXPECT_EQ(back->pixels(), source.pixels());

  // Without a name the path is the file.
  const std::string plain = (m_root / "plain.png").string();
  EXPECT_EQ(Util::Texture2DEncodeToPNG(&source, plain, ""), png);
  EXPECT_TRUE(Util::IsFileExist(plain));
  // With an empty name the path is used as it stands and its directories aren't created, so a
  // missing one makes the write throw.
  EXPECT_ANY_THROW(Util::Texture2DEncodeToPNG(&source, (m_root / "no/such/dir/x.png").string(), ""));
  EXPECT_TRUE(Util::Texture2DEncodeToPNG(nullptr, plain, "").empty());

  AppConst::UpdateMode = true;
  // SaveTexture2D takes only a file name and writes under DataPath, so that directory is made
  // first. UpdateMode is set before DataPath is asked for, and both calls below rely on the same
  // answer.
  std::filesystem::create_directories(Util::DataPath());
  Util::SaveTexture2D(&source, "saved.png");
  Texture2D* saved = Util::loadTexture2DByFilePath(Util::DataPath() + "/saved.png");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->pixels(), source.pixels());

  zvtest::LogCapture log;
  EXPECT_EQ(Util::loadTexture2DByFilePath((m_root / "missing.png").string()), nullptr);
  EXPECT_TRUE(log.Contains("missing.png"));
}

TEST_F(UtilMediaTest, CreatRenderFollowsTheScreen) {
  struct Case {
    int screenWidth, screenHeight, width, height;
  };
  const Case cases[] = {
      {1920, 1080, 1920, 1080},                            // 16:9
      {2560, 1080, 3840, 1080},                            // two screens' worth of width
      {1000, 1000, 1920, 1080}, {1080, 1920, 1080, 1920},  // portrait: the same rule turned
      {1080, 2400, 1080, 3840},
  };
  // In these cases the short side is always 1080, and the long side is 1920 or, when the screen is
  // longer than 16:9, twice that. 2560x1080 is wider than 16:9 and gets 3840, 1080x2400 does the
  // same in height, and a square counts as landscape.
  for (const Case& c : cases) {
    engine::Screen::SetResolution(c.screenWidth, c.screenHeight);
    const RenderTextureSize size = Util::RenderTextureSizeForScreen();
    EXPECT_EQ(size.width, c.width) << c.screenWidth << "x" << c.screenHeight;
    EXPECT_EQ(size.height, c.height) << c.screenWidth << "x" << c.screenHeight;
    EXPECT_EQ(size.depth, 0);
  }
}

TEST_F(UtilMediaTest, CreatRenderAsksThePlatformAndFailsWithoutOne) {
  engine::Screen::SetResolution(2560, 1080);
  zvtest::LogCapture log;
  EXPECT_FALSE(Util::CreatRender().has_value());
  EXPECT_TRUE(log.Contains("no 3840x1080 render texture"));
  // The request is recorded even though nobody served it, with width, height and depth as strings.
  const auto calls = engine::PlatformServices::CallsOf(engine::PlatformServices::CreateRenderTexture);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, (std::vector<std::string>{"3840", "1080", "0"}));
  EXPECT_FALSE(calls[0].served);

  // A platform that renders gives the texture of that size.
  engine::PlatformServices::SetHandler(engine::PlatformServices::CreateRenderTexture,
                                       [](const std::vector<std::string>&) { return true; });
  // The handler's true means the request was served, so the same call now gives back the size
  // instead of an empty optional.
  const auto made = Util::CreatRender();
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->width, 3840);
}

TEST_F(UtilMediaTest, UnloadUnusedAssetsFreesOnlyWhatNothingHolds) {
  const Pixels png = PngOf(2, 2, Grid(2, 2));
  // Watch the objects without holding them: a weak handle on the control block.
  auto watch = [](engine::Object* object) { return std::weak_ptr<engine::ObjectControlBlock>(object->controlBlock()); };
  // A control block can outlive its object while someone still refers to it, so an object counts
  // as gone if the block has expired or if its alive flag is off.
  auto alive = [](const std::weak_ptr<engine::ObjectControlBlock>& w) {
    auto control = w.lock();
    return control != nullptr && control->alive;
  };

  // The returned pointer is used only to set up the watch, so nothing holds this texture when the
  // release runs.
  const auto loose = watch(Util::GeTexByData(png));
  engine::Ref<Texture2D> held = Util::GeTexByData(png);
  // A raw pointer holds nothing; this texture survives only through the RawImage that shows it.
  Texture2D* shown = Util::GeTexByData(png);
  SceneObject* go = SceneObject::Create("image");
  go->AddComponent<engine::RawImage>()->SetTexture(shown);
  // A sprite shown by an image keeps its texture too, though nothing else holds that.
  Texture2D* underSprite = Util::GeTexByData(png);
  const auto underSpriteWatch = watch(underSprite);
  // This builds a chain: the image holds the sprite and the sprite holds the texture. The release
  // has to follow both steps, or it would free a texture still on screen.
  engine::Sprite* sprite = Util::Texture2Sprite(underSprite);
  const auto spriteWatch = watch(sprite);
  auto* image = SceneObject::Create("sprite")->AddComponent<engine::Image>();
  image->SetSprite(sprite);
  // Destroyed through the engine: freed as well.
  Texture2D* destroyed = Util::GeTexByData(png);
  const auto destroyedWatch = watch(destroyed);
  engine::Ref<Texture2D> destroyedRef = destroyed;
  engine::Object::Destroy(destroyed);
  // A frame passes after Destroy, so the object is already destroyed when the release runs, even
  // though destroyedRef still refers to it.
  StepFrames(1);

  Util::UnloadUnusedAssets();
  EXPECT_FALSE(alive(loose));
  EXPECT_NE(held, nullptr);
  EXPECT_NE(go->GetComponent<engine::RawImage>()->texture(), nullptr);
  EXPECT_TRUE(alive(spriteWatch));
  EXPECT_TRUE(alive(underSpriteWatch));
  EXPECT_FALSE(alive(destroyedWatch));

  // The image was the sprite's only holder, and the sprite the texture's, so clearing it leaves
  // both without one.
  image->SetSprite(nullptr);
  Util::UnloadUnusedAssets();
  EXPECT_FALSE(alive(spriteWatch));
  EXPECT_FALSE(alive(underSpriteWatch));  // freed in the same call, once its sprite was
  EXPECT_NE(held, nullptr);
}

TEST_F(UtilMediaTest, DesktopStandInsRecordTheRequestAndAnswerAsAFailedPlatform) {
  using engine::PlatformServices;
  // In the editor the jump reports success without asking the platform, so the two requests
  // counted later come from the loop alone.
  engine::Application::SetPlatform(engine::RuntimePlatform::WindowsEditor);
  EXPECT_TRUE(Util::JumpMarketShop("com.zv.game", "com.android.vending"));
  EXPECT_TRUE(PlatformServices::CallsOf(PlatformServices::OpenMarket).empty());  // the editor asks nothing
  // A desktop player and Android act alike while no handler is set: the request is recorded, the
  // market address is logged and the answer is false.
  for (auto platform : {engine::RuntimePlatform::WindowsPlayer, engine::RuntimePlatform::Android}) {
    engine::Application::SetPlatform(platform);
    zvtest::LogCapture log;
    EXPECT_FALSE(Util::JumpMarketShop("com.zv.game", "com.android.vending"));
    EXPECT_TRUE(log.Contains("market://details?id=com.zv.game"));
  }
  const auto market = PlatformServices::CallsOf(PlatformServices::OpenMarket);
  ASSERT_EQ(market.size(), 2u);
  EXPECT_EQ(market[0].args, (std::vector<std::string>{"market://details?id=com.zv.game", "com.android.vending"}));

  zvtest::LogCapture log;
  Util::OpenUrl("https://example.com/help");
  EXPECT_TRUE(log.Contains("no browser on this player opened https://example.com/help"));
  ASSERT_EQ(PlatformServices::CallsOf(PlatformServices::OpenUrl).size(), 1u);
  EXPECT_EQ(PlatformServices::CallsOf(PlatformServices::OpenUrl)[0].args[0], "https://example.com/help");

  Util::VedioPlay(nullptr, 0, "intro.mp4");
  Util::VedioStop(nullptr);
  EXPECT_FALSE(log.Contains("intro.mp4"));  // a null transform is ignored
  EXPECT_TRUE(PlatformServices::CallsOf(PlatformServices::PlayVideo).empty());
  SceneObject* screen = SceneObject::Create("screen");
  Util::VedioPlay(screen, 2, "intro.mp4");
  Util::VedioStop(screen);
  EXPECT_TRUE(log.Contains("no video player; 'intro.mp4' is not played"));
  ASSERT_EQ(PlatformServices::CallsOf(PlatformServices::PlayVideo).size(), 1u);
  // The arguments are recorded as strings: the object's name, the number passed and the path.
  EXPECT_EQ(PlatformServices::CallsOf(PlatformServices::PlayVideo)[0].args,
            (std::vector<std::string>{"screen", "2", "intro.mp4"}));
  EXPECT_TRUE(log.Contains("'screen' has no video player; nothing plays there"));

  // A platform that serves the request: no warning, and the market jump succeeds.
  PlatformServices::SetHandler(PlatformServices::OpenUrl, [](const std::vector<std::string>&) { return true; });
  PlatformServices::SetHandler(PlatformServices::OpenMarket, [](const std::vector<std::string>&) { return true; });
  // A second capture is needed, as the first already contains the "no browser" line from the
  // unserved call.
  zvtest::LogCapture served;
  Util::OpenUrl("https://example.com/served");
  EXPECT_TRUE(Util::JumpMarketShop("com.zv.game", "com.android.vending"));
  EXPECT_FALSE(served.Contains("no browser"));
  // The newest entry is the market request, made after the browser one.
  EXPECT_TRUE(PlatformServices::Calls().back().served);
}

TEST_F(UtilMediaTest, VedioPlayOpensTheFileInTheObjectsPlayerAndPlaysIt) {
  using engine::PlatformServices;
  SceneObject* screen = SceneObject::Create("screen");
  auto* player = screen->AddComponent<engine::VideoPlayer>();
  // Thirty frames at 30 a second make a clip of one second, so the two seconds played below would
  // pass its end if the player were still using it.
  engine::VideoClip clip("logo", 30, 30.0);
  player->SetClip(&clip);
  // With play on awake off, only VedioPlay can start the player.
  player->SetPlayOnAwake(false);
  std::vector<std::string> events;
  player->prepareCompleted.Add([&](engine::VideoPlayer&) { events.push_back("prepared"); });
  player->started.Add([&](engine::VideoPlayer&) { events.push_back("started"); });
  player->loopPointReached.Add([&](engine::VideoPlayer&) { events.push_back("loop"); });

  Util::VedioPlay(screen, 1, "movies/intro.mp4");
  // The request is recorded even when the object has its own player to open the file.
  const auto asked = PlatformServices::CallsOf(PlatformServices::PlayVideo);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].args, (std::vector<std::string>{"screen", "1", "movies/intro.mp4"}));
  EXPECT_EQ(player->source(), engine::VideoSource::Url);  // the file replaces the clip
  EXPECT_EQ(player->url(), "movies/intro.mp4");
  // Opening the file only begins the preparation; the player isn't ready or playing until a frame
  // has passed.
  EXPECT_FALSE(player->isPrepared());
  EXPECT_FALSE(player->isPlaying());

  StepFrames(1);  // prepared, and playing from then on
  EXPECT_TRUE(player->isPrepared());
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(events, (std::vector<std::string>{"prepared", "started"}));
  StepFrames(60);  // two seconds: longer than the clip, but a file has no known end
  // The frame that prepared and started the player didn't advance its time, so only the 60 later
  // frames count: 60 / 30 = 2 seconds. No frame number or count is known for a file, and events
  // stays at two entries because no loop point was reached.
  EXPECT_NEAR(player->time(), 2.0, 1e-6);
  EXPECT_EQ(player->frame(), -1);
  EXPECT_EQ(player->frameCount(), 0u);
  EXPECT_EQ(events.size(), 2u);

  // Stopping also undoes the preparation, so the next file has to be prepared again.
  Util::VedioStop(screen);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_FALSE(player->isPrepared());
  // Another file starts over on the same player.
  Util::VedioPlay(screen, 0, "/sdcard/outro.mp4");
  // The first frame prepares and starts the new file and the second advances it, so the time is
  // 1/30 s, counted from zero and not from where the last file stopped.
  StepFrames(2);
  EXPECT_EQ(player->url(), "/sdcard/outro.mp4");
  EXPECT_TRUE(player->isPlaying());
  EXPECT_NEAR(player->time(), 1.0 / 30, 1e-6);
}

// Unlike the cases above, this one needs a Lua state beside the shell, because script values take
// part in holding the textures.
class UtilMediaScriptTest : public zvtest::LuaShellTest {};

TEST_F(UtilMediaScriptTest, ClearMemoryLetsGoOfTexturesOnlyGarbageHeld) {
  const Pixels png = PngOf(2, 2, Grid(2, 2));
  Texture2D* dropped = Util::GeTexByData(png);
  Texture2D* kept = Util::GeTexByData(png);
  // Weak handles let the test see whether each texture is freed without keeping it alive.
  const std::weak_ptr<engine::ObjectControlBlock> droppedWatch = dropped->controlBlock();
  const std::weak_ptr<engine::ObjectControlBlock> keptWatch = kept->controlBlock();
  lua->Vm()->SetGlobal("png", png);
  lua->Vm()->SetGlobal("dropped", dropped);
  lua->Vm()->SetGlobal("kept", kept);
  // Setting dropped to nil frees nothing yet: its Lua value is garbage that holds the texture
  // until a collection runs. The texture in made is known only to the script, so its global is all
  // that keeps it.
  ASSERT_TRUE(Run(R"(
    dropped = nil
    made = Util.GeTexByData(png)
    madeWidth = made.width
    format = Util.GetTextureFormatByInt(5)
  )"));
  EXPECT_EQ(Global<int>("madeWidth"), 2);
  EXPECT_EQ(Global<int>("format"), static_cast<int>(TextureFormat::ARGB32));

  // ClearMemory has to collect Lua garbage first and release assets second. In the other order the
  // uncollected value would still hold the dropped texture, which would then survive the call.
  Util::ClearMemory();
  auto alive = [](const std::weak_ptr<engine::ObjectControlBlock>& w) {
    auto control = w.lock();
    return control != nullptr && control->alive;
  };
  EXPECT_FALSE(alive(droppedWatch));  // the collection ran before the release
  EXPECT_TRUE(alive(keptWatch));
  // Reading the widths through the script shows that the textures behind both globals can still be
  // used after the release.
  ASSERT_TRUE(Run("keptAlive = kept ~= nil and kept.width == 2 and made ~= nil and made.width == 2"));
  EXPECT_EQ(Global<bool>("keptAlive"), true);
}

}  // namespace
