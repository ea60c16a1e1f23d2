#include "base/reference_cache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>


namespace vorna {
namespace {

FieldSpan span_of(const table::Cursor& t, std::string_view name) {
  const int f = t.field_number(name);
  return {t.field_offset(f), t.fields()[static_cast<std::size_t>(f)].width};
}

}  // namespace

void ReferenceCache::reset() {
  exclusive_ = false;
  record_length_ = 0;
  blocks_.clear();
  resolved_slots_ = -1;
  slots_.clear();
  refc_fields_ = {};
  ref_resolved_ = false;
  ref_fields_ = {};
  lists_.clear();
  owner_.clear();
}

void ReferenceCache::new_turn() {
  if (exclusive_) return;
  for (auto& b : blocks_)
    if (b) b->filled = 0;
}

const std::uint8_t* ReferenceCache::refc_record(table::Cursor& refc, long record) {
  if (record < 1) return nullptr;
  const std::size_t index = static_cast<std::size_t>(record - 1) / kBlockRecords;
  const std::uint32_t at = static_cast<std::uint32_t>(record - 1) % kBlockRecords;
  if (index < blocks_.size() && blocks_[index] && at < blocks_[index]->filled)
    return blocks_[index]->bytes.get() + at * record_length_;

  if (record_length_ == 0) {
    record_length_ = refc.record_length();
    exclusive_ = refc.opened_exclusive();
  }
  if (index >= blocks_.size()) blocks_.resize(index + 1);
  if (!blocks_[index]) {
    blocks_[index] = std::make_unique<Block>();
    blocks_[index]->bytes.reset(new std::uint8_t[kBlockRecords * record_length_]);
  }
  Block& b = *blocks_[index];
  b.filled = refc.read_records(static_cast<std::uint32_t>(index * kBlockRecords + 1), kBlockRecords, b.bytes.get());
  return at < b.filled ? b.bytes.get() + at * record_length_ : nullptr;
}

void ReferenceCache::resolve(const table::Cursor& refc, int slots) {
  std::vector<FieldSpan> spans;
  ListFields fields;
  for (int k = 1; k <= slots; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "NSENT%02d", k);
    spans.push_back(span_of(refc, name));
    fields.slots.push_back(refc.field_number(name));
  }
  link_ = span_of(refc, "NREC");
  fields.link = refc.field_number("NREC");
  fields.word = refc.has_char_field("WORD") ? refc.field_number("WORD") : -1;
  slots_ = std::move(spans);
  refc_fields_ = std::move(fields);
  resolved_slots_ = slots;
}

const std::vector<FieldSpan>& ReferenceCache::refc_slots(const table::Cursor& refc, int slots) {
  if (slots != resolved_slots_) resolve(refc, slots);
  return slots_;
}

const FieldSpan& ReferenceCache::refc_link(const table::Cursor& refc) {
  if (resolved_slots_ < 0) resolve(refc, 0);
  return link_;
}

const ListFields& ReferenceCache::refc_fields(const table::Cursor& refc, int slots) {
  if (slots != resolved_slots_) resolve(refc, slots);
  return refc_fields_;
}

const ListFields& ReferenceCache::ref_fields(const table::Cursor& ref) {
  if (ref_resolved_) return ref_fields_;
  ListFields f;
  f.word = ref.field_number("WORD");
  f.slots = {ref.field_number("NSENT01"), ref.field_number("NSENT02")};
  f.link = ref.field_number("NREC");
  ref_fields_ = std::move(f);
  ref_resolved_ = true;
  // Room for the list of every REF record there is, and some to grow: grown a
  // record at a time, the vector's copies and fresh pages landed in a few
  // turns and doubled the slowest turns of a conversation on a large base.
  const std::size_t known = ref.known_reccount();
  if (lists_.capacity() < known) lists_.reserve(known + known / 8 + 1024);
  return ref_fields_;
}

void ReferenceCache::written(const table::Cursor& refc, long record) {
  if (record < 1) return;
  // The chain that holds it is walked again next time. A record appended
  // and then linked is in no known chain yet: the link goes on the chain's
  // last record, which is.
  if (static_cast<std::size_t>(record) <= owner_.size()) {
    const std::int32_t owner = owner_[static_cast<std::size_t>(record - 1)];
    if (owner > 0) lists_[static_cast<std::size_t>(owner - 1)].chain.known = false;
  }
  const std::size_t index = static_cast<std::size_t>(record - 1) / kBlockRecords;
  const std::uint32_t at = static_cast<std::uint32_t>(record - 1) % kBlockRecords;
  if (index >= blocks_.size() || !blocks_[index]) return;
  Block& b = *blocks_[index];
  const std::string_view bytes = refc.record_view();
  // Held blocks are read whole; one that ends short of this record (an
  // append further on) is read again when it is needed.
  if (at > b.filled || bytes.size() != record_length_) {
    b.filled = 0;
    return;
  }
  std::memcpy(b.bytes.get() + at * record_length_, bytes.data(), record_length_);
  if (at == b.filled) ++b.filled;  // appended just after the held part
}

void ReferenceCache::chain_walked(long ref_record, long first_link, const std::vector<std::int32_t>& sentences,
                                  const std::vector<long>& records) {
  // Shared, another copy may extend or fill any chain between two walks.
  if (!exclusive_ || ref_record < 1) return;
  // The owners grow by halves at least, as the first walks come in no
  // order of record (lists_ has room reserved in ref_fields).
  Chain& ch = list_for(ref_record).chain;
  ch.known = true;
  ch.first_link = first_link;
  ch.sentences.assign(sentences.begin(), sentences.end());
  for (const long r : records) {
    if (static_cast<std::size_t>(r) > owner_.size())
      owner_.resize(std::max(static_cast<std::size_t>(r), owner_.size() + owner_.size() / 2));
    std::int32_t& owner = owner_[static_cast<std::size_t>(r - 1)];
    // Only a damaged base has a record in two chains: the other one is then
    // walked again, so a write to the record is seen by both.
    if (owner > 0 && owner != ref_record) lists_[static_cast<std::size_t>(owner - 1)].chain.known = false;
    owner = static_cast<std::int32_t>(ref_record);
  }
}

ReferenceCache::List& ReferenceCache::list_for(long ref_record) {
  if (ref_record < 1) throw std::out_of_range("REF record " + std::to_string(ref_record));
  if (static_cast<std::size_t>(ref_record) > lists_.size()) lists_.resize(static_cast<std::size_t>(ref_record));
  return lists_[static_cast<std::size_t>(ref_record - 1)];
}

long ReferenceCache::walk_start(long ref_record, long first_link) const {
  const Stop* s = stop_of(ref_record);
  return s && s->walked && s->first_link == first_link ? s->stopped_at : first_link;
}

void ReferenceCache::walk_stopped(long ref_record, long first_link, long stopped_at) {
  stop_for(ref_record) = {first_link, stopped_at, true};
}

bool ReferenceCache::walk_known(long ref_record, long first_link) const {
  const Stop* s = stop_of(ref_record);
  return s && s->walked && s->first_link == first_link;
}

long ReferenceCache::known_link(long ref_record) const {
  const Stop* s = stop_of(ref_record);
  return s ? s->first_link : 0;
}

void ReferenceCache::link_seen(long ref_record, long first_link) {
  Stop& s = stop_for(ref_record);
  if (s.first_link == first_link) return;
  s = {first_link, first_link, false};
}

}  // namespace vorna
