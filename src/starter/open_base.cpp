/*
 * Sets the seek and dialogue modes, opens the base, and derives the run state only once the
 * indexes are known present.
 */
#include "starter/open_base.h"

#include "base/knowledge_base.h"
#include "text/codepage.h"

namespace vorna {

using text::operator""_866;

void open_base_for_engine(Context& c) {
  c.ws.set_soft_seek(true);
  c.st.IDIAL = DialogueMode::kConversation;
  OPENALL(c);
  if (!c.st.IESTIND) throw table::TableError("в базе нет файла индекса", c.ws.folder().string());
  derive_run_state(c);
}

}  // namespace vorna
