#include "base/farewells.h"

#include "base/knowledge_base.h"
#include "text/codepage.h"

namespace vorna {

std::string farewell_phrase(Context& c) {
  if (!c.ws.exists("KONDIAL.DIA")) return {};
  // The goodbye reads the sentence count and the export mark after this.
  c.ws.select_free();
  if (!USENET(c, "KONDIAL.DIA")) return {};
  const long count = c.ws.reccount();
  if (count == 0) return {};
  const long seconds = static_cast<long>(c.env.now().seconds_since_midnight());
  c.ws.go_to(seconds % count + 1);
  const std::string field = c.ws.str("SENT");
  return text::cp866_to_cp1251(text::trim_right_spaces(text::trim_left(field)));
}

}  // namespace vorna
