// A kit on a fake link and a virtual clock, with helpers that read the shadow screen.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "door/door.h"
#include "door/kit.h"
#include "door/link.h"

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    od_control = OdControl{};
    od_control.user_ansi = true;
    door::kit_attach(&link, &clock);
  }
  void TearDown() override { door::kit_attach(nullptr, nullptr); }
  // A fresh kit and an empty link, for a test that tries each kind of caller in turn.
  void restart() {
    link.clear_sent();
    SetUp();
  }

  // Caller kinds, as the drop file reports them.
  static void caller_plain() { od_control.user_ansi = od_control.user_avatar = od_control.user_rip = false; }
  static void caller_avatar() {
    od_control.user_ansi = false;
    od_control.user_avatar = true;
  }

  static const door::Cell& cell(int row, int column) { return door::kit().screen.cells[row - 1][column - 1]; }
  static uint8_t attrib_at(int row, int column) { return cell(row, column).attrib; }
  // The characters of one row, trailing blanks removed.
  static std::string row_text(int row) {
    std::string text;
    for (const door::Cell& c : door::kit().screen.cells[row - 1]) text += static_cast<char>(c.ch);
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  static std::pair<int, int> cursor() { return {door::kit().screen.row, door::kit().screen.column}; }

  door::VirtualClock clock;
  door::FakeLink link{clock};
};
