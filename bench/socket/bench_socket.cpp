// bench_socket: one run, side by side.
//
// A loopback peer sends 1,000,000 frames of 16 to 200 bytes (each payload starts with an int32)
// to the shell's NetworkManager; Lua's Network.OnSocket reads one int from each buffer and
// counts. The reference, in the same binary, receives the same byte stream from the same kind
// of peer with a plain blocking loop written as one would write it by hand: 256 KiB receives
// into one buffer, frames cut in place, the partial tail moved to the front, and the same Lua
// handler called with each payload pushed as a Lua string through the bare Lua C API. The DES
// row's reference is the same loop decrypting each payload with OpenSSL's DES-ECB on one
// context keyed once.
//
// Every row is the median of 5 rounds with the fastest and slowest beside it; each round runs
// the reference and ours in turn, so both see the same machine.
//
//   bench_socket [frames]      (default 1000000)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <lua.hpp>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/app_components.h"
#include "core/app_const.h"
#include "core/facade.h"
#include "core/manager_name.h"
#include "crypto/openssl_support.h"
#include "crypto/u_encrypt.h"
#include "engine/core/openssl_handles.h"
#include "engine/runtime/application.h"
#include "engine/runtime/player.h"
#include "engine/scene/scene_object.h"
#include "engine/storage/secure_store.h"
#include "luahost/lua_manager.h"
#include "net/byte_buffer.h"
#include "net/network_manager.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr const char* DES_KEY = "bench8b!";
constexpr int kRounds = 5;
// The reference's receive buffer; it always has room for a partial frame (at most 65,537 bytes)
// and a large receive behind it.
constexpr size_t kReferenceBlock = 256 * 1024;

constexpr const char* HANDLER = R"lua(
count = 0
sum = 0
Network = {}
function Network.OnSocket(code, b)
  if code ~= 104 then return end
  if type(b) == "string" then
    local b1, b2, b3, b4 = string.byte(b, 1, 4)
    sum = sum + b1 + b2 * 256 + b3 * 65536 + b4 * 16777216
  else
    sum = sum + b:ReadInt()
  end
  count = count + 1
end
)lua";

struct Stream {
  std::vector<Bytes> payloads;  // what Lua should see
  Bytes wire;                   // the frames as the peer sends them
};

Stream MakeStream(int frames, bool des) {
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> length(16, 200);
  Stream stream;
  stream.payloads.reserve(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    Bytes payload(static_cast<size_t>(length(random)));
    for (size_t j = 0; j < payload.size(); ++j) payload[j] = static_cast<uint8_t>(random());
    for (int k = 0; k < 4; ++k) payload[static_cast<size_t>(k)] = static_cast<uint8_t>(i >> (8 * k));
    const Bytes onWire = des ? ZvFramework::UEncrypt::DESEncrypt(payload, DES_KEY) : payload;
    stream.wire.push_back(static_cast<uint8_t>(onWire.size() >> 8));
    stream.wire.push_back(static_cast<uint8_t>(onWire.size()));
    stream.wire.insert(stream.wire.end(), onWire.begin(), onWire.end());
    stream.payloads.push_back(std::move(payload));
  }
  return stream;
}

// A listener on 127.0.0.1 that sends `wire` to the first connection, then closes.
class Peer {
 public:
  explicit Peer(const Bytes& wire) {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listen, 4) != 0)
      throw std::runtime_error("peer: cannot listen");
    socklen_t size = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this, &wire] {
      const int fd = ::accept(m_listen, nullptr, nullptr);
      if (fd < 0) return;
      size_t sent = 0;
      while (sent < wire.size()) {
        const ssize_t n = ::send(fd, wire.data() + sent, std::min<size_t>(wire.size() - sent, 1 << 16), MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      ::shutdown(fd, SHUT_WR);
      char drain[256];
      while (::recv(fd, drain, sizeof drain, 0) > 0) {
      }
      ::close(fd);
    });
  }
  ~Peer() {
    m_thread.join();
    ::close(m_listen);
  }
  int port() const { return m_port; }

 private:
  int m_listen = -1;
  int m_port = 0;
  std::thread m_thread;
};

int64_t ExpectedSum(const Stream& stream) {
  int64_t sum = 0;
  for (size_t i = 0; i < stream.payloads.size(); ++i) sum += static_cast<int64_t>(i);
  return sum;
}

double LuaNumber(lua_State* L, const char* name) {
  lua_getglobal(L, name);  // [value]
  const double value = lua_tonumber(L, -1);
  lua_pop(L, 1);  // []
  return value;
}

// Each run starts with an empty heap, so no run pays for the garbage of the one before (the
// message buffers' finalizers are far dearer to collect than the reference's strings).
void ResetCounts(lua_State* L) {
  lua_pushnumber(L, 0);
  lua_setglobal(L, "count");
  lua_pushnumber(L, 0);
  lua_setglobal(L, "sum");
  lua_gc(L, LUA_GCCOLLECT, 0);
}

// Each run ends by collecting its own garbage inside its time: a steady stream pays for it too.
void CollectOwnGarbage(lua_State* L) { lua_gc(L, LUA_GCCOLLECT, 0); }

// The shell's path: NetworkManager, socket thread, queue, per-frame drain into Lua. `fps` 0
// steps frames back to back; otherwise the loop sleeps to that rate as the player's does.
double RunShell(ZvFramework::NetworkManager& net, lua_State* L, const Stream& stream, bool des, int fps) {
  ResetCounts(L);
  Peer peer(stream.wire);
  ZvFramework::AppConst::SocketAddress = "127.0.0.1";
  ZvFramework::AppConst::SocketPort = peer.port();
  net.InitNet(0);
  if (des) net.SetDesEncryptFun();
  const double frames = static_cast<double>(stream.payloads.size());
  const auto start = Clock::now();
  net.SendConnect();
  auto nextFrame = start;
  for (;;) {
    engine::Player::Instance().StepFrame(1.0 / 30);
    // The last message was handled in the frame just run, not after the sleep behind it.
    if (LuaNumber(L, "count") >= frames) break;
    if (fps > 0) {
      nextFrame += std::chrono::microseconds(1000000 / fps);
      std::this_thread::sleep_until(nextFrame);
    }
  }
  CollectOwnGarbage(L);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  net.Close();
  if (LuaNumber(L, "sum") != static_cast<double>(ExpectedSum(stream)))
    throw std::runtime_error("shell path: wrong payloads");
  return frames / seconds;
}

// Samples of one row: its median and spread.
struct Samples {
  std::vector<double> values;

  void Add(double value) { values.push_back(value); }
  double Median() const {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
  double Min() const { return *std::min_element(values.begin(), values.end()); }
  double Max() const { return *std::max_element(values.begin(), values.end()); }
};

// DES-ECB decryption on one context keyed once: each frame only restarts the context.
class ReferenceDes {
 public:
  ReferenceDes() : m_context(EVP_CIPHER_CTX_new()), m_plain(MAX_PAYLOAD + 8) {
    ZvFramework::Crypto::EnsureProviders();
    const EVP_CIPHER* cipher = ZvFramework::Crypto::Cipher(ZvFramework::Crypto::Algorithm::DesEcb);
    if (!m_context || EVP_DecryptInit_ex(m_context.get(), cipher, nullptr,
                                         reinterpret_cast<const unsigned char*>(DES_KEY), nullptr) != 1)
      throw std::runtime_error("reference: cannot key DES");
  }

  // The plain payload of `cipherText`, valid until the next call.
  std::span<const uint8_t> Decrypt(const uint8_t* cipherText, size_t length) {
    int written = 0;
    int last = 0;
    if (EVP_DecryptInit_ex(m_context.get(), nullptr, nullptr, nullptr, nullptr) != 1 ||
        EVP_DecryptUpdate(m_context.get(), m_plain.data(), &written, cipherText, static_cast<int>(length)) != 1 ||
        EVP_DecryptFinal_ex(m_context.get(), m_plain.data() + written, &last) != 1)
      throw std::runtime_error("reference: a frame does not decrypt");
    return {m_plain.data(), static_cast<size_t>(written + last)};
  }

 private:
  static constexpr size_t MAX_PAYLOAD = 0xFFFF;
  engine::CipherContextPtr m_context;
  std::vector<uint8_t> m_plain;
};

// The reference: a blocking receive loop cutting frames in place and calling the handler
// directly, decrypting each payload first when `des` is given.
double RunReference(lua_State* L, const Stream& stream, ReferenceDes* des) {
  ResetCounts(L);
  Peer peer(stream.wire);
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(peer.port()));
  const auto start = Clock::now();
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("reference: connect");
  lua_getglobal(L, "Network");                         // [Network]
  lua_getfield(L, -1, "OnSocket");                     // [Network OnSocket]
  const int handler = luaL_ref(L, LUA_REGISTRYINDEX);  // [Network]
  lua_pop(L, 1);                                       // []
  std::vector<uint8_t> buffer(kReferenceBlock);
  size_t filled = 0;
  size_t delivered = 0;
  for (;;) {
    const ssize_t n = ::recv(fd, buffer.data() + filled, buffer.size() - filled, 0);
    if (n <= 0) break;
    filled += static_cast<size_t>(n);
    size_t at = 0;
    while (filled - at >= 2) {
      const size_t length = (static_cast<size_t>(buffer[at]) << 8) | buffer[at + 1];
      if (filled - at - 2 < length) break;
      std::span<const uint8_t> payload(buffer.data() + at + 2, length);
      if (des != nullptr) payload = des->Decrypt(payload.data(), payload.size());
      lua_rawgeti(L, LUA_REGISTRYINDEX, handler);                                         // [OnSocket]
      lua_pushinteger(L, 104);                                                            // [OnSocket 104]
      lua_pushlstring(L, reinterpret_cast<const char*>(payload.data()), payload.size());  // [OnSocket 104 payload]
      if (lua_pcall(L, 2, 0, 0) != 0) throw std::runtime_error(lua_tostring(L, -1));      // []
      at += 2 + length;
      ++delivered;
    }
    // The partial frame moves to the front; the next receive appends to it.
    std::memmove(buffer.data(), buffer.data() + at, filled - at);
    filled -= at;
  }
  CollectOwnGarbage(L);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  luaL_unref(L, LUA_REGISTRYINDEX, handler);
  ::close(fd);
  if (LuaNumber(L, "sum") != static_cast<double>(ExpectedSum(stream)))
    throw std::runtime_error("reference: wrong payloads");
  return static_cast<double>(delivered) / seconds;
}

// The main thread's share alone: the events queued in memory, then drained into Lua.
double RunDrainOnly(lua_State* L, const Stream& stream) {
  ResetCounts(L);
  for (const Bytes& payload : stream.payloads)
    ZvFramework::NetworkManager::AddEvent(104, std::make_shared<ZvFramework::ByteBuffer>(payload));
  const auto start = Clock::now();
  engine::Player::Instance().StepFrame(1.0 / 30);
  CollectOwnGarbage(L);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return LuaNumber(L, "count") / seconds;
}

void PrintRow(const char* name, const Samples& reference, const Samples& ours, double goal) {
  std::printf("  %-40s reference %9.0f [%9.0f %9.0f]   ours %9.0f [%9.0f %9.0f]   ours / reference = %.2f", name,
              reference.Median(), reference.Min(), reference.Max(), ours.Median(), ours.Min(), ours.Max(),
              ours.Median() / reference.Median());
  if (goal > 0) std::printf(" (goal >= %.1f)", goal);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 1000000;
  if (frames <= 0) {
    std::fprintf(stderr, "bench_socket: give a positive number of frames\n");
    return 2;
  }
  const auto root = std::filesystem::temp_directory_path() / ("bench_socket_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "package");
  std::filesystem::create_directories(root / "data" / "StreamingAssets");
  engine::Application::SetPackageDataPath((root / "package").string());
  engine::Application::SetWritableDataPath((root / "data").string());
  engine::SecureStore::SetKey("bench store key");
  ZvFramework::RegisterAppComponents();
  ZvFramework::AppConst::UpdateMode = true;
  ZvFramework::AppConst::LuaBundleMode = false;
  ZvFramework::AppConst::LogFlag = {"bench"};  // keeps the per-connection debug lines quiet

  int status = 0;
  try {
    engine::SceneObject::Create("GameManager");
    auto& facade = ZvFramework::AppFacade::Instance();
    auto* lua = facade.AddManager<ZvFramework::LuaManager>(ZvFramework::ManagerName::Lua);
    auto* net = facade.AddManager<ZvFramework::NetworkManager>(ZvFramework::ManagerName::Network);
    if (lua == nullptr || net == nullptr || !lua->Vm()->DoString(HANDLER, "=bench"))
      throw std::runtime_error("shell setup failed");
    lua_State* L = lua->Vm()->state();
    ZvFramework::UEncrypt::SetDesKey(DES_KEY);

    std::printf(
        "bench_socket: %d frames of 16 to 200 bytes from a loopback peer into Lua's Network.OnSocket, frames/s,"
        " median [min max] of %d rounds\n",
        frames, kRounds);
    const Stream clear = MakeStream(frames, false);
    const Stream des = MakeStream(frames, true);
    ReferenceDes referenceDes;
    Samples clearReference, clearOurs, clearBackToBack, desReference, desOurs, drain;
    // Threads on a shared machine get moved and preempted: each round takes the reference and
    // ours in turn, and the rows show the spread.
    for (int round = 0; round < kRounds; ++round) {
      clearReference.Add(RunReference(L, clear, nullptr));
      clearOurs.Add(RunShell(*net, L, clear, false, 30));
      clearBackToBack.Add(RunShell(*net, L, clear, false, 0));
      desReference.Add(RunReference(L, des, &referenceDes));
      desOurs.Add(RunShell(*net, L, des, true, 30));
      drain.Add(RunDrainOnly(L, clear));
    }
    PrintRow("clear, player at 30 fps", clearReference, clearOurs, 0.7);
    PrintRow("clear, frames back to back", clearReference, clearBackToBack, 0);
    PrintRow("DES, player at 30 fps", desReference, desOurs, 0.8);
    std::printf("  %-40s %9.0f [%9.0f %9.0f]   (main thread only, for scale)\n", "drain of queued messages into Lua",
                drain.Median(), drain.Min(), drain.Max());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_socket: %s\n", error.what());
    status = 1;
  }
  engine::Player::ResetForTests();
  ZvFramework::ResetShellForTests();
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return status;
}
