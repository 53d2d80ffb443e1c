// The data folder: where the save file, the preference store, the local game-service
// database, the analytics log and shared screenshots live. Defaults to
// $XDG_DATA_HOME/kelvora (or ~/.local/share/kelvora); --data-dir and tests override it.
#pragma once
#include <string>

namespace kv {

// The folder, created on first use after it was computed or set.
const std::string& dataDir();
void setDataDir(std::string dir);

}  // namespace kv
