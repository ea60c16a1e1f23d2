/*
 * Checks the reference lists of a base against its REFC table and its last sentence number. One
 * pass follows the NREC links from each REF record through REFC and reports broken links and
 * filled REFC records that no chain reaches; it changes nothing. Two others go over a single
 * table's NSENT slots for numbers past a given sentence, either counting them or taking them out.
 * They all move record pointers and orders in the workspace, and put both back through scope
 * guards.
 */
#include "base/reference_chains.h"

#include "base/sentence_store.h"
#include "table/keep_selection.h"
#include "text/codepage.h"

namespace vorna {
namespace {

using text::operator""_1251;

bool is_empty_link(const std::string& link) { return link == "  "; }

// Whether a REFC record holds no sentence at all (a filler, or never filled).
bool all_slots_empty(table::Workspace& ws) {
  for (const table::FieldInfo& f : ws.fields())
    if (f.name.rfind("NSENT", 0) == 0 && ws.str(f.name) != "  ") return false;
  return true;
}

// Restores a table's order and record when it goes out of scope.
class KeepPlace {
 public:
  // Leaves the alias selected and in natural order. The pointer to its name is kept, not the text,
  // so the name must outlive the guard.
  KeepPlace(table::Workspace& ws, const char* alias) : ws_(ws), alias_(alias) {
    ws_.select(alias_);
    order_ = ws_.order();
    recno_ = ws_.recno();
    ws_.set_order(0);
  }
  ~KeepPlace() {
    ws_.select(alias_);
    ws_.set_order(order_);
    ws_.go_to(recno_);
  }

 private:
  table::Workspace& ws_;
  const char* alias_;
  int order_ = 0;
  long long recno_ = 0;
};

}  // namespace

ChainReport walk_reference_chains(table::Workspace& ws) {
  ChainReport report;
  table::KeepSelection keep(ws);
  {
    KeepPlace keep_ref(ws, "REF");
    KeepPlace keep_refc(ws, "REFC");
    ws.select("REFC");
    const long refc_count = static_cast<long>(ws.reccount());
    // Indexed directly by record number, hence the extra element; 0 means not reached yet, which
    // no REF record can be mistaken for, as they count from 1.
    std::vector<long> owner(static_cast<std::size_t>(refc_count) + 1, 0);  // REF record holding each REFC record
    ws.select("REF");
    const long ref_count = static_cast<long>(ws.reccount());
    for (long r = 1; r <= ref_count; ++r) {
      ws.select("REF");
      ws.go_to(r);
      std::string link = ws.str("NREC");
      std::string holder_table = "REF";
      long holder = r;
      while (!is_empty_link(link)) {
        const long target = NUMNSENT(link);
        ChainFault::Kind kind{};
        bool bad = true;
        // With REF 3 -> REFC 7 -> 9 -> 7, the second arrival at 7 finds owner 3 and is a loop,
        // held by REFC 9. If REF 5 also links to 7, it finds another owner: a shared record. The
        // range test comes first because it guards the index into owner.
        if (target < 1 || target > refc_count) kind = ChainFault::Kind::kMissingRecord;
        else if (owner[target] == r) kind = ChainFault::Kind::kLoop;
        else if (owner[target] != 0) kind = ChainFault::Kind::kSharedRecord;
        else bad = false;
        if (bad) {
          // The walk ends here, so each REF record yields at most one fault, and a loop cannot run
          // on forever.
          report.faults.push_back({kind, holder_table, holder, target});
          break;
        }
        owner[target] = r;
        ws.select("REFC");
        ws.go_to(target);
        link = ws.str("NREC");
        holder_table = "REFC";
        holder = target;
      }
    }
    ws.select("REFC");
    for (long k = 1; k <= refc_count; ++k) {
      if (owner[k] != 0) continue;
      ws.go_to(k);
      if (!ws.deleted() && !all_slots_empty(ws)) report.unchained.push_back(k);
    }
  }
  // Done after the inner block, since the guards there select REF and REFC as they close.
  keep.restore();
  return report;
}

namespace {

// Walks every record of `alias` in natural order; `record` sees the slot
// field numbers of the table and returns how many stray slots it met.
template <typename Visit>
StrayReferences each_record(table::Workspace& ws, const std::string& alias, Visit record) {
  StrayReferences out;
  table::KeepSelection keep(ws);
  // Declared after the selection guard, so destroyed before it: the caller's selection comes back
  // last.
  KeepPlace place(ws, alias.c_str());
  std::vector<int> slots;
  for (const table::FieldInfo& f : ws.fields())
    if (f.name.size() > 5 && f.name.rfind("NSENT", 0) == 0) slots.push_back(ws.field_number(f.name));
  const long count = static_cast<long>(ws.reccount());
  for (long r = 1; r <= count; ++r) {
    ws.go_to(r);
    if (const long stray = record(slots); stray > 0) {
      out.slots += stray;
      out.records.push_back(r);
    }
  }
  return out;
}

bool beyond(std::string_view slot, long last_sentence) {
  return !is_empty_link(std::string(slot)) && NUMNSENT(slot) > last_sentence;
}

}  // namespace

StrayReferences references_beyond(table::Workspace& ws, const std::string& alias, long last_sentence) {
  return each_record(ws, alias, [&](const std::vector<int>& slots) {
    long stray = 0;
    for (const int f : slots)
      if (beyond(ws.field_view(f), last_sentence)) ++stray;
    return stray;
  });
}

StrayReferences drop_references_beyond(table::Workspace& ws, const std::string& alias, long last_sentence) {
  return each_record(ws, alias, [&](const std::vector<int>& slots) {
    std::vector<std::string> kept;
    long stray = 0;
    for (const int f : slots) {
      const std::string slot(ws.field_view(f));
      if (beyond(slot, last_sentence)) ++stray;
      else if (!is_empty_link(slot)) kept.push_back(slot);
    }
    if (stray == 0) return stray;
    // Kept references close up to the front and blanks fill the rest: with last sentence 100,
    // slots 40, 120, 77 become 40, 77, blank.
    for (std::size_t i = 0; i < slots.size(); ++i) ws.put_field(slots[i], i < kept.size() ? kept[i] : "  ");
    ws.unlock();
    return stray;
  });
}

std::string describe(const ChainFault& f) {
  const std::string where = "запись "_1251 + std::to_string(f.record) + ": ссылка NREC на запись REFC "_1251 +
                            std::to_string(f.target);
  switch (f.kind) {
    case ChainFault::Kind::kLoop: return where + " замыкает цепочку в петлю"_1251;
    case ChainFault::Kind::kMissingRecord: return where + ", которой нет в таблице"_1251;
    case ChainFault::Kind::kSharedRecord: return where + ", которая уже входит в другую цепочку"_1251;
  }
  return where;
}

}  // namespace vorna
