/*
 * Echoes engine log lines and notice dialogs to standard output. Attach registers one handler for
 * each kind; both take the output lock shared with the progress line, have the live line ended,
 * then write and flush, so that text from different threads does not mix. Detach removes both
 * handlers by their stored ids.
 */
#include "console.h"

#include <cstdio>
#include <mutex>
#include <regex>

#include <unistd.h>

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

// Keeps the text between the tags. Only six-digit hex colours match, so a tag such as <color=red>
// stays in the text.
std::string Console::StripRichText(const std::string& text) {
  static const std::regex tags("</?color(=#[0-9A-Fa-f]{6})?>");
  return std::regex_replace(text, tags, "");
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
  m_colour = isatty(STDOUT_FILENO) != 0;
  // Captured by value, so the handler, which can run on any thread, does not touch this object.
  const bool colour = m_colour;
  m_logHandler =
      engine::Log::AddThreadedHandler([colour](const std::string& message, const std::string&, engine::LogType type) {
        static const std::regex open("^<color=(#[0-9A-Fa-f]{6})>");
        std::string text = StripRichText(message);
        const char* start = "";
        if (colour) {
          std::smatch m;
          if (std::regex_search(message, m, open)) start = AnsiFor(m[1]);
          // Severity overrides the message's own tag: an error tagged green still prints red.
          if (type == engine::LogType::Error || type == engine::LogType::Exception || type == engine::LogType::Assert)
            start = "\033[31m";
          else if (type == engine::LogType::Warning)
            start = "\033[33m";
        }
        const char* level = type == engine::LogType::Error       ? "error: "
                            : type == engine::LogType::Exception ? "exception: "
                            : type == engine::LogType::Assert    ? "assert: "
                            : type == engine::LogType::Warning   ? "warning: "
                                                                 : "";
        std::lock_guard<std::mutex> guard(g_out);
        ProgressLine::EndLiveLine(stdout);
        std::fprintf(stdout, "%s%s%s%s\n", start, level, text.c_str(), *start ? "\033[0m" : "");
        std::fflush(stdout);
      });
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
