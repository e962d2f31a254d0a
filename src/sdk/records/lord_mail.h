// LORD mail: a message appended to MAIL<account>.DAT in LORD's directory, with the codes LORD applies
// to the reader's statistics when the mail is read.
#pragma once

#include <string>

#include "sdk/records/action_record.h"

// The message in LORD's mail format: the separator, the texts that are not empty (as they are: they
// carry their own line feeds), a code line for each change LORD carries, the separator. Changes of
// maximum hit points, hit points and gems are not carried by mail.
std::string LordMailMessage(const char* text1, const char* text2, const char* text3, const ActionChanges& changes);
// Appends the message to the account's mail file under an exclusive open, each line feed written as
// CR LF as LORD's DOS text files have them. False, after the open's own
// notice, when it could not be written whole.
bool SendLordMail(int account, const char* text1, const char* text2, const char* text3, const ActionChanges& changes);
