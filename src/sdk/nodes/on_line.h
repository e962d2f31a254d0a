// Who is on line: the nodes' presence files, the list of them, and choosing a caller on line.
#pragma once

// Shows every node (who is there and where, and the chat alias of a caller in the chat area) and the
// living non-player characters, pausing after every 18 lines. The screen is saved into igm().screen
// first and left as the list drew it: the caller restores it.
void ListOnLine();

// Turns what the user typed (a node number, or a name or part of one) into `opponent` and
// `opponent_node`: 0 when a caller on line was chosen, -1 after the invalid-node or invalid-name
// notice. A part of a name is confirmed with "Do you mean ...". The module asks only for callers on
// line by node or name (online 1, chat_only 0); other values are answered the same way.
int CheckInput(const char* text, int online, int chat_only);
