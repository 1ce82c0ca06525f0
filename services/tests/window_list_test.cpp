#include "window_list.h"

#include "services_fixture.h"

using WindowList = ServicesTest;

namespace {

std::string element(const std::string& process, const std::string& title) {
  return "{\"event\":\"app\",\"process\":\"" + process + "\",\"title\":\"" + title + "\"}";
}

}  // namespace

TEST_F(WindowList, NoVisibleWindowGivesTheEmptyList) {
  winsim::addProcess(1, "\\Device\\HarddiskVolume2\\hidden.exe");
  addTestWindow(u"hidden", 1, false);
  startLog();
  EXPECT_EQ(buildProcessListJson(), "[]");
  EXPECT_EQ(logText(), "Creating list of current processes\nWindows enumed\n");
}

TEST_F(WindowList, OneElementPerVisibleWindowInEnumerationOrder) {
  winsim::addProcess(10, "\\Device\\HarddiskVolume2\\Tools\\editor.exe");
  winsim::addProcess(20, "\\Device\\HarddiskVolume2\\player.exe");
  // Added bottom first: enumerated from "doc.txt" down to "second".
  addTestWindow(u"second", 10);
  addTestWindow(u"hidden", 20, false);
  addTestWindow(u"", 20, true, SW_SHOWMINIMIZED);
  addTestWindow(u"doc.txt", 10);
  startLog();
  std::string payload = buildProcessListJson();
  const std::string editor = "\\\\Device\\\\HarddiskVolume2\\\\Tools\\\\editor.exe";
  EXPECT_EQ(payload, "[" + element(editor, "doc.txt") + "," +
                         element("\\\\Device\\\\HarddiskVolume2\\\\player.exe", "") + "," +
                         element(editor, "second") + ",]");
  EXPECT_EQ(logLines(),
            (std::vector<std::string>{
                "Creating list of current processes", "Windows enumed",
                "Processing (file path): \\Device\\HarddiskVolume2\\Tools\\editor.exe",
                "Processing (file path): \\Device\\HarddiskVolume2\\player.exe",
                "Processing (file path): \\Device\\HarddiskVolume2\\Tools\\editor.exe"}));
  EXPECT_EQ(winsim::openHandleCount(), 0);
  EXPECT_EQ(buildProcessListJson(), payload);  // the same windows, the same payload
}

TEST_F(WindowList, TitlesStayReadableJson) {
  winsim::addProcess(1, "\\Device\\X\\a.exe");
  for (const char16_t* title :
       {u"Gr\u00fc\u00dfe", u"tab\there\x1f", u"\\\"", u"ends in \\", u"say \"hi\""}) {
    addTestWindow(title, 1);  // bottom first
  }
  std::string p = "\\\\Device\\\\X\\\\a.exe";
  EXPECT_EQ(buildProcessListJson(), "[" + element(p, "say \\\"hi\\\"") + "," +
                                        element(p, "ends in \\\\") + "," + element(p, "\\\\\\\"") +
                                        "," + element(p, "tab\\u0009here\\u001F") + "," +
                                        element(p,
                                                "Gr\xC3\xBC\xC3\x9F"
                                                "e") +
                                        ",]");
}

TEST_F(WindowList, AnUnreadablePathGoesOutEmpty) {
  const std::string fits = "\\Device\\X\\" + std::string(245, 'p');  // 255 bytes
  winsim::addProcess(1, "\\Device\\X\\admin.exe", /*openable=*/false);
  winsim::addProcess(2, fits + "p");  // 256 bytes: does not fit the buffer
  winsim::addProcess(3, fits);
  addTestWindow(u"orphan", 99);  // bottom first
  addTestWindow(u"fits", 3);
  addTestWindow(u"long", 2);
  addTestWindow(u"admin", 1);
  startLog();
  std::string payload = buildProcessListJson();
  std::vector<std::string> lines = logLines();
  EXPECT_EQ(payload, "[" + element("", "admin") + "," + element("", "long") + "," +
                         element("\\\\Device\\\\X\\\\" + std::string(245, 'p'), "fits") + "," +
                         element("", "orphan") + ",]");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], "Processing (file path): ");
  EXPECT_EQ(lines[4], "Processing (file path): " + fits);
  EXPECT_EQ(winsim::openHandleCount(), 0);
}

// The windows' Z order, top first, as the Wine suite's twin shows it for windows of its own.
TEST_F(WindowList, ElementsFollowTheZOrder) {
  winsim::addProcess(1, "\\Device\\X\\a.exe");
  HWND a = addTestWindow(u"A", 1);
  HWND b = addTestWindow(u"B", 1);
  addTestWindow(u"C", 1);
  auto titles = [] {
    std::string payload = buildProcessListJson();
    std::string order;
    for (std::size_t at = payload.find("\"title\":\""); at != std::string::npos;
         at = payload.find("\"title\":\"", at + 1)) {
      order += payload[at + 9];
    }
    return order;
  };
  EXPECT_EQ(titles(), "CBA");
  ShowWindow(b, SW_MINIMIZE);
  EXPECT_EQ(titles(), "CBA");  // minimising does not reorder
  ShowWindow(b, SW_RESTORE);
  EXPECT_EQ(titles(), "BCA");
  ShowWindow(a, SW_SHOWMAXIMIZED);
  EXPECT_EQ(titles(), "ABC");
}

TEST_F(WindowList, AFailedPathReadStillClosesTheProcess) {
  winsim::addProcess(1, "\\Device\\X\\a.exe");
  addTestWindow(u"a", 1);
  winsim::failNext(winsim::Call::K32GetProcessImageFileNameA, ERROR_ACCESS_DENIED);
  EXPECT_EQ(buildProcessListJson(), "[" + element("", "a") + ",]");
  EXPECT_EQ(winsim::openHandleCount(), 0);
}
