// A caller at the events, who looks at the screen before each key (FakeLink::decide), on the virtual
// clock, with the shipped screens in the module directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "screen_fixture.h"
#include "sdk/screens.h"

class EventTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    caller_ansi();
    igm().polltime = 50;
    for (const auto& entry : std::filesystem::directory_iterator(QARNAIR_ART_DIR)) {
      std::string extension = entry.path().extension().string();
      if (extension == ".ANS" || extension == ".ASC")
        std::filesystem::create_symlink(entry.path(), dir.path() / entry.path().filename());
    }
  }

  // A prompt box is open on the screen.
  static bool prompt_open() { return screen_shows("Make your choice"); }
  // The number shown at (row, column), as the gauges print it.
  static int number_at(int row, int column, int width) {
    std::string text = row_text(row);
    return std::stoi(text.substr(static_cast<size_t>(column - 1), static_cast<size_t>(width)));
  }

  // The caller who watches the screen: link.decide(...) says what they type at each wait.
  door::FakeLink& caller = link;
};
