// LORD's daily news: lines appended to LOGNOW.TXT in LORD's directory, in LORD's colour codes.
#pragma once

#include <initializer_list>
#include <string>

// The lines LORD shows between two items of its news.
extern const char* const kLordNewsRule;

// Appends the lines, each ending in CR LF, under an exclusive open, so lines of other nodes never come
// between them. False, after the error is shown and logged, when the file could not be opened or written.
bool PostLordNews(std::initializer_list<std::string> lines);
