#include "cdn_service.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zvserve {

namespace {

constexpr uint64_t CHUNK = 64 * 1024;

// Where the bytes of an answer come from: a file of the folder, or a text of the config.
struct BodySource {
  std::filesystem::path file;
  std::optional<std::string> text;
  uint64_t size = 0;
};

// How the body of one answer is sent; the faults bend these numbers.
struct BodyPlan {
  uint64_t start = 0;      // first byte of the source
  uint64_t announced = 0;  // the Content-Length
  uint64_t sendLimit = 0;  // bytes sent before the connection is closed (below `announced` for a reset)
  std::optional<uint64_t> stallAt;
  int stallMs = 0;
  uint64_t corruptFrom = 0;
  uint64_t corruptTo = 0;  // exclusive; equal to corruptFrom when nothing is inverted
  bool chunked = false;    // no Content-Length: chunked transfer, ended by the last chunk
};

constexpr char FILLER = static_cast<char>(0xEE);

std::string ContentTypeOf(const std::string& relative) {
  const auto endsWith = [&](std::string_view suffix) { return relative.ends_with(suffix); };
  if (endsWith(".txt")) return "text/plain";
  if (endsWith(".json")) return "application/json";
  return "application/octet-stream";
}

void TextAnswer(httplib::Response& response, int status, const std::string& text) {
  response.status = status;
  response.set_content(text + "\n", "text/plain");
}

struct SendState {
  BodySource source;
  BodyPlan plan;
  std::ifstream in;
  bool stalled = false;
  std::vector<char> buffer;
};

}  // namespace

void CdnService::Handle(const httplib::Request& request, httplib::Response& response, const std::string& relative,
                        const LiveConfig& live) const {
  // The HTTP library applies the ranges it parsed to every answer on its own: it would cut an
  // answer that is already the range a second time, and could not send a 200 to a ranged
  // request. This service answers ranges itself, so the library's copy is cleared. The request
  // object is the library's own non-const one, handed to handlers as const.
  const_cast<httplib::Request&>(request).ranges.clear();

  if (!CdnFiles::IsPlainRelativePath(relative)) return TextAnswer(response, 403, "zvserve: path refused");

  const ServeConfig& config = live.Config();
  std::optional<BodySource> source;
  if (relative == "version_num.txt" && config.update.resVersion) {
    source = BodySource{{}, *config.update.resVersion, config.update.resVersion->size()};
  } else if (m_files) {
    const CdnFiles::Resolution found = m_files->Resolve(relative);
    if (found.outcome == CdnFiles::Outcome::Refused) return TextAnswer(response, 403, "zvserve: path refused");
    if (found.outcome == CdnFiles::Outcome::Found) source = BodySource{found.file, std::nullopt, found.size};
  }

  const std::string rangeHeader = request.get_header_value("Range");
  const CdnFault* fault = live.TakeCdnFault(relative, rangeHeader);
  if (fault && fault->delayMs > 0 && !m_stop.WaitFor(std::chrono::milliseconds(fault->delayMs)))
    return TextAnswer(response, 503, "zvserve: stopping");
  if (fault && fault->mode == CdnFaultMode::Status)
    return TextAnswer(response, fault->status, "zvserve: configured status " + std::to_string(fault->status));
  if (!source) return TextAnswer(response, 404, "zvserve: not found");

  const uint64_t size = source->size;
  const ByteRange range = fault && fault->mode == CdnFaultMode::IgnoreRange ? ByteRange{ByteRange::Kind::Whole, 0, 0}
                                                                            : ByteRange::Parse(rangeHeader, size);
  response.set_header("Accept-Ranges", "bytes");
  if (range.kind == ByteRange::Kind::Unsatisfiable) {
    response.set_header("Content-Range", "bytes */" + std::to_string(size));
    response.status = 416;
    return;
  }

  BodyPlan plan;
  if (range.kind == ByteRange::Kind::Partial) {
    plan.start = range.first;
    plan.announced = range.last - range.first + 1;
    response.status = 206;
    response.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) +
                                             "/" + std::to_string(size));
  } else {
    plan.announced = size;
    response.status = 200;
  }
  plan.sendLimit = plan.announced;
  if (fault) {
    const uint64_t count = plan.announced;
    switch (fault->mode) {
      case CdnFaultMode::Truncate:
        plan.announced = plan.sendLimit = std::min(count, fault->bytes.value_or(count / 2));
        break;
      case CdnFaultMode::Reset:
        // At least one byte short of what was announced, or it would be a normal answer.
        plan.sendLimit = std::min(fault->bytes.value_or(count / 2), count > 0 ? count - 1 : 0);
        break;
      case CdnFaultMode::Stall:
        plan.stallAt = std::min(count, fault->bytes.value_or(0));
        plan.stallMs = fault->stallMs;
        break;
      case CdnFaultMode::Corrupt:
        plan.corruptFrom = std::min(count, fault->offset);
        plan.corruptTo = std::min(count, plan.corruptFrom + std::min(fault->bytes.value_or(count), count));
        break;
      case CdnFaultMode::NoLength:
        plan.chunked = true;
        break;
      case CdnFaultMode::Overlong:
        // The headers still name the range asked for; the body runs on past it.
        plan.announced = plan.sendLimit = count + fault->bytes.value_or(1024);
        break;
      default:
        break;
    }
  }

  const std::string contentType = ContentTypeOf(relative);
  if (plan.announced == 0) {
    response.set_content("", contentType);
    return;
  }
  auto state = std::make_shared<SendState>();
  state->source = std::move(*source);
  state->plan = plan;
  if (!state->source.text) {
    state->in.open(state->source.file, std::ios::binary);
    if (!state->in) return TextAnswer(response, 500, "zvserve: the file cannot be read");
  }
  StopSignal* stop = &m_stop;
  std::atomic<uint64_t>* counters[] = {&m_sentAll, request.has_header("Range") ? &m_sentRanged : nullptr};
  auto provide = [state, stop, counters](size_t offset, size_t length, httplib::DataSink& sink) {
    const BodyPlan& sent = state->plan;
    if (offset >= sent.sendLimit) {
      if (!sent.chunked) return false;  // a reset: the library closes the connection
      sink.done();
      return true;
    }
    if (sent.stallAt && offset == *sent.stallAt && !state->stalled) {
      state->stalled = true;
      if (!stop->WaitFor(std::chrono::milliseconds(sent.stallMs))) return false;
    }
    uint64_t chunk = std::min<uint64_t>({length, CHUNK, sent.sendLimit - offset});
    if (sent.stallAt && offset < *sent.stallAt) chunk = std::min(chunk, *sent.stallAt - offset);
    state->buffer.assign(chunk, FILLER);
    const uint64_t at = sent.start + offset;
    // Bytes past the end of the source (an overlong answer) stay filler.
    const uint64_t real = at < state->source.size ? std::min<uint64_t>(chunk, state->source.size - at) : 0;
    if (state->source.text) {
      std::copy_n(state->source.text->data() + at, real, state->buffer.data());
    } else if (real > 0) {
      state->in.seekg(static_cast<std::streamoff>(at));
      state->in.read(state->buffer.data(), static_cast<std::streamsize>(real));
      if (static_cast<uint64_t>(state->in.gcount()) != real) return false;
    }
    const uint64_t corruptFrom = std::max<uint64_t>(offset, sent.corruptFrom);
    const uint64_t corruptTo = std::min<uint64_t>(offset + chunk, sent.corruptTo);
    for (uint64_t i = corruptFrom; i < corruptTo; ++i)
      state->buffer[i - offset] = static_cast<char>(~state->buffer[i - offset]);
    if (!sink.write(state->buffer.data(), chunk)) return false;
    for (auto* counter : counters)
      if (counter != nullptr) *counter += chunk;
    return true;
  };
  if (plan.chunked)
    response.set_chunked_content_provider(
        contentType, [provide](size_t offset, httplib::DataSink& sink) { return provide(offset, CHUNK, sink); });
  else
    response.set_content_provider(plan.announced, contentType, provide);
}

}  // namespace zvserve
