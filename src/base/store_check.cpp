#include "base/store_check.h"

#include <algorithm>

#include "table/keep_selection.h"
#include "text/codepage.h"

namespace vorna {
namespace {

using text::operator""_1251;

constexpr std::size_t kShownPerKind = 5;  // offsets out of order or beyond SENT shown one by one

std::string n(long long v) { return std::to_string(v); }

// Adds `fault` while fewer than kShownPerKind of its kind were added; counts the rest.
struct Kind {
  std::size_t seen = 0;
  void add(std::vector<Finding>& out, const std::string& file, std::string fault) {
    if (seen++ < kShownPerKind) out.push_back({file, std::move(fault)});
  }
  void close(std::vector<Finding>& out, const std::string& file, const std::string& what) const {
    if (seen > kShownPerKind) out.push_back({file, "и ещё "_1251 + n(static_cast<long long>(seen - kShownPerKind)) + " " + what});
  }
};

}  // namespace

const std::vector<std::string>& counted_tables() {
  static const std::vector<std::string> tables = {"CONST", "SAMOOB", "NSENT", "WORDL", "TRIAD", "PRIST",
                                                  "OMON",  "OKON",   "REF",   "REFC",  "PARW"};
  return tables;
}

std::vector<std::string> settle_interrupted_appends(table::Workspace& ws) {
  std::vector<std::string> settled;
  table::KeepSelection keep(ws);
  for (const std::string& t : counted_tables()) {
    if (ws.area_of(t) == 0) continue;
    ws.select(t);
    if (ws.uncounted_records() != 1) continue;
    ws.count_uncounted_records();
    settled.push_back(t + ".DIA");
  }
  // A sentence record appended but killed before its end offset was written
  // holds a blank NPOZ: it becomes an empty body at the end of the one before,
  // marked deleted, so nothing is written over and nothing points past SENT.
  if (ws.area_of("NSENT") != 0) {
    ws.select("NSENT");
    const int order = ws.order();
    ws.set_order(0);
    const std::uint32_t last = ws.reccount();
    if (last > 0) {
      ws.go_to(last);
      if (ws.str("NPOZ").find_first_not_of(' ') == std::string::npos && ws.rlock()) {
        long long start = 0;
        if (last > 1) {
          ws.go_to(last - 1);
          start = ws.num("NPOZ");
          ws.go_to(last);
        }
        ws.put("NPOZ", static_cast<table::Number>(start));
        ws.set_deleted(true);
        ws.unlock();
        settled.push_back("NSENT.DIA");
      }
    }
    ws.set_order(order);
  }
  return settled;
}

std::vector<Finding> check_counts_and_store(table::Workspace& ws, long long sent_size) {
  std::vector<Finding> out;
  table::KeepSelection keep(ws);
  for (const std::string& t : counted_tables()) {
    if (ws.area_of(t) == 0) continue;
    ws.select(t);
    if (const std::uint32_t extra = ws.uncounted_records(); extra > 0)
      out.push_back({t + ".DIA", "в файле на "_1251 + n(extra) + " записей больше, чем указано в заголовке"_1251});
  }
  if (ws.area_of("CONST") != 0) {
    ws.select("CONST");
    if (ws.reccount() == 0) out.push_back({"CONST.DIA", "в таблице настроек нет записи настроек"_1251});
  }
  if (ws.area_of("NSENT") != 0) {
    ws.select("NSENT");
    const int order = ws.order();
    const std::uint32_t here = ws.recno();
    ws.set_order(0);
    const long long size = std::max(sent_size, 0LL);
    Kind backwards, beyond;
    long long previous = 0;
    const std::uint32_t count = ws.reccount();
    // Every sentence at every start: NPOZ by number, looked up once.
    const int npoz = count > 0 ? ws.field_number("NPOZ") : -1;
    for (std::uint32_t r = 1; r <= count; ++r) {
      ws.go_to(r);
      const long long end = table::stored_number(ws.field_view(npoz));
      if (end < previous)
        backwards.add(out, "NSENT.DIA",
                      "фраза "_1251 + n(r) + ": конец NPOZ "_1251 + n(end) + " меньше, чем у предыдущей ("_1251 +
                          n(previous) + ")");
      else if (end > size)
        beyond.add(out, "SENT",
                   "фраза "_1251 + n(r) + " кончается на байте "_1251 + n(end) + ", а в файле SENT всего "_1251 +
                       n(size) + " байт"_1251);
      else
        previous = end;  // the last end that is in order and inside SENT
    }
    backwards.close(out, "NSENT.DIA", "фраз с концом меньше предыдущего"_1251);
    beyond.close(out, "SENT", "фраз за концом файла SENT"_1251);
    ws.set_order(order);
    ws.go_to(here);
  }
  return out;
}

std::string damaged_base_text(const std::vector<Finding>& findings) {
  std::string text = "База знаний повреждена, и VORNA ничего не записала в неё:\n";
  for (const Finding& f : findings) text += f.file + ": " + text::cp1251_to_utf8(f.fault) + "\n";
  text += "Чтобы исправить базу (сначала будет сделана её копия), запустите: vorna --repair";
  return text;
}

}  // namespace vorna
