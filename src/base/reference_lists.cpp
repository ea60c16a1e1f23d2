// DOBREF / APPENDREF and the weighting's scan over the tables REF and REFC.
#include "base/reference_lists.h"

#include <cstdio>

#include "base/knowledge_base.h"
#include "table/keep_selection.h"
#include "text/codepage.h"

namespace vorna {
namespace {

using text::operator""_1251;

constexpr long kLastPackable = 65535;
constexpr long kEmptyMarkNumber = 8224;  // packs to "  "

}  // namespace

const std::string& slot_name(int n) {
  // Built once: these are looked up for every slot.
  static const auto names = [] {
    std::vector<std::string> v(100);
    for (int i = 0; i < 100; ++i) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "NSENT%02d", i);
      v[i] = buf;
    }
    return v;
  }();
  return names.at(static_cast<std::size_t>(n));
}

void ChainGuard::judge(long record) {
  // The count this copy knows settles most steps without asking the file.
  records_ = static_cast<long>(refc_.known_reccount());
  if (record < 1 || record > records_ || steps_ > records_) records_ = static_cast<long>(refc_.reccount());
  if (record < 1 || record > records_) missing(record);
  if (steps_ > records_) fail("возвращается по кругу к записи " + std::to_string(record));
}

void ChainGuard::missing(long record) const {
  fail("ведёт к записи " + std::to_string(record) + ", которой нет");
}

void ChainGuard::fail(const std::string& what) const {
  throw table::TableError("цепочка ссылок основы \"" + text::cp866_to_utf8(stem_) + "\" " + what,
                          "REFC.DIA", table::TableFault::kDamaged);
}

// --- the weighting's scan ----------------------------------------------------

// Only reads happen during the scan (REFC and the use counts are read without
// locks), so REF's index may be held for the whole of it.
ReferenceScan::ReferenceScan(Context& c, int chain_slots)
    : ws_(c.ws), on_ref_(c.ws), ref_(c.ws, "REF"), refs_(c.st.references), word_(refs_.ref_fields(ref_).word),
      slot1_(refs_.ref_fields(ref_).slots[0]), slot2_(refs_.ref_fields(ref_).slots[1]),
      link_(refs_.ref_fields(ref_).link), hold_(c.ws, "REF") {
  ws_.select_area(ref_.area());
  if (chain_slots == kNoChains) return;
  refc_.emplace(c.ws, "REFC");
  chain_slots_ = &refs_.refc_slots(*refc_, chain_slots);
  chain_link_ = &refs_.refc_link(*refc_);
  guard_.emplace(*refc_, std::string_view());
  const std::vector<FieldSpan>& slots = *chain_slots_;
  for (std::size_t k = 0; k < slots.size(); ++k)
    if (slots[k].width != 2 || slots[k].offset != slots.front().offset + 2 * k) return;
  packed_slots_ = slots.size();
}

void ReferenceScan::seek(std::string_view prefix) { ws_.seek(prefix); }
bool ReferenceScan::at_end() const { return ws_.eof(); }
void ReferenceScan::next() { ws_.skip(1); }
// REF's index key is its WORD: read from the index, not the record.
std::string_view ReferenceScan::word() const { return text::trim_right_spaces(ws_.index_key()); }

bool ReferenceScan::continues() const {
  const long record = ws_.recno();
  if (refs_.known_link(record) != 0) return true;
  const std::string_view link = ws_.field_view(link_);
  if (is_empty_slot(link)) return false;
  refs_.link_seen(record, NUMNSENT(link));
  return true;
}

ReferenceStop ReferenceScan::stop() const {
  if (ws_.eof()) return {};
  return {static_cast<long>(ws_.recno()), std::string(word())};
}

void ReferenceScan::walk(std::string_view stem, void* visit,
                         void (*call)(void*, const std::int32_t*, std::size_t)) {
  const long head = NUMNSENT(ws_.field_view(link_));
  const long ref_record = static_cast<long>(ws_.recno());
  if (const std::vector<std::int32_t>* known = refs_.chain_sentences(ref_record, head)) {
    if (!known->empty()) call(visit, known->data(), known->size());
    return;
  }
  guard_->new_chain(stem);
  record_slots_.resize(chain_slots_->size());
  std::int32_t* const sentences = record_slots_.data();
  chain_sentences_.clear();
  chain_records_.clear();
  bool keep = false;  // known after the first record is read
  long next = head;
  while (true) {
    guard_->step(next);
    const std::uint8_t* record = refs_.refc_record(*refc_, next);
    if (!record) guard_->missing(next);
    std::size_t n = 0;
    if (packed_slots_ > 0) {
      // This program's layout: two-byte slots side by side, unpacked here
      // without the general form's loop (the weighting's busiest lines).
      const std::uint8_t* packed = record + chain_slots_->front().offset;
      for (; n < packed_slots_; ++n, packed += 2) {
        if (packed[0] == ' ' && packed[1] == ' ') break;
        sentences[n] = 256 * static_cast<std::int32_t>(packed[0]) + packed[1];
      }
    } else {
      for (const FieldSpan& slot : *chain_slots_) {
        if (is_empty_slot(slot.in(record))) break;
        sentences[n++] = static_cast<std::int32_t>(NUMNSENT(slot.in(record)));
      }
    }
    if (n > 0) call(visit, sentences, n);
    keep = refs_.keeps_chains();
    if (keep) {
      chain_sentences_.insert(chain_sentences_.end(), sentences, sentences + n);
      chain_records_.push_back(next);
    }
    const std::string_view link = chain_link_->in(record);
    if (is_empty_slot(link)) break;
    next = NUMNSENT(link);
  }
  if (keep) refs_.chain_walked(ref_record, head, chain_sentences_, chain_records_);
}

// --- adding a reference ------------------------------------------------------

namespace {

// Takes the first empty slot among NSENT<first>..NSENT<last> of the record
// `t` stands on, under its lock. The slot is read again once the lock is
// held, since another copy may have filled it meanwhile. `fields` are t's.
bool take_empty_slot(Context& c, table::Cursor& t, const ListFields& fields, int first, int last,
                     long NOMSENT) {
  const long record = t.recno();
  for (int k = first; k <= last; ++k) {
    const int slot = fields.slots[static_cast<std::size_t>(k - 1)];
    if (!is_empty_slot(t.field_view(slot))) continue;
    if (!RLOCK_WAIT(c, t)) continue;
    t.go_to(record);
    if (is_empty_slot(t.field_view(slot))) {
      t.put_field(slot, STRNSENT(NOMSENT));
      t.unlock();
      return true;
    }
    t.unlock();
  }
  return false;
}

// The two tables of the reference lists, as DOBREF works on them.
struct ListTables {
  explicit ListTables(Context& c) : ref(c.ws, "REF"), refc(c.ws, "REFC") {}
  table::Cursor ref, refc;
};

// Points the chain at `target` from `record` of REF, or of REFC when
// `in_refc`. When another copy has extended the chain meanwhile, the link
// goes on the record that now ends it. False when a lock was refused: the
// new record then stays outside the chain.
bool link_chain(Context& c, ListTables& t, long record, bool in_refc, long target, std::string_view stem) {
  auto& refs = c.st.references;
  ChainGuard guard(t.refc, stem);
  const int ref_link = refs.ref_fields(t.ref).link;
  const int refc_link = refs.refc_fields(t.refc, c.st.KOLF).link;
  while (true) {
    table::Cursor& on = in_refc ? t.refc : t.ref;
    on.go_to(record);
    if (!RLOCK_WAIT(c, on)) return false;
    on.go_to(record);
    const std::string link(on.field_view(in_refc ? refc_link : ref_link));
    if (is_empty_slot(link)) {
      on.put_field(in_refc ? refc_link : ref_link, STRNSENT(target));
      on.unlock();
      if (in_refc) refs.written(on, record);
      return true;
    }
    on.unlock();
    record = NUMNSENT(link);
    in_refc = true;
    guard.step(record);
  }
}

// A REFC record left outside every chain (the user gave up the lock of the
// link) is never read again: the user is told once a run, and the base
// check lists such records.
void tell_unlinked(Context& c, long record) {
  if (c.st.told_unlinked_refc) return;
  c.st.told_unlinked_refc = true;
  c.ui.info("ЗАПИСЬ "_1251 + std::to_string(record) +
            " ТАБЛИЦЫ REFC ОСТАЛАСЬ ВНЕ ЦЕПОЧКИ ССЫЛОК: ПО ЭТОМУ СЛОВУ ФРАЗА НАХОДИТЬСЯ НЕ БУДЕТ. "
            "ТАКИЕ ЗАПИСИ ПОКАЗЫВАЕТ КОМАНДА vorna --check."_1251);
}

}  // namespace

bool DOBREF(Context& c, std::string_view PTRIMW, long NOMSENT, const ReferenceStop& stopped) {
  if (!packable(NOMSENT)) return false;
  ListTables t(c);
  table::Cursor& ref = t.ref;
  const int KOLF = c.st.KOLF;
  auto& refs = c.st.references;
  const ListFields& ref_fields = refs.ref_fields(ref);
  // The word as REF's index has it (its key is WORD): no read of the record.
  bool listed = stopped.record != 0 && stopped.word == PTRIMW;
  if (listed) {
    ref.go_to(stopped.record);
  } else {
    ref.seek_exact(PTRIMW);
    listed = ref.found() && text::trim_right_spaces(ref.index_key()) == PTRIMW;
  }
  if (!listed) return APPENDREF(c, ref, PTRIMW, NOMSENT) != 0;

  const long ref_record = ref.recno();
  long head = refs.known_link(ref_record);
  if (head == 0) {
    const std::string first_link(ref.field_view(ref_fields.link));
    if (take_empty_slot(c, ref, ref_fields, 1, 2, NOMSENT)) return true;
    if (is_empty_slot(first_link)) {
      const long added = APPENDREF(c, t.refc, PTRIMW, NOMSENT);
      if (added == 0) return false;
      if (!link_chain(c, t, ref_record, false, added, PTRIMW)) tell_unlinked(c, added);
      return true;  // recorded, though outside the chain if the link was refused
    }
    head = NUMNSENT(first_link);
  }

  // Pass over the full records of the chain, then fill or extend from there.
  // The pass starts where the last one for this list stopped: the records
  // before it were full then and are still.
  table::Cursor& refc = t.refc;
  const ListFields& refc_fields = refs.refc_fields(refc, KOLF);
  // (A REFC without slots has no NSENT00: the lookup fails as it always has.)
  const int last_slot =
      KOLF >= 1 ? refc_fields.slots[static_cast<std::size_t>(KOLF - 1)] : refc.field_number(slot_name(KOLF));
  const int link_field = refc_fields.link;
  ChainGuard guard(refc, PTRIMW);
  long record = refs.walk_start(ref_record, head);
  guard.step(record);
  refc.go_to(record);
  if (!refc.opened_exclusive() && refs.walk_known(ref_record, head) && refc.rlock()) {
    // The last walk stopped here with a slot free: lock first and read the
    // record once, under the lock (a refused lock goes the long way below).
    // Full after all, it is let go and the walk goes on from what was read.
    for (int k = 1; k <= KOLF; ++k) {
      const int slot = refc_fields.slots[static_cast<std::size_t>(k - 1)];
      if (!is_empty_slot(refc.field_view(slot))) continue;
      refc.put_field(slot, STRNSENT(NOMSENT));
      refc.unlock();
      refs.written(refc, record);
      return true;
    }
    refc.unlock();
  }
  while (!is_empty_slot(refc.field_view(last_slot))) {
    const std::string_view link = refc.field_view(link_field);
    if (is_empty_slot(link)) break;
    record = NUMNSENT(link);
    guard.step(record);
    refc.go_to(record);
  }
  refs.walk_stopped(ref_record, head, record);
  while (true) {
    if (take_empty_slot(c, refc, refc_fields, 1, KOLF, NOMSENT)) {
      refs.written(refc, record);
      return true;
    }
    const std::string link(refc.field_view(link_field));
    if (is_empty_slot(link)) break;
    record = NUMNSENT(link);
    guard.step(record);
    refc.go_to(record);
  }
  const long added = APPENDREF(c, refc, PTRIMW, NOMSENT);
  if (added == 0) return false;
  if (!link_chain(c, t, record, true, added, PTRIMW)) tell_unlinked(c, added);
  return true;
}

long APPENDREF(Context& c, table::Cursor& table, std::string_view PTRIMW, long NOMSENT) {
  if (!packable(NOMSENT)) return 0;
  // Only REFC record numbers are ever written as links.
  const bool linked_table = table.alias() == "REFC";
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (linked_table && static_cast<long>(table.reccount()) + 1 > kLastPackable) return 0;
    if (!APPEND_BLA(c, table)) return 0;
    const long added = static_cast<long>(table.recno());
    if (linked_table && !packable(added)) {
      // A blank record is harmless: nothing links to it. Record 8224 stays as
      // that filler; a number past 65535 cannot be linked at all.
      table.unlock();
      if (added != kEmptyMarkNumber) return 0;
      continue;
    }
    const ListFields& fields =
        linked_table ? c.st.references.refc_fields(table, c.st.KOLF) : c.st.references.ref_fields(table);
    if (fields.word >= 0) table.put_field(fields.word, PTRIMW);
    if (fields.slots.empty()) table.put(slot_name(1), STRNSENT(NOMSENT));  // fails naming the field, as it always has
    else table.put_field(fields.slots[0], STRNSENT(NOMSENT));
    table.unlock();
    if (linked_table) c.st.references.written(table, added);
    return added;
  }
  return 0;
}

}  // namespace vorna
