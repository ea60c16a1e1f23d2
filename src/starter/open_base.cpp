#include "starter/open_base.h"

#include "base/knowledge_base.h"
#include "text/codepage.h"

namespace vorna {

using text::operator""_866;

void open_base_for_engine(Context& c) {
  c.ws.set_soft_seek(true);
  c.st.IDIAL = "Д"_866;
  OPENALL(c);
  if (!c.st.IESTIND) throw table::TableError("an index file of the base is missing", c.ws.folder().string());
  c.ws.select("REFC");
  c.st.KOLF = c.ws.field_count() - 2;
  c.ws.select("PARW");
  c.st.KPAR = c.ws.reccount();
  c.st.MPAR.assign(static_cast<std::size_t>(c.st.KPAR) + 1, 0);  // index = record number
  c.ws.select("NSENT");
  c.st.LASTNAC = c.ws.reccount();
  c.st.weights.init(c.st.LASTNAC);
}

}  // namespace vorna
