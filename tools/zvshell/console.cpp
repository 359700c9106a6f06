#include "console.h"

#include <cstdio>
#include <mutex>
#include <regex>

#include <unistd.h>

#include "diag/log_origin.h"
#include "diag/log_to_file.h"
#include "engine/core/log.h"
#include "progress_line.h"

namespace zvshell {

namespace {

// Shared with the progress line, which keeps a live line on the terminal.
std::mutex& g_out = ProgressLine::OutputLock();

// Display width of UTF-8 text, counting wide (CJK) characters as two columns.
std::size_t Columns(const std::string& text) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char32_t cp = c;
    int length = 1;
    // The lead byte gives the sequence length and the first payload bits. The bytes E4 B8 AD start
    // with cp = 4 and end as U+4E2D, which lies in a wide range and counts as two columns.
    if (c >= 0xF0) {
      length = 4;
      cp = c & 0x07;
    } else if (c >= 0xE0) {
      length = 3;
      cp = c & 0x0F;
    } else if (c >= 0xC0) {
      length = 2;
      cp = c & 0x1F;
    }
    // The check against the text's size keeps a sequence cut off at the end from being read past
    // it.
    for (int k = 1; k < length && i + k < text.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += length;
    const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                      (cp >= 0xFFE0 && cp <= 0xFFE6);
    columns += wide ? 2 : 1;
  }
  return columns;
}

// Pads by display columns, not bytes; text already wider than `width` is returned uncut.
std::string Pad(const std::string& text, std::size_t width) {
  const std::size_t used = Columns(text);
  return text + std::string(used < width ? width - used : 0, ' ');
}

// The match is exact, capital hex digits included; any other colour gives an empty string, which
// the log handler prints without escapes.
const char* AnsiFor(const std::string& colour) {
  if (colour == "#FF0000") return "\033[31m";
  if (colour == "#FFD700") return "\033[33m";
  if (colour == "#3CB371") return "\033[32m";
  if (colour == "#0000FF") return "\033[34m";
  return "";
}

}  // namespace

std::string Console::StripRichText(const std::string& text) { return ZvFramework::LogToFile::StripColourTags(text); }

ConsoleLevel Console::LevelOf(const std::string& message, engine::LogType type, bool fromScript) {
  switch (type) {
    case engine::LogType::Error:
    case engine::LogType::Assert:
    case engine::LogType::Exception:
      return ConsoleLevel::Error;
    case engine::LogType::Warning:
      return ConsoleLevel::Warning;
    case engine::LogType::Log:
      break;
  }
  if (fromScript || message.rfind("zvshell: ", 0) == 0) return ConsoleLevel::Info;
  return ConsoleLevel::Debug;
}

std::string Console::MilestoneLine(const std::string& tag, double seconds) {
  struct Milestone {
    const char* tag;
    const char* text;
  };
  static const Milestone milestones[] = {
      {"AppFacade.Instance.StartUp()", "configuration read, managers started"},
      {"进入更新 InitUpdate()", "checking for updates"},
      {"访问CheckStopServerUrl结束", "maintenance check done"},
      {"访问UpdateUrl结束，hotres模块判断开始，下载", "version check done"},
      {"StartGame() 开始", "starting the game"},
      {"StartGame() 结束", "game started"},
  };
  for (const auto& milestone : milestones)
    if (tag == milestone.tag) return "zvshell: " + FormatSeconds(seconds) + "  " + milestone.text;
  return {};
}

void Console::Stage(const std::string& tag, double seconds) const {
  if (!Shows(ConsoleLevel::Info) || Shows(ConsoleLevel::Debug)) return;  // debug shows the stage lines themselves
  const std::string line = MilestoneLine(tag, seconds);
  if (line.empty()) return;
  std::lock_guard<std::mutex> guard(g_out);
  ProgressLine::EndLiveLine(stdout);
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

std::string Console::DialogBox(const ZvFramework::DialogState& dialog) {
  std::string buttons;
  for (const auto& button : dialog.buttons) buttons += "[ " + button.caption + " ] ";
  std::size_t width = std::max<std::size_t>({Columns(dialog.title) + 4, Columns(dialog.text), Columns(buttons), 30});
  // Two dashes more than `width` cover the spaces inside the bars: at width 30 the border and a
  // padded row are both 34 columns.
  std::string box = "+" + std::string(width + 2, '-') + "+\n";
  box += "| " + Pad("== " + dialog.title + " ==", width) + " |\n";
  box += "| " + Pad(dialog.text, width) + " |\n";
  box += "| " + Pad(buttons, width) + " |\n";
  box += "+" + std::string(width + 2, '-') + "+\n";
  return box;
}

void Console::Attach() {
  const bool colourOut = isatty(STDOUT_FILENO) != 0;
  const bool colourErr = isatty(STDERR_FILENO) != 0;
  const Console* self = this;
  m_logHandler = engine::Log::AddThreadedHandler(
      [self, colourOut, colourErr](const std::string& message, const std::string&, engine::LogType type) {
        const ConsoleLevel level = LevelOf(message, type, ZvFramework::LogOrigin::FromScript());
        if (!self->Shows(level)) return;
        static const std::regex open("^<color=(#[0-9A-Fa-f]{6})>");
        const bool toErr = level == ConsoleLevel::Error || level == ConsoleLevel::Warning;
        std::FILE* out = toErr ? stderr : stdout;
        const bool colour = toErr ? colourErr : colourOut;
        std::string text = StripRichText(message);
        const char* start = "";
        if (colour) {
          std::smatch m;
          if (std::regex_search(message, m, open)) start = AnsiFor(m[1]);
          if (level == ConsoleLevel::Error)
            start = "\033[31m";
          else if (level == ConsoleLevel::Warning)
            start = "\033[33m";
        }
        const char* prefix = type == engine::LogType::Error       ? "error: "
                             : type == engine::LogType::Exception ? "exception: "
                             : type == engine::LogType::Assert    ? "assert: "
                             : type == engine::LogType::Warning   ? "warning: "
                                                                  : "";
        std::lock_guard<std::mutex> guard(g_out);
        // Below debug, a warning that comes again and again (a missing SDK method asked every
        // frame) is shown once.
        if (level == ConsoleLevel::Warning && !self->Shows(ConsoleLevel::Debug)) {
          if (self->m_seenWarnings.size() > 10000) self->m_seenWarnings.clear();
          if (!self->m_seenWarnings.insert(text).second) return;
        }
        ProgressLine::EndLiveLine(stdout);
        if (toErr) std::fflush(stdout);  // the two streams keep their order on a shared terminal
        std::fprintf(out, "%s%s%s%s\n", start, prefix, text.c_str(), *start ? "\033[0m" : "");
        std::fflush(out);
      });
  if (!ShowsDialogs()) return;
  m_dialogHandler = ZvFramework::Abonormal::Shown.Add([](const ZvFramework::DialogState& dialog) {
    std::lock_guard<std::mutex> guard(g_out);
    ProgressLine::EndLiveLine(stdout);
    std::fputs(DialogBox(dialog).c_str(), stdout);
    std::fflush(stdout);
  });
}

void Console::Detach() {
  // Ids are -1 while nothing is registered, so a repeated Detach does nothing.
  if (m_logHandler >= 0) engine::Log::RemoveHandler(m_logHandler);
  if (m_dialogHandler >= 0) ZvFramework::Abonormal::Shown.Remove(m_dialogHandler);
  m_logHandler = m_dialogHandler = -1;
}

}  // namespace zvshell
