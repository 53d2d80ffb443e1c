/*
 * Collects a piece's name and Module fields from template content without building it.
 * readModuleTemplate seeds the name with the blueprint key, then readNode walks down nested root
 * templates and applies values from the innermost outwards.
 */
#include "game/course/module_template.h"

#include <algorithm>

namespace kv {
namespace {

void readNode(Content& content, const Json& node, ModuleTemplate& out, int depth) {
  if (!node.is_object() || depth > 8) return;
  // The inner template is read first so that this node's own values win. A field this node leaves
  // out keeps the inner value, and the depth limit ends templates that name each other in a
  // circle.
  if (auto t = node.find("template"); t != node.end() && t->is_string())
    if (const Blueprint* inner = content.blueprint(t->get<std::string>())) readNode(content, inner->root, out, depth + 1);
  if (auto n = node.find("name"); n != node.end() && n->is_string()) out.name = n->get<std::string>();
  auto comps = node.find("components");
  if (comps == node.end() || !comps->is_array()) return;
  for (auto& c : *comps) {
    if (!c.is_object() || c.value("type", "") != "Module") continue;
    out.hasModule = true;
    if (auto v = c.find("Tags"); v != c.end() && v->is_array()) {
      // A Tags array replaces the inherited tags instead of adding to them.
      out.Tags.clear();
      for (auto& s : *v)
        if (s.is_string()) out.Tags.push_back(s.get<std::string>());
    }
    if (auto v = c.find("estimatedTime"); v != c.end() && v->is_number()) out.estimatedTime = v->get<float>();
    if (auto v = c.find("level"); v != c.end() && v->is_number_integer()) out.level = v->get<int>();
  }
}

}  // namespace

bool ModuleTemplate::hasTag(const std::string& t) const { return std::find(Tags.begin(), Tags.end(), t) != Tags.end(); }

ModuleTemplate readModuleTemplate(Content& content, const TemplateRef& ref) {
  ModuleTemplate m;
  m.ref = ref;
  if (!ref.blueprint) return m;
  m.name = ref.blueprint->key;
  readNode(content, ref.blueprint->root, m, 0);
  return m;
}

}  // namespace kv
