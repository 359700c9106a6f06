#pragma once
// InputField: a line (or block) of text the user edits. Pressing it selects and focuses it;
// while focused, typed text (EventSystem::Type, or Type here) is checked character by character
// against the content type and the character limit, and each accepted character, and each
// backspace, raises onValueChanged. Editing ends when the field loses the selection, on Return
// (a single-line field), or on Escape, which first restores the text the edit started with;
// then onEndEdit gets the final text. Code that sets the text is held to the same rules.
// Keys: Backspace, Return and Escape are read from Input while the field is focused.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace engine {

class InputField : public Selectable,
                   public IPointerClickHandler,
                   public IUpdateSelectedHandler,
                   public ISubmitHandler {
 public:
  enum class ContentType {
    Standard,
    Autocorrected,
    IntegerNumber,
    DecimalNumber,
    Alphanumeric,
    Name,
    EmailAddress,
    Password,
    Pin
  };
  enum class LineType { SingleLine, MultiLineSubmit, MultiLineNewline };

  const std::string& text() const { return m_text; }
  // Filtered by the content type and cut to the character limit; onValueChanged when changed.
  void SetText(std::string_view text) { Set(text, true); }
  void SetTextWithoutNotify(std::string_view text) { Set(text, false); }
  // What the field shows: the text, or one '*' per character for passwords and pins.
  std::string displayText() const;

  int characterLimit() const { return m_characterLimit; }  // in characters; 0 = no limit
  void SetCharacterLimit(int limit);
  ContentType contentType() const { return m_contentType; }
  void SetContentType(ContentType type);
  LineType lineType() const { return m_lineType; }
  void SetLineType(LineType type) { m_lineType = type; }
  bool readOnly() const { return m_readOnly; }
  void SetReadOnly(bool value) { m_readOnly = value; }
  bool isFocused() const { return m_focused; }
  Text* textComponent() const { return m_textComponent.Get(); }
  void SetTextComponent(Text* text);

  Event<const std::string&>& onValueChanged() { return m_onValueChanged; }
  Event<const std::string&>& onEndEdit() { return m_onEndEdit; }

  void ActivateInputField();
  void DeactivateInputField();
  // Typed input while focused: characters are appended, '\b' deletes the last character,
  // '\n' or '\r' ends a single-line edit (a new line in a MultiLineNewline field), '\x1b'
  // cancels the edit. False when the field is not focused, is read-only or not interactable.
  bool Type(std::string_view typed);

  void OnPointerClick(PointerEventData& eventData) override;
  void OnSelect(BaseEventData& eventData) override;
  void OnDeselect(BaseEventData& eventData) override;
  void OnUpdateSelected(BaseEventData& eventData) override;
  void OnSubmit(BaseEventData& eventData) override;

  void OnCreate() override;
  void OnDisable() override;
  // Fields: those of Selectable, "text", "characterLimit", "contentType" (the enumeration's
  // names), "lineType", "readOnly", "textComponent" (path of a Text, looked up from this object
  // upwards).
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  void Set(std::string_view text, bool sendCallback);
  // Whether `ch` may be appended to `current`.
  bool Accepts(const std::string& current, char32_t ch) const;
  bool Append(char32_t ch);
  bool Backspace();
  void FinishEdit(bool canceled);
  void UpdateLabel();

  std::string m_text;
  std::string m_originalText;
  int m_characterLimit = 0;
  ContentType m_contentType = ContentType::Standard;
  LineType m_lineType = LineType::SingleLine;
  bool m_readOnly = false;
  bool m_focused = false;
  Ref<Text> m_textComponent;
  std::string m_textComponentPath;
  Event<const std::string&> m_onValueChanged;
  Event<const std::string&> m_onEndEdit;
};

}  // namespace engine
