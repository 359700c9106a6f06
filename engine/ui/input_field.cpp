/*
 * Edits a UTF-8 string one character at a time. Typed characters go through Append, text set as a
 * whole through Set, and both ask Accepts before a character is kept, then refresh the label and
 * raise onValueChanged. An edit runs from ActivateInputField, which remembers the text for Escape,
 * to FinishEdit, which raises onEndEdit; the pointer, selection and key handlers lead into these
 * two. Templates only store the label's path, and OnCreate looks it up.
 */
#include "engine/ui/input_field.h"

#include <cstring>

#include "engine/core/log.h"
#include "engine/runtime/input.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/field_reader.h"
#include "engine/ui/text.h"

namespace engine {
namespace {

// UTF-8 to code points; bytes that start no valid sequence are dropped.
std::u32string Decode(std::string_view text) {
  std::u32string out;
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    // A sequence cut off by the end of the text is dropped byte by byte too.
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits, and each following byte adds six. For 0xC3
    // 0xA9: 0xC3 & 0x1F is 3, then (3 << 6) | 0x29 gives 0xE9.
    char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (next & 0x3F);
    }
    if (!valid) {
      // Only the lead byte is skipped, so the byte that broke the sequence is tried again as a
      // start of its own.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Counts the bytes that are not continuation bytes (10xxxxxx), so a two-byte letter counts once
// and limits are in characters.
size_t CharacterCount(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Letters beyond ASCII are taken as letters: names are written in every script.
bool IsLetter(char32_t c) { return IsAsciiLetter(c) || c >= 0x80; }
char LastByte(const std::string& text) { return text.empty() ? '\0' : text.back(); }

}  // namespace

// `current` is the text kept so far, because some rules depend on what precedes: a '-' only comes
// first, a decimal has one '.', a name has no doubled space.
bool InputField::Accepts(const std::string& current, char32_t ch) const {
  // Tested before the control characters below, which would otherwise refuse the newline.
  if (ch == '\n') return m_lineType == LineType::MultiLineNewline;
  if (ch < 0x20 || ch == 0x7F) return false;
  switch (m_contentType) {
    case ContentType::Standard:
    case ContentType::Autocorrected:
    case ContentType::Password:
      return true;
    case ContentType::IntegerNumber:
    case ContentType::Pin:
      return IsDigit(ch) || (ch == '-' && current.empty());
    case ContentType::DecimalNumber:
      return IsDigit(ch) || (ch == '-' && current.empty()) || (ch == '.' && current.find('.') == std::string::npos);
    case ContentType::Alphanumeric:
      return IsDigit(ch) || IsAsciiLetter(ch);
    case ContentType::Name:
      if (IsLetter(ch)) return true;
      if (ch == ' ') return !current.empty() && LastByte(current) != ' ';
      return ch == '\'' && !current.empty() && LastByte(current) != '\'';
    case ContentType::EmailAddress:
      if (IsDigit(ch) || IsAsciiLetter(ch)) return true;
      if (ch == '@') return !current.empty() && current.find('@') == std::string::npos;
      if (ch == '.') return !current.empty() && LastByte(current) != '.' && LastByte(current) != '@';
      // The range test comes before the cast: narrowed to a char, U+0121 would become 0x21 and
      // pass as '!'.
      return ch < 0x80 && std::strchr("!#$%&'*+-/=?^_`{|}~", static_cast<char>(ch)) != nullptr;
  }
  return false;
}

bool InputField::Append(char32_t ch) {
  if (m_characterLimit > 0 && CharacterCount(m_text) >= static_cast<size_t>(m_characterLimit)) return false;
  if (!Accepts(m_text, ch)) return false;
  AppendUtf8(m_text, ch);
  // The label is refreshed before the listeners run, so they find it agreeing with the text.
  UpdateLabel();
  m_onValueChanged.Invoke(m_text);
  return true;
}

bool InputField::Backspace() {
  if (m_text.empty()) return false;
  // Walks back over continuation bytes to the lead byte so that a whole character goes: with 'a'
  // and a two-byte letter, cut moves from 2 to 1 and "a" remains.
  size_t cut = m_text.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(m_text[cut]) & 0xC0) == 0x80) --cut;
  m_text.erase(cut);
  UpdateLabel();
  m_onValueChanged.Invoke(m_text);
  return true;
}

// Rebuilds the text from nothing, and only accepted characters count towards the limit: "1-2a34"
// in an IntegerNumber field limited to 3 becomes "123". `text` may view m_text itself, which works
// because m_text is replaced only after the loop.
void InputField::Set(std::string_view text, bool sendCallback) {
  std::string filtered;
  size_t count = 0;
  for (char32_t ch : Decode(text)) {
    if (m_characterLimit > 0 && count >= static_cast<size_t>(m_characterLimit)) break;
    if (!Accepts(filtered, ch)) continue;
    AppendUtf8(filtered, ch);
    ++count;
  }
  // An unchanged result touches neither the label nor the listeners.
  if (filtered == m_text) return;
  m_text = std::move(filtered);
  UpdateLabel();
  if (sendCallback) m_onValueChanged.Invoke(m_text);
}

std::string InputField::displayText() const {
  if (m_contentType != ContentType::Password && m_contentType != ContentType::Pin) return m_text;
  return std::string(CharacterCount(m_text), '*');
}

void InputField::SetCharacterLimit(int limit) {
  m_characterLimit = limit < 0 ? 0 : limit;
  // Runs the present text through the filter again, so a lower limit cuts it and notifies.
  Set(m_text, true);
}

void InputField::SetContentType(ContentType type) {
  m_contentType = type;
  Set(m_text, true);
  // Set returns early when the text survives unchanged, yet a switch to or from Password or Pin
  // still alters what the label shows.
  UpdateLabel();
}

void InputField::SetTextComponent(Text* text) {
  m_textComponent = text;
  UpdateLabel();
}

void InputField::UpdateLabel() {
  if (Text* label = m_textComponent.Get()) label->SetText(displayText());
}

void InputField::ActivateInputField() {
  // A click or selection during an edit must not get past this test, or m_originalText would be
  // overwritten and Escape would restore half-edited text.
  if (m_focused || !IsInteractable()) return;
  m_focused = true;
  m_originalText = m_text;
}

void InputField::DeactivateInputField() { FinishEdit(false); }

void InputField::FinishEdit(bool canceled) {
  // Makes a second ending harmless: losing the selection after Return or Escape raises no further
  // onEndEdit.
  if (!m_focused) return;
  if (canceled) Set(m_originalText, true);
  // Cleared before onEndEdit, so a listener that deactivates the field finds nothing to finish,
  // and one that activates it starts a fresh edit.
  m_focused = false;
  m_onEndEdit.Invoke(m_text);
}

// True means the input was taken, not that a character was kept. "ab\ncd" in a single-line field
// appends "ab", ends the edit at the newline and drops "cd".
bool InputField::Type(std::string_view typed) {
  if (!m_focused || m_readOnly || !IsInteractable()) return false;
  Ref<Component> self(this);
  for (char32_t ch : Decode(typed)) {
    if (ch == '\b') {
      Backspace();
    } else if (ch == 0x1B) {
      FinishEdit(true);
    } else if ((ch == '\n' || ch == '\r') && m_lineType != LineType::MultiLineNewline) {
      FinishEdit(false);
    } else {
      Append(ch == '\r' ? U'\n' : ch);
    }
    // A listener may end the edit, or the field itself; the rest of the input goes nowhere.
    if (!self || !m_focused) break;
  }
  return true;
}

void InputField::OnPointerClick(PointerEventData& eventData) {
  if (eventData.button == InputButton::Left) ActivateInputField();
}

void InputField::OnSelect(BaseEventData& eventData) {
  Selectable::OnSelect(eventData);
  ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& eventData) {
  FinishEdit(false);
  Selectable::OnDeselect(eventData);
}

void InputField::OnUpdateSelected(BaseEventData& eventData) {
  // An unfocused field leaves the event unused, so keyboard navigation can go on.
  if (!m_focused) return;
  if (!m_readOnly && Input::GetKeyDown(KeyCode::Backspace)) Backspace();
  // Escape and Return end the edit of a read-only field as well; only changes to the text are
  // barred.
  if (Input::GetKeyDown(KeyCode::Escape)) {
    FinishEdit(true);
  } else if (Input::GetKeyDown(KeyCode::Return)) {
    if (m_lineType == LineType::MultiLineNewline) {
      if (!m_readOnly) Append('\n');
    } else {
      FinishEdit(false);
    }
  }
  // A focused field owns the keyboard: no navigation or submit this frame.
  eventData.Use();
}

void InputField::OnSubmit(BaseEventData&) {
  // Lets a field that is selected but whose edit has ended be edited again from the keyboard.
  if (!m_focused) ActivateInputField();
}

void InputField::OnCreate() {
  Selectable::OnCreate();
  if (!m_textComponentPath.empty()) {
    SceneObject* object = ResolveFieldReference(*this, m_textComponentPath);
    Text* label = object != nullptr ? object->GetComponent<Text>() : nullptr;
    if (label == nullptr) {
      Log::Error("InputField: no Text at \"" + m_textComponentPath + "\" from '" + GetName() +
                 "'; give the path of the label that shows the text");
    }
    // A path that finds no Text clears the label after the error; with no path, a label set
    // earlier stays.
    m_textComponent = label;
  }
  UpdateLabel();
}

void InputField::OnDisable() {
  Selectable::OnDisable();
  // Switched off mid-edit: the edit is dropped without callbacks (nothing may run on a field
  // that is going away).
  m_focused = false;
}

void InputField::ApplyFields(const nlohmann::json& fields) {
  Selectable::ApplyFields(fields);
  FieldReader f(fields);
  f.Read("characterLimit", m_characterLimit);
  if (m_characterLimit < 0) m_characterLimit = 0;
  int type = static_cast<int>(m_contentType);
  // ReadChoice gives an index that is cast to the enumeration, so the names must keep its order:
  // "Pin" is 8, as is ContentType::Pin. An absent key keeps the current type.
  if (f.ReadChoice("contentType",
                   {"Standard", "Autocorrected", "IntegerNumber", "DecimalNumber", "Alphanumeric", "Name",
                    "EmailAddress", "Password", "Pin"},
                   type)) {
    m_contentType = static_cast<ContentType>(type);
  }
  int line = static_cast<int>(m_lineType);
  if (f.ReadChoice("lineType", {"SingleLine", "MultiLineSubmit", "MultiLineNewline"}, line)) {
    m_lineType = static_cast<LineType>(line);
  }
  f.Read("readOnly", m_readOnly);
  f.Read("textComponent", m_textComponentPath);
  std::string text;
  // Applied last, so that the text is filtered by the limit and types read above.
  if (f.Read("text", text)) SetTextWithoutNotify(text);
}

}  // namespace engine
