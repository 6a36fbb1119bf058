#pragma once
// The variables a program starts with and hands on to what it runs.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace con {

// The environment a command runs with: name/value pairs in their order.
class Environment {
 public:
  Environment() = default;
  explicit Environment(std::vector<std::pair<std::string, std::string>> variables);
  // The process's own environment, as it was when this was called. The
  // process is the machine's: each machine layer defines this.
  static Environment from_process();

  std::optional<std::string> find(std::string_view name) const;
  // NAME=VALUE strings, the form a new process takes.
  std::vector<std::string> entries() const;
  const std::vector<std::pair<std::string, std::string>>& variables() const { return variables_; }

 private:
  std::vector<std::pair<std::string, std::string>> variables_;
};

}  // namespace con
