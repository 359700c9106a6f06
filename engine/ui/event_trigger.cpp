#include "engine/ui/event_trigger.h"

namespace engine {

int EventTrigger::AddListener(EventTriggerType type, std::function<void(BaseEventData&)> callback) {
  for (Entry& entry : m_triggers) {
    if (entry.eventID == type) return entry.callback.Add(std::move(callback));
  }
  m_triggers.push_back(Entry{type, {}});
  return m_triggers.back().callback.Add(std::move(callback));
}

void EventTrigger::Execute(EventTriggerType type, BaseEventData& eventData) {
  // Copies: a callback may add entries (growing the vector) or destroy this component.
  std::vector<Event<BaseEventData&>> matching;
  for (const Entry& entry : m_triggers) {
    if (entry.eventID == type) matching.push_back(entry.callback);
  }
  for (const auto& callback : matching) callback.Invoke(eventData);
}

}  // namespace engine
