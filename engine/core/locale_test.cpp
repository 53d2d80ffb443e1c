/*
 * Checks the parsing of single locale values, then the order of the variables, by changing the
 * process environment between calls.
 */
#include "engine/core/locale.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kv {
namespace {

TEST(SystemLanguage, ALocaleValueNamesItsLanguage) {
  struct Case {
    const char* value;
    const char* code;
  } cases[] = {{"lt_LT.UTF-8", "lt"}, {"es_ES@euro", "es"}, {"en", "en"}, {"lt:en", "lt"},
               {"C", ""},           {"C.UTF-8", ""},     {"POSIX", ""}, {"", ""}};
  // C is under two letters and POSIX over three, so both give an empty code.
  for (auto& c : cases) EXPECT_EQ(languageCodeOf(c.value), c.code) << c.value;
}

TEST(SystemLanguage, TheFirstSetVariableWins) {
  // Set but empty, LANGUAGE is passed over, so LC_ALL decides.
  setenv("LANGUAGE", "", 1);
  setenv("LC_ALL", "lt_LT.UTF-8", 1);
  setenv("LANG", "es_ES.UTF-8", 1);
  EXPECT_EQ(systemLanguageCode(), "lt");
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(systemLanguageCode(), "") << "a neutral LC_ALL overrides LANG";
  unsetenv("LC_ALL");
  EXPECT_EQ(systemLanguageCode(), "es");
  unsetenv("LANGUAGE");
  setenv("LANG", "C.UTF-8", 1);
}

}  // namespace
}  // namespace kv
