// What the generator needs to know about a piece template before copying it: its name
// (for the "Time" and "Coin" quotas) and its Module fields, read from the template's
// content without building it.
#pragma once
#include <string>
#include <vector>

#include "engine/content/content.h"

namespace kv {

struct ModuleTemplate {
  TemplateRef ref;
  std::string name;
  std::vector<std::string> Tags;
  float estimatedTime = 0;
  int level = 0;
  bool hasModule = false;  // the root carries a Module component

  bool hasTag(const std::string& t) const;
  bool nameContains(const char* word) const { return name.find(word) != std::string::npos; }
};

// Reads the template's root node (following a root that is itself a template instance).
ModuleTemplate readModuleTemplate(Content& content, const TemplateRef& ref);

}  // namespace kv
