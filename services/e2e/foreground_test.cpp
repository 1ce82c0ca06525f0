// The "applicationChange" events of the foreground watcher for windows of the peer.
#include <optional>
#include <string>

#include "peer/test_window.h"
#include "peer/text.h"
#include "services_fixture.h"

namespace lark::e2e {
namespace {

using peer::Clock;
using peer::TestWindow;

// Two passes of 500 ms at the most, with room for a slow Wine.
constexpr milliseconds kEventDeadline{1000};

class ForegroundTest : public ServicesTest {
 protected:
  static std::string event(const std::wstring& title) {
    return R"(0001-{"event":"applicationChange","process":")" +
           peer::jsonEscaped(peer::ownImagePath()) + R"(","title":")" +
           peer::jsonEscaped(peer::toUtf8(title)) + R"(","debug":"1"})" + "\n";
  }

  // Waits from `since` for the event of this title, passing over events of other windows.
  ::testing::AssertionResult eventArrives(const std::wstring& title, Clock::time_point since) {
    const std::string expected = event(title);
    const auto deadline = since + kEventDeadline;
    while (true) {
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
      auto message = peer_.events.take("0001-", std::max(left, milliseconds(0)));
      if (!message) {
        return ::testing::AssertionFailure()
               << "no event " << expected << "within " << kEventDeadline.count() << " ms";
      }
      if (message->text == expected) return ::testing::AssertionSuccess();
    }
  }

  peer::UiThread ui_;
};

TEST_F(ForegroundTest, EachNewForegroundWindowOrTitleIsReportedWithinASecond) {
  const std::wstring first = L"first \"window\" C:\\path\\ \u00e9t\u00e9";
  TestWindow a(ui_, first);
  auto since = Clock::now();
  ASSERT_TRUE(a.bringToForeground());
  EXPECT_TRUE(eventArrives(first, since));

  // Another window of the same process: the title tells them apart.
  TestWindow b(ui_, L"second window");
  since = Clock::now();
  ASSERT_TRUE(b.bringToForeground());
  EXPECT_TRUE(eventArrives(L"second window", since));

  // The foreground window's own title changes.
  since = Clock::now();
  b.setTitle(L"second window, renamed");
  EXPECT_TRUE(eventArrives(L"second window, renamed", since));
}

TEST_F(ForegroundTest, SameProcessAndSameTitleIsNoChange) {
  TestWindow a(ui_, L"twin");
  auto since = Clock::now();
  ASSERT_TRUE(a.bringToForeground());
  ASSERT_TRUE(eventArrives(L"twin", since));

  TestWindow b(ui_, L"twin");
  ASSERT_TRUE(b.bringToForeground());
  // The watcher samples: two passes or more go by without an event.
  const auto message = peer_.events.take("0001-", milliseconds(1200));
  EXPECT_FALSE(message) << message->text;
}

}  // namespace
}  // namespace lark::e2e
