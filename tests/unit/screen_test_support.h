// A headless caller for screen tests: the kit on a FakeLink and a VirtualClock, fresh module globals,
// a scratch directory for the files a test needs, and readers for the shadow screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "door/door.h"
#include "door/kit.h"
#include "door/link.h"
#include "sdk/globals.h"
#include "sdk/prompts.h"

class ScreenTest : public ::testing::Test {
 protected:
  door::VirtualClock clock{0};
  door::FakeLink link{clock};
  std::filesystem::path dir;

  void SetUp() override {
    ResetGlobals();
    od_control = OdControl{};
    idle_work = IdleWork{};
    g_srand(1);
    char name[] = "/tmp/qarnair-screen-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
    doorpath = dir.string() + "/";
    od_control.info_path = doorpath;
    door::kit_attach(&link, &clock);
  }

  void TearDown() override {
    door::kit_attach(nullptr, nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  void ansi_caller() { od_control.user_ansi = true; }

  // Row `row` (from 1) as text, trailing blanks dropped.
  static std::string row_text(int row) {
    std::string text;
    for (const door::Cell& cell : door::kit().screen.cells[row - 1]) text += static_cast<char>(cell.ch);
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  static unsigned char cell_char(int row, int column) {
    return door::kit().screen.cells[row - 1][column - 1].ch;
  }
  // Whether any row of the screen holds text.
  static bool screen_shows(const std::string& text) {
    for (int row = 1; row <= door::kRows; ++row) {
      if (row_text(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Each key arrives `gap_ms` after the one before, so a key wait that drops typed-ahead keys sees
  // every one of them.
  void type_keys(const std::string& keys, int gap_ms = 100) {
    for (char key : keys) link.type(std::string(1, key), gap_ms);
  }
  void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
};
