// Which addresses may reach the system's opener, and what openLink reports.
#include "game/shell/links.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"

namespace kv {
namespace {

// Each row pairs an address with the expected verdict, and a mismatch prints the address.
TEST(Links, OnlyHttpAndHttpsAddressesWithAHostAreOpenable) {
  // The last row is 8 + 2041 = 2049 bytes, one over the limit of 2048. The row starting with a
  // blank shows that addresses are not trimmed first.
  const std::pair<std::string, bool> cases[] = {
      {"https://example.org/privacy", true},
      {"http://example.org", true},
      {"HTTPS://Example.org/a?b=c#d", true},
      {"https://example.org/a%20b", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"market://details?id=x", false},
      {"mailto:someone@example.org", false},
      {"https//example.org", false},
      {"https://", false},
      {"https:///etc/passwd", false},
      {"-https://example.org", false},
      {" https://example.org", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n--help", false},
      {"https://example.org/\x7f", false},
      {"", false},
      {"https://" + std::string(2041, 'a'), false},
  };
  for (auto& [url, ok] : cases) EXPECT_EQ(isOpenableLink(url), ok) << url;
}

// Walks one opener through a refusal, a success and a failure, then removes it.
TEST(Links, RefusedAddressesNeverReachTheOpenerAndFailuresAreReported) {
  // Swallows the warnings that the refused and failed calls log.
  setLogSink([](LogLevel, const std::string&) {});
  std::vector<std::string> opened;
  bool works = true;
  // The lambda holds references to this test's locals, so it must be uninstalled before they go
  // out of scope.
  setLinkOpener([&](const std::string& url) {
    opened.push_back(url);
    return works;
  });
  EXPECT_FALSE(openLink("file:///etc/passwd"));
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(openLink("https://example.org/about"));
  works = false;
  EXPECT_FALSE(openLink("https://example.org/down")) << "an opener that cannot start is a failure";
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/about", "https://example.org/down"}));
  // The failed address counts as the last one, as it was recorded before the opener ran.
  EXPECT_EQ(lastOpenedLink(), "https://example.org/down");
  setLinkOpener(nullptr);
  EXPECT_FALSE(openLink("https://example.org/none")) << "nothing installed: logged only";
  setLogSink(nullptr);
}

}  // namespace
}  // namespace kv
