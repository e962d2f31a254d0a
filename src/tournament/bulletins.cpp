/*
 * Lays the event tables out as one page of coloured spans and writes that page in three formats.
 * WriteBulletins takes the lock, reads the tables and hands them to StandingsBulletin, which
 * builds heading, ranking and event tables; each renderer then works from that same page, so the
 * three files agree. Layout counts CP437 bytes, one to a column, and only the HTML renderer
 * converts to UTF-8. Names are cut and cleared of control characters while the page is built, so
 * the ANSI and plain renderers copy the text as it is.
 */
#include "tournament/bulletins.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>

#include "door/door.h"
#include "sdk/core/format.h"
#include "sdk/core/log_line.h"
#include "sdk/core/module.h"
#include "sdk/files/files.h"
#include "sdk/files/whole_file.h"
#include "sdk/records/player.h"
#include "tournament/ranking.h"

namespace {

// PC attributes: the colour low, the background (black here) above it.
enum : uint8_t {
  kBlue = 0x01,
  kGreen = 0x02,
  kCyan = 0x03,
  kBrown = 0x06,
  kGrey = 0x07,
  kDarkGrey = 0x08,
  kBrightGreen = 0x0A,
  kBrightCyan = 0x0B,
  kYellow = 0x0E,
  kWhite = 0x0F,
};

constexpr int kWidth = 78;       // columns used: the 80th is never written (terminals differ there)
constexpr int kMargin = 2;       // before each block
// Two blocks, each after its margin, fill the page exactly: 2 + 37 + 2 + 37 = 78. Changing one of
// these widths means changing the others.
constexpr int kBlockWidth = 37;  // a table, padded
// Six columns, as many as its mirror image on the right, so the title between them stays in the
// middle.
constexpr const char* kRampLeft = "\xB0\xB1\xB2\xDB  ";   // light to full shade
constexpr const char* kRampRight = "  \xDB\xB2\xB1\xB0";
constexpr const char* kTitle = "The Brenwick Tournament of Kelmora";
constexpr const char* kRankingTitle = "Tournament Ranking";
constexpr const char* kNoParticipant = "No Participant";
constexpr const char* kPointsNote = "A place earns points in the ranking: 11 for the first down to 2 for the tenth.";
constexpr char kDoubleRule = '\xCD';
constexpr char kSingleRule = '\xC4';

// Lies in the door's directory, not the bulletin directory, so the lock never appears among the
// published files.
constexpr const char* kLockFile = "QARNBULL.LCK";
struct BulletinFile {
  const char* name;
  std::string (*render)(const Bulletin&);
};
// WriteBulletins goes through this table in order; another format needs a renderer and a row here.
const BulletinFile kFiles[] = {
    {"QARNBULL.ANS", AnsiBulletin}, {"QARNBULL.ASC", TextBulletin}, {"QARNBULL.HTM", HtmlBulletin}};

// A caller's name or the BBS's: what a terminal would act on shows as a blank.
std::string shown_text(std::string text, size_t width) {
  // Cutting by bytes cuts by columns, since CP437 has one byte a character. Bytes from 0x80 up are
  // letters and line drawing and stay.
  if (text.size() > width) text.resize(width);
  for (char& c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return text;
}

// Columns equal bytes only while spans hold CP437; UTF-8 text here would upset the padding and
// centring.
int line_width(const BulletinLine& line) {
  int width = 0;
  for (const BulletinSpan& span : line) width += static_cast<int>(span.text.size());
  return width;
}

// A line already at or over the width is left as it is, not cut.
void pad(BulletinLine& line, int width) {
  int missing = width - line_width(line);
  if (missing > 0) line.push_back({kGrey, std::string(static_cast<size_t>(missing), ' ')});
}

// The heading's title takes 6 + 34 + 6 = 46 columns, so it gets (78 - 46) / 2 = 16 blanks. With an
// odd remainder the spare column falls on the right; a line of full width gets none.
BulletinLine centred(BulletinLine line) {
  int left = (kWidth - line_width(line)) / 2;
  if (left > 0) line.insert(line.begin(), {kGrey, std::string(static_cast<size_t>(left), ' ')});
  return line;
}

// One table as a block of lines of kBlockWidth: its title, a rule and its ten places.
std::vector<BulletinLine> table_block(const char* title, const int16_t (&values)[kTableEntries],
                                      const int16_t (&accounts)[kTableEntries], const NameOf& name_of) {
  std::vector<BulletinLine> block;
  block.push_back({{kYellow, title}});
  // The rule is as long as a filled row: 5 columns for the place, 20 for the name and 7 for the
  // value make 32, which is kBlockWidth - 5.
  block.push_back({{kGreen, std::string(kBlockWidth - 5, kSingleRule)}});
  for (int i = 0; i < kTableEntries; ++i) {
    // A value of 0 marks an empty place: its account is not looked up, whatever number it holds.
    std::string name = values[i] == 0 ? std::string() : shown_text(name_of(accounts[i]), 20);
    BulletinLine line = {{values[i] == 0 ? kDarkGrey : kBrightGreen, format_string(" %2d. ", i + 1)}};
    if (values[i] == 0) {
      line.push_back({kDarkGrey, kNoParticipant});
    } else {
      line.push_back({kWhite, format_string("%-20.20s", name.c_str())});
      // Six digits' room holds every int16_t, sign included, so the row cannot outgrow the rule.
      line.push_back({kBrightCyan, format_string(" %6d", values[i])});
    }
    block.push_back(line);
  }
  // Padding gives the left block a fixed width; without it the right block would start at a
  // different column on each row.
  for (BulletinLine& line : block) pad(line, kBlockWidth);
  return block;
}

// Splits the entries into parallel arrays, the form table_block shares with the ranking.
std::vector<BulletinLine> event_block(const char* title, const EventTable& table, const NameOf& name_of) {
  int16_t scores[kTableEntries], accounts[kTableEntries];
  for (int i = 0; i < kTableEntries; ++i) {
    scores[i] = table.entry[i].score;
    accounts[i] = table.entry[i].account;
  }
  return table_block(title, scores, accounts, name_of);
}

std::vector<BulletinLine> ranking_block(const TourneyRanking& ranking, const NameOf& name_of) {
  int16_t points[kTableEntries], accounts[kTableEntries];
  for (int i = 0; i < kTableEntries; ++i) {
    points[i] = ranking.place[i].points;
    accounts[i] = ranking.place[i].account;
  }
  return table_block(kRankingTitle, points, accounts, name_of);
}

// Blocks two to a row, a blank line under each row.
void add_blocks(Bulletin& bulletin, const std::vector<std::vector<BulletinLine>>& blocks) {
  const std::string margin(kMargin, ' ');
  for (size_t b = 0; b < blocks.size(); b += 2) {
    // The left block's length drives the row, and the right one is read by the same index, so it
    // must be at least as long. Blocks from table_block all have kTableEntries + 2 lines.
    for (size_t row = 0; row < blocks[b].size(); ++row) {
      BulletinLine line = {{kGrey, margin}};
      line.insert(line.end(), blocks[b][row].begin(), blocks[b][row].end());
      // With an odd number of blocks the last one stands alone on the left.
      if (b + 1 < blocks.size()) {
        line.push_back({kGrey, margin});
        line.insert(line.end(), blocks[b + 1][row].begin(), blocks[b + 1][row].end());
      }
      bulletin.lines.push_back(line);
    }
    bulletin.lines.push_back({});
  }
}

// The first event that owns the table wins; null when none does, and StandingsBulletin then leaves
// that table out.
const Event* keeper(std::span<const Event> events, int table) {
  for (const Event& event : events)
    if (event.owns(table)) return &event;
  return nullptr;
}

void append_escaped(std::string& html, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '&': html += "&amp;"; break;
      case '<': html += "&lt;"; break;
      case '>': html += "&gt;"; break;
      case '"': html += "&quot;"; break;
      case '\'': html += "&#39;"; break;
      default: {
        auto byte = static_cast<unsigned char>(c);
        // Bytes above 0x7F become their UTF-8 characters, as the page declares that charset.
        html += byte < 0x20 || byte == 0x7F ? std::string_view(" ") : od_cp437_utf8(byte);
      }
    }
  }
}

// The sixteen colours of the PC's text mode.
constexpr const char* kPalette[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                      "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                      "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

// Ends inside the open style element: HtmlBulletin appends html_styles() and then closes it. The
// policy admits inline styles and nothing else, so a script, image or outside font added to the
// page would not load.
constexpr const char* kHtmlHead =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<title>The Brenwick Tournament of Kelmora: standings</title>\n"
    "<style>\n"
    "body { background: #000000; color: #aaaaaa; margin: 1em; }\n"
    "pre { font-family: \"Perfect DOS VGA 437\", \"Lucida Console\", \"DejaVu Sans Mono\", monospace; "
    "font-size: 16px; line-height: 1.15; }\n";
constexpr const char* kHtmlTail = "</pre>\n</body>\n</html>\n";

std::string html_styles() {
  std::string styles;
  for (int colour = 0; colour < 16; ++colour)
    styles += format_string(".f%d { color: %s; }\n", colour, kPalette[colour]);
  // Background 0 gets no class because the page itself is black; span_class leaves it out to
  // match.
  for (int colour = 1; colour < 8; ++colour)
    styles += format_string(".b%d { background: %s; }\n", colour, kPalette[colour]);
  return styles;
}

// Attribute 0x1E gives "f14 b1": low four bits 14, the next three 1. The top bit is ignored.
std::string span_class(uint8_t attribute) {
  std::string classes = format_string("f%d", attribute & 0x0F);
  if (attribute & 0x70) classes += format_string(" b%d", (attribute >> 4) & 0x07);
  return classes;
}

// The reason is read from errno, so call this straight after the failed write, before another call
// can change it.
void log_failure(const std::string& path) { log_line("ERROR Writing: %s (%s)", path.c_str(), std::strerror(errno)); }

std::string today() {
  std::time_t now = static_cast<std::time_t>(od_time());
  std::tm local{};
  char text[40] = "";
  if (::localtime_r(&now, &local)) std::strftime(text, sizeof text, "%d %b %Y, %H:%M", &local);
  return text;
}

// Each account's plain name read once from LORD's player file.
NameOf listed_names() {
  // Copies of a std::function copy its lambda, so the cache sits behind a shared pointer and all
  // copies use the same one. An account often stands in several tables and the ranking.
  auto names = std::make_shared<std::map<int16_t, std::string>>();
  return [names](int16_t account) {
    auto known = names->find(account);
    if (known != names->end()) return known->second;
    PlayerRecord record;
    // An account that cannot be read is remembered with an empty name, so it too is looked up only
    // once.
    std::string name = GetListedPlayerInfo(record, account) == 0 ? record.plain_name : "";
    (*names)[account] = name;
    return name;
  };
}

}  // namespace

Bulletin StandingsBulletin(const EventTable (&tables)[kEventRecords], std::span<const Event> events,
                           const NameOf& name_of, const std::string& when, const std::string& system) {
  Bulletin bulletin;
  bulletin.lines.push_back(centred({{kBrown, kRampLeft}, {kYellow, kTitle}, {kBrown, kRampRight}}));
  std::string standing = "Standings of " + when;
  if (!system.empty()) standing += " at " + system;
  // Cleaned and cut as a whole, so a long BBS name loses its end and the line stays within the
  // page.
  bulletin.lines.push_back(centred({{kCyan, shown_text(standing, kWidth)}}));
  bulletin.lines.push_back({{kBlue, std::string(kWidth, kDoubleRule)}});
  bulletin.lines.push_back({});

  // The ranking comes first, so it stands at the upper left. It is worked out from the whole
  // array, whereas the loop below shows only tables that an event owns.
  std::vector<std::vector<BulletinLine>> blocks = {ranking_block(RankTourney(tables), name_of)};
  for (int table = 0; table < kEventRecords; ++table) {
    if (const Event* event = keeper(events, table)) blocks.push_back(event_block(event->title(table), tables[table], name_of));
  }
  add_blocks(bulletin, blocks);

  bulletin.lines.push_back({{kBlue, std::string(kWidth, kSingleRule)}});
  bulletin.lines.push_back(centred({{kGreen, kPointsNote}}));
  return bulletin;
}

std::string AnsiBulletin(const Bulletin& bulletin) {
  std::string ansi = "\x1b[0m";
  // Grey on black is what the reset above leaves in force; the first colour change is worked out
  // from it.
  int colour = kGrey;
  for (const BulletinLine& line : bulletin.lines) {
    for (const BulletinSpan& span : line) {
      // Blanks need no colour of their own on a black background.
      bool blank = span.text.find_first_not_of(' ') == std::string::npos && (span.attribute & 0x70) == 0;
      // A skipped blank leaves `colour` alone, as nothing was sent. It shows the background in
      // force, so this relies on the spans before it being black too, as all the attributes above
      // are.
      if (!blank) {
        ansi += od_ansi_colour(colour, span.attribute);
        colour = span.attribute;
      }
      ansi += span.text;
    }
    ansi += "\r\n";
  }
  return ansi + "\x1b[0m";
}

std::string TextBulletin(const Bulletin& bulletin) {
  std::string text;
  for (const BulletinLine& line : bulletin.lines) {
    std::string row;
    for (const BulletinSpan& span : line) row += span.text;
    // On a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    row.erase(row.find_last_not_of(' ') + 1);
    text += row + "\r\n";
  }
  return text;
}

std::string HtmlBulletin(const Bulletin& bulletin) {
  std::string html = kHtmlHead + html_styles() + "</style>\n</head>\n<body>\n<pre>\n";
  for (const BulletinLine& line : bulletin.lines) {
    for (const BulletinSpan& span : line) {
      // Blank spans go out bare: they hold nothing to escape, and the page's own background is
      // already black.
      if (span.text.find_first_not_of(' ') == std::string::npos && (span.attribute & 0x70) == 0) {
        html += span.text;
        continue;
      }
      html += "<span class=\"" + span_class(span.attribute) + "\">";
      append_escaped(html, span.text);
      html += "</span>";
    }
    html += "\n";
  }
  return html + kHtmlTail;
}

bool WriteBulletins(const TourneySettings& settings) {
  if (settings.bulletin_dir.empty()) return true;
  // One node at a time, each from the tables as they stand when its turn comes: the last to write has
  // read every score entered before it.
  SharedFile lock = gopen(igm().doorpath + kLockFile, G_BINARY, SH_DENYRD_WR);
  if (!lock) return false;
  EventTable tables[kEventRecords];
  if (!GetAllEventInfo(tables)) return false;
  Bulletin bulletin = StandingsBulletin(tables, TournamentEvents(), listed_names(), today(), od_control.system_name);
  // One failed file does not stop the others; it only turns the result to false.
  bool all_written = true;
  for (const BulletinFile& file : kFiles) {
    // Joined without a separator, so bulletin_dir has to end with one.
    std::string path = settings.bulletin_dir + file.name;
    if (write_whole_file(path, file.render(bulletin)) == WholeFileWrite::kDone) continue;
    log_failure(path);
    all_written = false;
  }
  return all_written;
}

// Reads the settings anew on each call, for callers that do not hold them.
bool WriteBulletins() { return WriteBulletins(ReadTourneySettings()); }
