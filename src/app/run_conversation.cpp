/*
 * Turns the way a conversation ends into an exit status: a return from front_end.run gives 0,
 * while a caught exception is shown by the front end and falls through to the shared return of 1.
 */
#include "app/run_conversation.h"

#include <exception>

#include "base/store_check.h"
#include "starter/starter_base.h"

namespace vorna::app {

std::string fatal_table_message(const std::string& error, const std::string& file) {
  return "VORNA не может продолжать: ошибка базы данных.\n" + error + "\nФайл: " + file;
}

int run_conversation(ui::FrontEnd& front_end, table::Env& env, const BaseFolder& base,
                     ConversationOptions options) {
  try {
    if (base.write_starter) write_starter_base(env, base.folder, front_end.port());
    Conversation conversation(env, base.folder, front_end.port(), std::move(options));
    const std::string transcript = conversation.start();
    front_end.run(conversation, transcript);
    return 0;
  } catch (const DamagedBase& e) {
    front_end.report_fatal(e.what());
  } catch (const table::TableError& e) {
    front_end.report_fatal(fatal_table_message(e.error(), e.file()));
  } catch (const table::IoError& e) {
    front_end.report_fatal(fatal_table_message(e.what(), e.path()));
  } catch (const std::exception& e) {
    // This handler stands last because it takes whatever derives from std::exception; placed
    // higher, it could swallow errors the handlers above report in more detail.
    front_end.report_fatal(std::string("VORNA не может продолжать: ") + e.what());
  }
  return 1;
}

}  // namespace vorna::app
