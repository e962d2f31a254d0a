// Telegrams to the caller on another node, and the three lines of chat they are written in.
#pragma once

// Asks for a node (by number or name; L lists who is on line, Q or nothing stops), then for up to three
// lines, and sends them as an action without changes to the node chosen.
void SendTelegram();

// Fills the three 120-byte buffers with up to three lines the caller types; lines not entered stay
// empty. ANSI, AVATAR and RIP callers type in a window titled `title`, with the field editor; the first
// line is "name : text" and the next ones stand under its text. Plain callers type plain lines, stored
// as typed. first_key (0 for none) starts the first line already typed.
void GetChatLines(char* text1, char* text2, char* text3, char first_key, const char* name, const char* title);
