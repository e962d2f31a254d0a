// A caller at the module's screens: the headless kit (plain caller unless a test says otherwise),
// fresh module globals, and a scratch directory that is both the module and the host game directory.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kit_fixture.h"
#include "sdk/core/module.h"
#include "sdk/screens/prompts.h"
#include "temp_dir.h"

class ScreenTest : public KitTest {
 protected:
  TempDir dir;

  void SetUp() override {
    KitTest::SetUp();
    caller_plain();
    igm() = Module{};
    igm().executable = "qarnair";  // the archives are named after the program
    g_srand(1);
    igm().doorpath = dir.path().string() + "/";
    od_control.info_path = igm().doorpath;
    dir.write("PLAYER.DAT", "");  // LORD's player file is always there: saves never make it
  }

  static void caller_ansi() { od_control.user_ansi = true; }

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
};
