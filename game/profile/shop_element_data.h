// A shop item the player owns, and whether it is the one in use in its group.
#pragma once
#include <string>

namespace kv {

class ShopElementData {
 public:
  ShopElementData() = default;
  ShopElementData(std::string id, std::string groupId, bool selected)
      : id(std::move(id)), groupId(std::move(groupId)), selected(selected) {}

  const std::string& Id() const { return id; }
  void setId(std::string v) { id = std::move(v); }
  const std::string& GroupId() const { return groupId; }
  void setGroupId(std::string v) { groupId = std::move(v); }
  bool Selected() const { return selected; }
  void setSelected(bool v) { selected = v; }

  bool operator==(const ShopElementData&) const = default;

  std::string id;
  std::string groupId;
  bool selected = false;
};

}  // namespace kv
