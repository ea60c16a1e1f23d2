#include "app/start_up.h"

#include "app/welcome_texts.h"
#include "base/held_writes.h"
#include "base/knowledge_base.h"
#include "base/remind.h"
#include "base/settings_record.h"
#include "base/start_check.h"
#include "base/stop_list_file.h"
#include "base/store_check.h"
#include "engine/engine.h"
#include "text/codepage.h"
#include "text/wrap.h"

namespace vorna::app {

using text::operator""_866;
using text::operator""_1251;

ReadOnlyBaseWithoutIndexes::ReadOnlyBaseWithoutIndexes(const std::string& folder)
    : std::runtime_error("индексы базы знаний в папке " + folder +
                         " отсутствуют или повреждены, а папка доступна только для чтения, и построить их "
                         "заново нельзя. Запустите vorna --repair " + folder +
                         " от имени того, кто может писать в эту папку.") {}

std::string start_up(Context& c) {
  // The key function of TRIADB.NTX must be known before any index opens.
  register_base_key_functions(c.ws);
  if (!base_writable(c)) use_read_only_base(c.ws, c.st);
  settle_interrupted_checkpoint(c);
  // Before the index-reset marker erases anything.
  if (auto findings = check_table_headers(c.env, c.ws.folder()); !findings.empty())
    throw DamagedBase(std::move(findings));
  consume_index_reset_marker(c);
  c.ws.set_soft_seek(true);
  c.st.IDIAL = DialogueMode::kConversation;

  OPENALL(c, [&](std::vector<std::string>& settled) { settle_and_check(c, settled); });
  if (c.st.base_read_only) {
    if (!c.st.IESTIND) throw ReadOnlyBaseWithoutIndexes(c.ws.folder().string());
    c.ui.info(read_only_base_message());
  }

  const std::string kod = stored_kod(c.ws);
  if (!text::begins_with(kod, "ZAKOD") && !text::begins_with(kod, "DEKOD")) {
    c.ui.info("НЕЯСНО, ZAKODИРОВАНА ЛИ БАЗА ДАННЫХ?"_1251);
  }

  // In-use mark; when the user gives up the lock, start-up goes on unmarked.
  mark_in_use(c);

  c.st.ISENT = 1;
  derive_run_state(c);
  load_user_stop_list(c);

  std::string transcript = STRONAC(c.st.VERSDIAL);
  if (c.st.IESTIND) {
    let_go_of_samoob(c);  // no rebuild to come
    c.st.OTVETD = OTVETVORNA(c, opening_request()).text;
    transcript += text::PERENOSF(c.st.OTVETD);
  }
  // The opening request leaves the wait cursor on; the window opens with the arrow.
  c.ui.cursor_arrow();
  return transcript;
}

}  // namespace vorna::app
