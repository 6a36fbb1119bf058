#include "console/environment.h"

namespace con {

Environment::Environment(std::vector<std::pair<std::string, std::string>> variables)
    : variables_(std::move(variables)) {}

std::optional<std::string> Environment::find(std::string_view name) const {
  for (const auto& [n, value] : variables_) {
    if (n == name) return value;
  }
  return std::nullopt;
}

std::vector<std::string> Environment::entries() const {
  std::vector<std::string> result;
  result.reserve(variables_.size());
  for (const auto& [name, value] : variables_) result.push_back(name + "=" + value);
  return result;
}

}  // namespace con
