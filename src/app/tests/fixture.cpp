/*
 * Builds test bases on disk and plays conversations on them. Each helper that fills a base opens a
 * workspace of its own for the length of the call, so helpers can be called one after another
 * before a Session opens the same folder. Text reaches the tables in CP866, whatever encoding the
 * caller used.
 */
#include "app/tests/fixture.h"

#include <cstdlib>

#include "base/knowledge_base.h"
#include "base/new_base.h"
#include "base/reference_lists.h"
#include "base/sentence_store.h"
#include "text/codepage.h"
#include "ui/quiet_port.h"

namespace vorna::app::testing {

TestBase::TestBase() { create_empty_base(env, dir.path()); }

void TestBase::add_sentences(const std::vector<std::string>& bodies_cp1251) {
  table::Workspace ws(env, dir.path());
  ProgramState st;
  ui::QuietPort port{ui::QuietPort::kYes};  // fixture set-up shows nothing
  Context c{ws, st, port, env};
  OPENALL(c);
  for (const std::string& body : bodies_cp1251) {
    // Aborts the run, since a test on a half-filled base would prove nothing.
    if (!store_sentence(c, text::cp1251_to_cp866(body), false)) std::abort();
    ws.unlock();
  }
}

// Works stem by stem: two stems with last = 3 make six DOBREF calls, sentences 1, 2, 3 for the
// first stem, then for the second. A last below 1 adds nothing.
void TestBase::add_references(const std::vector<std::string>& stems_utf8, long last) {
  table::Workspace ws(env, dir.path());
  ProgramState st;
  ui::QuietPort port{ui::QuietPort::kYes};
  Context c{ws, st, port, env};
  OPENALL(c);
  derive_run_state(c);
  for (const std::string& stem : stems_utf8)
    for (long s = 1; s <= last; ++s)
      if (!DOBREF(c, text::utf8_to_cp866(stem), s)) std::abort();
}

// Touches NSENT.DIA alone; SENT gets no bytes and the new records no end offset.
void TestBase::add_blank_sentences(long count) {
  table::Workspace ws(env, dir.path());
  ws.set_exclusive(true);
  ws.open_table("NSENT.DIA");
  for (long i = 0; i < count; ++i) ws.append_blank();
}

void TestBase::add_farewells(const std::vector<std::string>& phrases_cp1251) {
  table::Workspace ws(env, dir.path());
  ws.set_exclusive(true);
  ws.open_table("KONDIAL.DIA");
  for (const std::string& p : phrases_cp1251) {
    ws.append_blank();
    ws.put("SENT", text::cp1251_to_cp866(p));
  }
}

// Writes to the record the table stands on once opened. The value goes in unconverted, so Russian
// text must already be CP866.
void TestBase::set_const(std::string_view field, std::string_view value) {
  table::Workspace ws(env, dir.path());
  ws.set_exclusive(true);
  ws.open_table("CONST.DIA");
  ws.put(field, value);
}

void TestBase::set_const(std::string_view field, long value) {
  table::Workspace ws(env, dir.path());
  ws.set_exclusive(true);
  ws.open_table("CONST.DIA");
  // The cast to Number picks the numeric form of put.
  ws.put(field, static_cast<table::Number>(value));
}

Session::Session(TestBase& base, ConversationOptions options)
    : base(base), conversation(base.env, base.path(), ui, std::move(options)) {
  // Questions a test scripts no answer for get Yes.
  ui.default_answer = true;
}

void Session::start() { ui.transcript = conversation.start(); }

std::string Session::pane() const {
  std::string out;
  for (char ch : ui.transcript)
    if (ch != '\r') out += ch;
  return text::cp1251_to_utf8(out);
}

std::string w(std::string_view utf8) { return text::utf8_to_cp1251(utf8); }

// Text without a break comes back whole; text ending in one gives "".
std::string last_line(std::string_view text) {
  const auto nl = text.find_last_of('\n');
  return std::string(nl == std::string_view::npos ? text : text.substr(nl + 1));
}

}  // namespace vorna::app::testing
