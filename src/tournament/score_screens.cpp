/*
 * Puts a score into an event's table and shows that table as a list. News and mail go out after
 * the score is entered, then the caller sees a congratulation and the list. Drawing the places is
 * separate from the closing pause, so another screen can add its own prompt.
 */
#include "tournament/score_screens.h"

#include <string>

#include "door/door.h"
#include "sdk/core/format.h"
#include "sdk/core/module.h"
#include "sdk/screens/prompts.h"
#include "sdk/screens/screens.h"
#include "tournament/score_list.h"
#include "tournament/score_news.h"

namespace {

constexpr const char* kEventHeading =
    "  `bright green`%s`green`    `bright white`%-20.20s`cyan`   `bright cyan`%s`cyan`\n\r";

}  // namespace

bool UpdateQarnAirScores(int16_t event, int16_t score, const char* name) {
  return UpdateQarnAirScores(event, score, name, {});
}

bool UpdateQarnAirScores(int16_t event, int16_t score, const char* name, const TableWritten& with_table,
                         const std::function<void()>& when_not_recorded) {
  ScoreEntry entry = EnterScore(event, igm().player.account, score, with_table);
  // Comes before the read check, so it also runs when an unrecorded score's table could not be
  // read.
  if (!entry.recorded && when_not_recorded) when_not_recorded();
  if (!entry.read) {
    g_pause();
    return false;
  }
  // Told before the caller sees a box: a caller who hangs up there has still made the news.
  TellOfNewPlace(event, name, entry, igm().player);
  // Rank 0 means no place was taken: the box is skipped but the list still follows.
  if (entry.rank > 0) {
    std::string congratulation = format_string("Congratulations!  You are now ranked #%d!", entry.rank);
    PromptBox(congratulation.c_str(), "Press any key to see rankings", "ANY", PROMPT_MIDDLE);
  }
  ListEventScores(entry.table, name);
  return entry.recorded;
}

void ListEventScores(const EventTable& table, const char* name) {
  const char* const no_notes[kTableEntries] = {};
  ShowEventScores(table, name, no_notes);
  EndScoreList();
}

// Leaves the list open: the caller ends it with EndScoreList or its own prompt. A null note prints
// nothing after the score.
void ShowEventScores(const EventTable& table, const char* name, const char* const (&notes)[kTableEntries]) {
  std::string title = format_string("  `bright green`Rankings for event: `bright white`%s\n\r", name);
  BeginScoreList(title.c_str(), kEventHeading);
  for (int i = 0; i < kTableEntries; ++i)
    ShowScoreListPlace(i + 1, table.entry[i].account, table.entry[i].score, notes[i]);
}
