// The top of a conversation run: writes the starter base when the folder has
// none, starts the conversation, hands it to the front end, and is the one
// place where a fatal error of the table layer is caught and reported.
#pragma once

#include "app/base_folder.h"
#include "app/conversation.h"
#include "table/env.h"
#include "ui/front_end.h"

namespace vorna::app {

// Returns the process exit status: 0 after the goodbye (or a menu command that
// ends the program), 1 after a fatal error, which the front end has reported
// naming the error and the file.
int run_conversation(ui::FrontEnd& front_end, table::Env& env, const BaseFolder& base,
                     ConversationOptions options);

// The text shown for a fatal table error (UTF-8).
std::string fatal_table_message(const std::string& error, const std::string& file);

}  // namespace vorna::app
