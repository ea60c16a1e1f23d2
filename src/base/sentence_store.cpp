#include "base/sentence_store.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/body_ends.h"
#include "base/knowledge_base.h"
#include "base/sentence_twins.h"
#include "scramble/scrambler.h"
#include "table/keep_selection.h"
#include "text/codepage.h"

namespace vorna {
namespace {

using text::operator""_1251;

// Selects the index table that goes with the body file `IFS`.
void select_index_table(Context& c, int IFS) {
  if (IFS == c.st.IFSENT) {
    c.ws.select("NSENT");
    c.ws.set_order(0);
  } else {
    c.ws.select("NSENTNEW");
  }
}

// The end offset of the record before the current one: the start of the
// current record's body. Moves the table back one record.
long long start_of_current(table::Workspace& ws) {
  ws.skip(-1);
  return ws.bof() ? 0 : ws.num("NPOZ");
}

}  // namespace

std::string RSENT(Context& c, long NFR, int IFS) {
  table::KeepSelection keep(c.ws);
  select_index_table(c, IFS);
  const long long R = c.ws.recno();
  c.ws.go_to(NFR);
  if (R != NFR) c.ui.info_titled("ФРАЗЫ С НОМЕРОМ"_1251, std::to_string(NFR));

  const long long end = c.ws.num("NPOZ");
  const long long start = start_of_current(c.ws);
  const long long length = std::max(end - start, 1LL);

  // NPOZ comes from the file: a damaged value must not make us allocate or
  // read beyond what SENT holds (the text would stop there anyway).
  const long long size = c.ws.raw_seek(IFS, 0, table::SeekFrom::kEnd);
  std::string body;
  if (start >= 0 && start < size) {
    c.ws.raw_seek(IFS, start, table::SeekFrom::kStart);
    body = c.ws.raw_read(IFS, static_cast<std::size_t>(std::min(length, size - start)));
  }

  c.ws.go_to(R);
  return body;
}

std::string WSENT(Context& c, std::string_view PSENT, long NFR, int IFS) {
  table::KeepSelection keep(c.ws);
  select_index_table(c, IFS);
  c.ws.go_to(NFR);
  c.ws.raw_seek(IFS, start_of_current(c.ws), table::SeekFrom::kStart);
  c.ws.raw_write(IFS, PSENT);
  return std::string(PSENT);
}

std::optional<long> store_sentence(Context& c, std::string_view body, bool scrambled) {
  if (!c.st.sent_writable || c.st.IFSENT < 0) return std::nullopt;
  table::KeepSelection keep(c.ws);
  c.ws.select("NSENT");
  c.ws.set_order(0);

  // Reading where the last body ends, appending the record and writing the
  // body happen while NSENT's append byte is held: another copy learning at
  // the same moment appends after us and reads our NPOZ, never the same start.
  long number = 0;
  bool written = false;
  const bool appended = APPEND_BLA(c, [&] {
    table::Workspace& ws = c.ws;
    number = static_cast<long>(ws.recno());
    long long start = 0;
    if (number > 1 && ws.opened_exclusive()) {
      ws.go_to(number - 1);  // from the record cache
      start = ws.num("NPOZ");
      ws.go_to(number);
    } else if (number > 1) {
      // Shared: the previous record read beside the new one, which stays
      // current; going there and back would read the new record again.
      const int npoz = ws.field_number("NPOZ");
      std::vector<std::uint8_t> previous(ws.record_length());
      if (ws.read_records(static_cast<std::uint32_t>(number - 1), 1, previous.data()) != 1)
        throw table::TableError("запись " + std::to_string(number - 1) +
                                    " пропала, пока к таблице добавлялась следующая",
                                "NSENT.DIA", table::TableFault::kDamaged);
      const std::size_t at = ws.field_offset(npoz);
      start = table::stored_number(std::string_view(reinterpret_cast<const char*>(previous.data()) + at,
                                                    ws.fields()[static_cast<std::size_t>(npoz)].width));
    }
    ws.raw_seek(c.st.IFSENT, start, table::SeekFrom::kStart);
    written = ws.raw_write(c.st.IFSENT, body);
    const long long length = written ? static_cast<long long>(body.size()) : 0;
    ws.put("NPOZ", start + length);
    ws.set_deleted(written && scrambled);
    // The table layer writes a changed record when this copy moves; moving
    // onto the same record writes it now, before the append byte is let go,
    // so the next copy to append reads this end offset and not a blank.
    ws.go_to(number);
  });

  std::optional<long> result;
  if (appended && written) {
    result = number;
  } else if (appended) {
    c.st.sent_writable = false;
    c.ui.info("ФАЙЛ SENT НЕ ЗАПИСЫВАЕТСЯ: ФРАЗА НЕ ЗАПОМНЕНА, НОВЫЕ ФРАЗЫ ЗАПОМИНАТЬСЯ НЕ БУДУТ."_1251);
  }
  return result;
}

std::optional<long> store_sentence_and_unlock(Context& c, std::string_view body, bool scrambled) {
  const auto number = store_sentence(c, body, scrambled);
  c.ws.select("NSENT");
  c.ws.unlock();
  return number;
}

std::string sentence_for_window(Context& c, long number) {
  auto& ws = c.ws;
  ws.select("NSENT");
  if (number < 1 || number > static_cast<long>(ws.reccount())) return {};
  ws.go_to(number);
  const bool scrambled = ws.deleted();
  const std::string body = RSENT(c, number, c.st.IFSENT);
  if (forgotten_body(scrambled, body)) return {};
  return scrambled ? scramble::KODER(body, scramble::Direction::DEKOD) : text::cp866_to_cp1251(body);
}

void count_use(Context& c, long number) {
  auto& ws = c.ws;
  ws.select("NSENT");
  ws.go_to(number);
  if (ws.num("KOLISP") >= kMaxUses) return;
  if (!RLOCK_WAIT(c)) return;
  ws.go_to(number);
  const auto uses = ws.num("KOLISP");
  if (uses < kMaxUses) {
    ws.put("KOLISP", uses + 1);
    c.st.use_counts.set(number, static_cast<long>(uses + 1));
  }
  ws.unlock();
}

long stored_sentence_count(table::Workspace& ws) {
  const table::KeepSelection keep(ws);
  ws.select("NSENT");
  return static_cast<long>(ws.reccount());
}

SentencesSinceMark sentences_since_export_mark(Context& c) {
  table::Workspace& ws = c.ws;
  table::KeepSelection keep(ws);
  OPENF(c, "CONST.DIA");
  const long exported = static_cast<long>(std::max<table::Number>(0, ws.num("KOLSENT1")));
  OPENF(c, "NSENT.DIA");
  table::Cursor nsent(ws, "NSENT");
  try {
    return read_body_ends(nsent, exported + 1, static_cast<long>(nsent.reccount()));
  } catch (const BodyEndOutOfOrder& e) {
    throw SentenceFileFault{"в файле NSENT.DIA конец фразы "_1251 + std::to_string(e.sentence) + " ("_1251 +
                            std::to_string(e.end) + ") стоит раньше конца предыдущей ("_1251 +
                            std::to_string(e.previous) + ")"};
  }
}

std::string read_bodies(Context& c, const SentencesSinceMark& s) {
  try {
    auto sent = c.env.open(c.ws.path_of("SENT"), table::OpenMode::kReadOnly);
    const std::uint64_t end = s.ends.back();
    if (sent->size() < end)
      throw SentenceFileFault{"файл SENT короче ("_1251 + std::to_string(sent->size()) +
                              " байт), чем указано в NSENT.DIA ("_1251 + std::to_string(end) + ")"};
    std::string bytes(static_cast<std::size_t>(end - s.start), '\0');
    if (!bytes.empty() && sent->read_at(s.start, bytes.data(), bytes.size()) != bytes.size())
      throw SentenceFileFault{"файл SENT прочитан не полностью"_1251};
    return bytes;
  } catch (const table::IoError& e) {
    throw SentenceFileFault{e.what()};
  }
}

void copy_sentence_table(Context& c, const std::string& file_name) {
  c.env.copy(c.ws.path_of("NSENT.DIA"), c.ws.path_of(file_name));
}

bool forgotten_body(bool deletion_flag, std::string_view body) {
  return deletion_flag && body.find_first_not_of(' ') == std::string_view::npos;
}

namespace {

// Whether sentence `number` is forgotten (NSENT current and positioned on it).
bool read_forgotten(Context& c, long number) {
  table::Workspace& ws = c.ws;
  const bool flag = ws.deleted();
  const long long end = ws.num("NPOZ");
  table::Cursor nsent(ws, "NSENT");
  const long long start = body_start(nsent, number);
  if (end <= start) return forgotten_body(flag, {});
  const long long size = ws.raw_seek(c.st.IFSENT, 0, table::SeekFrom::kEnd);
  if (start >= size) return forgotten_body(flag, {});
  ws.raw_seek(c.st.IFSENT, start, table::SeekFrom::kStart);
  return forgotten_body(flag, ws.raw_read(c.st.IFSENT, static_cast<std::size_t>(std::min(end, size) - start)));
}

}  // namespace

bool is_forgotten(Context& c, long number) {
  const int caller_area = c.ws.current_area();
  c.ws.select("NSENT");
  bool result = false;
  if (number >= 1 && number <= static_cast<long>(c.ws.reccount()) && c.st.IFSENT >= 0) {
    const std::uint32_t record = c.ws.recno();
    c.ws.go_to(number);
    result = read_forgotten(c, number);
    c.ws.go_to(record);
  }
  c.ws.select_area(caller_area);
  return result;
}

ForgetResult forget_sentence(Context& c, long number) {
  const int caller_area = c.ws.current_area();
  table::Workspace& ws = c.ws;
  ws.select("NSENT");
  ws.set_order(0);
  const auto done = [&](ForgetResult r) {
    ws.select_area(caller_area);
    return r;
  };
  if (number < 1 || number > static_cast<long>(ws.reccount()) || c.st.IFSENT < 0)
    return done(ForgetResult::kNoSuchSentence);
  if (!c.st.sent_writable) return done(ForgetResult::kNotWritable);
  ws.go_to(number);
  if (!RLOCK_WAIT(c)) return done(ForgetResult::kLockRefused);
  // Read again under the lock: another copy may have forgotten it meanwhile.
  ws.go_to(number);
  if (read_forgotten(c, number)) {
    ws.unlock();
    return done(ForgetResult::kAlreadyForgotten);
  }
  const bool scrambled = ws.deleted();
  const long long end = ws.num("NPOZ");
  table::Cursor nsent(ws, "NSENT");
  const long long start = body_start(nsent, number);
  if (end > start) {
    ws.raw_seek(c.st.IFSENT, start, table::SeekFrom::kStart);
    const std::string body = ws.raw_read(c.st.IFSENT, static_cast<std::size_t>(end - start));
    ws.raw_seek(c.st.IFSENT, start, table::SeekFrom::kStart);
    if (!ws.raw_write(c.st.IFSENT, std::string(static_cast<std::size_t>(end - start), ' '))) {
      ws.unlock();
      return done(ForgetResult::kNotWritable);
    }
    c.st.twins.forgotten(number, scrambled ? twin_key(scramble::KODER(body, scramble::Direction::DEKOD))
                                           : twin_key_of_stored(body));
  }
  ws.set_deleted(true);
  ws.go_to(number);  // the flag reaches the file now, before the lock goes
  ws.unlock();
  return done(ForgetResult::kForgotten);
}

std::string STRNSENT(long PNSENT) {
  const unsigned long n = static_cast<unsigned long>(PNSENT);
  std::string packed(2, '\0');
  packed[0] = static_cast<char>((n / 256) & 0xFF);
  packed[1] = static_cast<char>(n % 256);
  return packed;
}

long sentence_headroom(table::Workspace& ws) {
  table::KeepSelection keep(ws);
  ws.select("NSENT");
  const long stored = static_cast<long>(ws.reccount());
  keep.restore();
  return sentence_headroom(stored);
}

bool packable(long number) { return number >= 1 && number <= 65535 && number != 8224; }

}  // namespace vorna
