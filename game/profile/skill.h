// An upgradable skill the player has started: its level, the base price the next
// level's price follows from, and the effect it adds per level.
#pragma once
#include <cstdint>
#include <string>

namespace kv {

class Skill {
 public:
  Skill() = default;
  Skill(int id, int price, std::string description, float value)
      : id(id), price(price), description(std::move(description)), value(value) {}

  int Id() const { return id; }
  void setId(int v) { id = v; }
  int Level() const { return level; }
  void setLevel(int v) { level = v; }
  int Price() const { return price; }
  void setPrice(int v) { price = v; }
  const std::string& Description() const { return description; }
  void setDescription(std::string v) { description = std::move(v); }
  // The whole effect at the current level; the setter stores the per-level value.
  float Value() const { return value * static_cast<float>(level); }
  void setValue(float v) { value = v; }

  // Price of the next level.
  int calculatePrice() const;

  bool operator==(const Skill&) const = default;

  // Stored members, in the save file's order.
  int32_t id = 0;
  int32_t level = 0;
  int32_t price = 0;
  std::string description;
  float value = 0;
};

}  // namespace kv
