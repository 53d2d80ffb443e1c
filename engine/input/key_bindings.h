// Keyboard keys the player chose for named actions ("steerUp", "jump", ...). Each action
// is declared once with its default key; a changed key is kept in the preference store as
// the text "Key.<action>", so it survives restarts and "delete all" restores the defaults.
// One key serves one action: binding a key that another action holds gives that action
// the key given up. Escape (the back key, which also cancels a rebinding) and F11
// (fullscreen) are never bound. Key names are Input's (engine/input/input.h).
#pragma once
#include <string>
#include <vector>

namespace kv::keys {

struct Action {
  std::string id;
  std::string defaultKey;
};

// The engine's own actions, the steering keys behind the axes "Horizontal" and
// "Vertical", come first; others are added by declare() in the order given. Declaring an
// id again changes nothing.
void declare(const std::string& id, const std::string& defaultKey);
const std::vector<Action>& declared();

// The key bound to `id`: the stored one when it is a bindable key, else the default;
// "" for an undeclared id.
std::string bound(const std::string& id);
// The action holding `key`, or "".
std::string actionOf(const std::string& key);
// Binds `key` to `id` (swapping with the action that held it). False, changing nothing,
// for an undeclared id or a key that cannot be bound.
bool bind(const std::string& id, const std::string& key);
// Every action back to its default key.
void resetAll();
// A keyboard key other than Escape and F11.
bool bindable(const std::string& key);
// The key as printed on a keycap, for keys whose name needs no translation ("W", "F5",
// "+", "Page Up" is not one of them): "" for keys that have a word for a name
// (arrows, space, return...), which the game translates.
std::string capLabel(const std::string& key);

}  // namespace kv::keys
