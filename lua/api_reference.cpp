#include "lua/api_reference.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "lua/class_registry.h"
#include "lua/doc_type.h"
#include "lua/overload.h"

namespace lua {

namespace detail {

std::string DocNumberText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.14g", value);
  return text;
}

std::string DocStringText(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\n':
        quoted += "\\n";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          quoted += "\\" + std::to_string(static_cast<unsigned char>(c));
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}

}  // namespace detail

namespace {

using detail::ClassInfo;
using detail::DocKind;
using detail::EnumDoc;
using detail::MemberKind;
using detail::Overload;
using detail::OverloadSet;

// Members of a class section, in this order when their names are equal.
enum class Group { Constructor, Member };

struct Entry {
  Group group;
  std::string name;
  int order;  // the kind's place among members of the same name
  std::string text;
};

std::string GlobalName(const ClassInfo& cls) { return cls.shortName.empty() ? cls.qualifiedName : cls.shortName; }

std::string NamespaceOf(std::string_view qualifiedName) {
  const auto dot = qualifiedName.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(qualifiedName.substr(0, dot));
}

// The anchor a Markdown renderer gives a heading: lower case, punctuation dropped, spaces as
// hyphens.
std::string Anchor(std::string_view heading) {
  std::string anchor;
  for (const char c : heading) {
    if (c >= 'A' && c <= 'Z') {
      anchor += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      anchor += c;
    } else if (c == ' ') {
      anchor += '-';
    }
  }
  return anchor;
}

std::string Join(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

std::string WithResult(std::string call, const std::string& result) {
  return result.empty() ? call : call + " -> " + result;
}

// `Util.Random(integer, integer) -> integer`, `obj:Add(integer)`, `Vec2(number, number) -> Vec2`.
std::string CallForm(lua_State* L, const std::string& owner, const std::string& name, const Overload& overload,
                     bool constructor) {
  const std::string params = "(" + Join(overload.ParamTypes(L)) + ")";
  std::string call;
  if (constructor) {
    call = owner + params;
  } else if (overload.HasSelf()) {
    call = "obj:" + name + params;
  } else {
    call = owner + "." + name + params;
  }
  return "`" + WithResult(call, overload.ResultType(L)) + "`";
}

// One list item; overloads beyond the first as nested items.
std::string Item(const std::string& key, const std::string& kind, const std::vector<std::string>& forms) {
  std::string text = "- `" + key + "` " + kind;
  if (forms.size() == 1) return text + ": " + forms.front() + "\n";
  text += ", " + std::to_string(forms.size()) + " overloads:\n";
  for (const auto& form : forms) text += "  - " + form + "\n";
  return text;
}

Entry MethodEntry(lua_State* L, const ClassInfo& cls, const OverloadSet& set) {
  const std::string owner = GlobalName(cls);
  const bool constructor = set.name() == "New";
  int instance = 0;
  std::vector<std::string> forms;
  for (const auto& overload : set.overloads()) {
    instance += overload->HasSelf() ? 1 : 0;
    forms.push_back(CallForm(L, owner, set.name(), *overload, false));
    if (constructor && !overload->HasSelf()) forms.back() += " or " + CallForm(L, owner, set.name(), *overload, true);
  }
  const auto count = static_cast<int>(set.overloads().size());
  std::string kind = instance == count ? "method" : instance == 0 ? "static" : "method or static";
  if (constructor) kind = "constructor";
  return {constructor ? Group::Constructor : Group::Member, set.name(), constructor ? 0 : 5,
          Item(owner + "." + set.name(), kind, forms)};
}

// Getter and setter sets of one property, by name and whether it is static.
struct PropertySets {
  const OverloadSet* getter = nullptr;
  const OverloadSet* setter = nullptr;
  DocKind doc = DocKind::Property;
};

Entry PropertyEntry(lua_State* L, const ClassInfo& cls, const std::string& name, const PropertySets& sets) {
  const bool isStatic = sets.doc == DocKind::StaticProperty;
  std::string kind = sets.doc == DocKind::Field ? "field" : isStatic ? "static property" : "property";
  if (sets.setter == nullptr) kind += " (read-only)";
  if (sets.getter == nullptr) kind += " (write-only)";
  std::vector<std::string> types;
  if (sets.getter != nullptr) {
    for (const auto& overload : sets.getter->overloads()) types.push_back(overload->ResultType(L));
  } else {
    for (const auto& overload : sets.setter->overloads()) {
      const auto params = overload->ParamTypes(L);
      types.push_back(params.empty() ? "any" : params.back());
    }
  }
  std::string text = "- `" + GlobalName(cls) + "." + name + "` " + kind + ": " + Join(types) + "\n";
  return {Group::Member, name, isStatic ? 2 : 1, std::move(text)};
}

Entry OperatorEntry(lua_State* L, const ClassInfo& cls, const OverloadSet& set) {
  std::vector<std::string> forms;
  for (const auto& overload : set.overloads()) {
    forms.push_back("`" + WithResult("(" + Join(overload->ParamTypes(L)) + ")", overload->ResultType(L)) + "`");
  }
  return {Group::Member, set.name(), 6, Item(GlobalName(cls) + "." + set.name(), "operator", forms)};
}

std::string EnumValues(const EnumDoc& doc) {
  auto values = doc.values;
  std::stable_sort(values.begin(), values.end(), [](const auto& a, const auto& b) {
    return std::tie(a.second, a.first) < std::tie(b.second, b.first);
  });
  std::string text;
  for (const auto& [key, number] : values) {
    text += (text.empty() ? "" : ", ") + ("`" + key + "` = " + detail::DocNumberText(number));
  }
  return text.empty() ? "(no values)" : text;
}

std::string ClassSection(lua_State* L, const ClassInfo& cls) {
  std::string text = "### " + cls.qualifiedName + "\n\n";
  std::vector<std::string> notes;
  if (!cls.shortName.empty() && cls.shortName != cls.qualifiedName) notes.push_back("Global `" + cls.shortName + "`.");
  if (!cls.bases.empty()) {
    std::vector<std::string> bases;
    for (const auto& link : cls.bases) bases.push_back("`" + link.base->qualifiedName + "`");
    notes.push_back("Derives from " + Join(bases) + " (inherited members are reachable here too).");
  }
  if (cls.IsObjectClass())
    notes.push_back("An engine object: Lua borrows it and checks that it is alive on every use.");
  if (!notes.empty()) {
    for (std::size_t i = 0; i < notes.size(); ++i) text += (i == 0 ? "" : " ") + notes[i];
    text += "\n\n";
  }

  std::vector<Entry> entries;
  for (const auto& [name, set] : cls.methods) entries.push_back(MethodEntry(L, cls, *set));
  std::map<std::pair<bool, std::string>, PropertySets> properties;
  for (const auto& set : cls.accessors) {
    if (set->doc() == DocKind::Operator) {
      entries.push_back(OperatorEntry(L, cls, *set));
      continue;
    }
    PropertySets& sets = properties[{set->doc() == DocKind::StaticProperty, set->name()}];
    sets.doc = set->doc();
    (set->kind() == MemberKind::Setter ? sets.setter : sets.getter) = set.get();
  }
  for (const auto& [key, sets] : properties) entries.push_back(PropertyEntry(L, cls, key.second, sets));
  for (const auto& constant : cls.constants) {
    std::string value = constant.value.empty() ? "" : " = `" + constant.value + "`";
    entries.push_back({Group::Member, constant.name, 3,
                       "- `" + GlobalName(cls) + "." + constant.name + "` constant: " + constant.type + value + "\n"});
  }
  for (const auto& event : cls.events) {
    const std::string owner = (event->isStatic ? GlobalName(cls) : "obj") + "." + event->name;
    entries.push_back({Group::Member, event->name, 7,
                       "- `" + GlobalName(cls) + "." + event->name + "` " +
                           (event->isStatic ? "static event" : "event") + ": `" + owner + ":Add(" +
                           event->ListenerType(L) + ") -> integer`, `" + owner + ":Remove(integer) -> boolean`\n"});
  }
  for (const auto& doc : cls.enums) {
    entries.push_back({Group::Member, doc.name, 4,
                       "- `" + GlobalName(cls) + "." + doc.name + "` enumeration: " + EnumValues(doc) + "\n"});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.group, a.name, a.order, a.text) < std::tie(b.group, b.name, b.order, b.text);
  });
  if (entries.empty()) text += "No members of its own.\n";
  for (const auto& entry : entries) text += entry.text;
  return text + "\n";
}

std::string EnumSection(const EnumDoc& doc) {
  std::string text = "### " + doc.name + "\n\nAn enumeration";
  if (!doc.shortName.empty() && doc.shortName != doc.name) text += ", global `" + doc.shortName + "`";
  text += ".\n\n";
  const std::string owner = doc.shortName.empty() ? doc.name : doc.shortName;
  auto values = doc.values;
  std::stable_sort(values.begin(), values.end(), [](const auto& a, const auto& b) {
    return std::tie(a.second, a.first) < std::tie(b.second, b.first);
  });
  for (const auto& [key, number] : values)
    text += "- `" + owner + "." + key + "` = " + detail::DocNumberText(number) + "\n";
  if (values.empty()) text += "No values.\n";
  return text + "\n";
}

}  // namespace

std::string ApiReferenceMarkdown(Vm& vm) {
  lua_State* L = vm.state();
  detail::ClassRegistry* registry = L != nullptr ? detail::ClassRegistry::From(L) : nullptr;
  if (registry == nullptr) return "";

  // Sections by namespace, then by qualified name; a name bound twice keeps both sections.
  struct Section {
    std::string title;
    std::string text;
  };
  std::map<std::string, std::multimap<std::string, Section>> namespaces;
  for (const ClassInfo* cls : registry->Classes()) {
    if (!cls->published) continue;
    namespaces[NamespaceOf(cls->qualifiedName)].emplace(cls->qualifiedName,
                                                        Section{cls->qualifiedName, ClassSection(L, *cls)});
  }
  for (const auto& doc : registry->Enums()) {
    namespaces[NamespaceOf(doc->name)].emplace(doc->name, Section{doc->name, EnumSection(*doc)});
  }

  std::string index;
  std::string body;
  for (const auto& [ns, sections] : namespaces) {
    const std::string title = ns.empty() ? "Global" : ns;
    index += "- [" + title + "](#" + Anchor(title) + "):";
    std::string last;
    for (const auto& [name, section] : sections) {
      if (name == last) continue;
      last = name;
      const std::string label = ns.empty() ? name : name.substr(ns.size() + 1);
      index += " [" + label + "](#" + Anchor(section.title) + ")";
    }
    index += "\n";
    body += "## " + title + "\n\n";
    for (const auto& [name, section] : sections) body += section.text;
  }

  std::string text =
      "# Lua API reference\n\n"
      "Every class, enumeration and member the shell binds to Lua, as `zvshell --lua-api` prints it from the "
      "bindings themselves. Do not edit by hand: `scripts/lua_api.sh` regenerates this file.\n\n"
      "Each member is listed as `Class.Member` followed by its kind and how a script calls it: `Class.Name(...)` "
      "for a static function, `obj:Name(...)` for a method of an object, `Class(...)` or `Class.New(...)` for a "
      "constructor, `obj.Name:Add(function)` and `obj.Name:Remove(id)` for an event. Overloads are listed one per "
      "line. Types are the Lua types the glue accepts and returns: "
      "`integer` is a number read without its fraction, `T?` is T or nil (left out at the end of a call), "
      "`function(...)` is a Lua function called with those arguments, `any` is any Lua value, and `-> T` is the "
      "result.\n\n"
      "## Index\n\n";
  return text + index + "\n" + body;
}

}  // namespace lua
