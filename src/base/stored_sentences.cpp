/*
 * Walks NSENT record by record and cuts each sentence's body out of SENT. A record stores only the
 * offset where its body ends, so a body begins where the previous one ended, and the loop carries
 * that offset forward. Each sentence goes to the callback before the next record is read, so a
 * fault met midway throws after earlier sentences were already delivered.
 */
#include "base/stored_sentences.h"

#include <algorithm>

#include "base/sentence_store.h"
#include "table/workspace.h"
#include "scramble/scrambler.h"
#include "text/codepage.h"

namespace vorna {

namespace {

std::string where(const std::filesystem::path& folder, const char* file) { return (folder / file).string(); }

}  // namespace

StoredCounts for_each_stored_sentence(table::Env& env, const std::filesystem::path& folder, long first,
                                      const std::function<void(const StoredSentence&)>& each) {
  for (const char* file : {"NSENT.DIA", "SENT"})
    if (!env.exists(folder / file)) throw StoreReadError(where(folder, file) + ": файла нет в папке базы");
  table::Workspace ws(env, folder);
  // Reading needs no write access: a base on a read-only share lists too.
  ws.set_read_only(true);
  ws.set_exclusive(false);
  ws.select_area(1);
  ws.open_table("NSENT.DIA");
  if (ws.net_error()) throw StoreReadError(where(folder, "NSENT.DIA") + ": таблица занята другой копией программы");
  const int sent = ws.raw_open("SENT", table::RawMode::kReadOnly);
  if (sent < 0) throw StoreReadError(where(folder, "SENT") + ": файл не открывается для чтения");
  const long long sent_size = ws.raw_seek(sent, 0, table::SeekFrom::kEnd);

  StoredCounts counts;
  counts.stored = static_cast<long>(ws.reccount());
  first = std::max(first, 1L);
  long long start = 0;
  // The -1 is never used to read a field: when `first` lies beyond the last record, neither the
  // branch nor the loop below runs.
  const int npoz = first <= counts.stored ? ws.field_number("NPOZ") : -1;
  // With first = 5, record 4 is read for its NPOZ, which is where body 5 begins. With first = 1
  // the start stays 0.
  if (first > 1 && first <= counts.stored) {
    ws.go_to(static_cast<std::uint32_t>(first - 1));
    start = table::stored_number(ws.field_view(npoz));
  }
  for (long n = first; n <= counts.stored; ++n) {
    ws.go_to(static_cast<std::uint32_t>(n));
    const long long end = table::stored_number(ws.field_view(npoz));
    if (end < start)
      throw StoreReadError(where(folder, "NSENT.DIA") + ": конец фразы " + std::to_string(n) + " (" +
                           std::to_string(end) + ") стоит раньше конца предыдущей (" + std::to_string(start) +
                           "); исправить: vorna --repair");
    if (end > sent_size)
      throw StoreReadError(where(folder, "SENT") + ": файл короче (" + std::to_string(sent_size) +
                           " байт), чем указано для фразы " + std::to_string(n) + " в NSENT.DIA (" +
                           std::to_string(end) + "); исправить: vorna --repair");
    const bool flag = ws.deleted();
    std::string body;
    // Ends of 120 and 150 give 30 bytes read from offset 120. Equal ends are an empty body, and
    // SENT is not read.
    if (end > start) {
      ws.raw_seek(sent, start, table::SeekFrom::kStart);
      body = ws.raw_read(sent, static_cast<std::size_t>(end - start));
    }
    StoredSentence s;
    s.number = n;
    s.forgotten = forgotten_body(flag, body);
    // For a sentence not forgotten, the record's deleted flag picks the decoding: flagged bodies
    // go through KODER, the others are converted from CP866.
    if (!s.forgotten) {
      const std::string window =
          flag ? scramble::KODER(body, scramble::Direction::DEKOD) : text::cp866_to_cp1251(body);
      s.text = std::string(text::trim(window));
    }
    ++counts.shown;
    if (s.forgotten) ++counts.forgotten;
    each(s);
    start = end;
  }
  ws.raw_close(sent);
  return counts;
}

}  // namespace vorna
