/*
 * Defines messages, commands and views, and the Controller that brings them together. A message's
 * name selects either a command, created for that one execution, or the views registered for the
 * name; body and type travel along for the receiver.
 */
#pragma once
// The small command mechanism through which start-up triggers the manager registration.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ZvFramework {

class IMessage {
 public:
  virtual ~IMessage() = default;
  virtual const std::string& Name() const = 0;
  virtual const std::any& Body() const = 0;
  virtual const std::string& Type() const = 0;
};

class Message : public IMessage {
 public:
  Message(std::string name, std::any body = {}, std::string type = {})
      : m_name(std::move(name)), m_body(std::move(body)), m_type(std::move(type)) {}
  const std::string& Name() const override { return m_name; }
  const std::any& Body() const override { return m_body; }
  const std::string& Type() const override { return m_type; }

 private:
  std::string m_name;
  std::any m_body;
  std::string m_type;
};

class ICommand {
 public:
  // Commands are deleted through unique_ptr<ICommand>, so the destructor has to be virtual.
  virtual ~ICommand() = default;
  virtual void Execute(const IMessage& message) = 0;
};

class ControllerCommand : public ICommand {
 public:
  void Execute(const IMessage&) override {}
};

class IView {
 public:
  virtual ~IView() = default;
  virtual void OnMessage(const IMessage& message) = 0;
};

// A command class is registered as a factory: every execution gets a new instance.
using CommandFactory = std::function<std::unique_ptr<ICommand>()>;

// T must derive from ICommand and be constructible without arguments, as the factory passes none.
template <class T>
CommandFactory CommandOf() {
  return [] { return std::make_unique<T>(); };
}

class Controller {
 public:
  static Controller& Instance();

  void ExecuteCommand(const IMessage& message);
  void RegisterCommand(const std::string& name, CommandFactory command);
  void RemoveCommand(const std::string& name);
  bool HasCommand(const std::string& name) const;
  void RegisterViewCommand(IView* view, const std::vector<std::string>& names);
  void RemoveViewCommand(IView* view, const std::vector<std::string>& names);

  // Drops every command and view (a fresh process; tests use it).
  void Reset();

 private:
  std::map<std::string, CommandFactory> m_commandMap;
  // The views are not owned: one must be removed from all its names before it is destroyed. The
  // vector keeps registration order, which is also the order of delivery.
  std::map<std::string, std::vector<IView*>> m_viewCmdMap;
  // Mutable so that the const HasCommand can lock it.
  mutable std::recursive_mutex m_syncRoot;
};

}  // namespace ZvFramework
