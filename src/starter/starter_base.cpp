#include "starter/starter_base.h"

#include "base/new_base.h"

namespace vorna {

// Until the starter content is wired in, a new base is the empty one.
void write_starter_base(table::Env& env, const std::filesystem::path& folder, ui::Port&) {
  create_empty_base(env, folder);
}

}  // namespace vorna
