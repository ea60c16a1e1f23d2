// A handle on one open table's work area: its seeks, moves, locks and field
// views, taken once by alias and then handed to the routines that work on
// that table, so that which table a routine reads is in its parameters
// rather than in whichever area happens to be selected.
//
// Owns nothing: the table stays the workspace's. Promises: every call works
// on the handle's own area and leaves the workspace's selected area as it
// found it, so a routine that works through handles neither needs nor
// disturbs the selection. A handle's views (field_view, index_key,
// record_view) are valid on the terms the workspace states for them.
// REQUIRES: the table stays open in the same area while the handle is used.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "table/workspace.h"

namespace vorna::table {

class Cursor {
 public:
  // TableError naming the alias when no open table has it.
  Cursor(Workspace& ws, std::string_view alias) : ws_(ws), area_(area_for(ws, alias)) {}
  // The area selected now, for the routines that are still handed the
  // selection rather than a handle.
  static Cursor current(Workspace& ws) { return Cursor(ws, ws.current_area(), 0); }

  Workspace& workspace() const { return ws_; }
  int area() const { return area_; }

  // --- position ---------------------------------------------------------------
  void seek(std::string_view key) { On(*this).ws.seek(key); }
  // A seek that finds only the key itself, whatever the soft-seek setting.
  void seek_exact(std::string_view key) {
    const On on(*this);
    const bool soft = ws_.soft_seek();
    ws_.set_soft_seek(false);
    ws_.seek(key);
    ws_.set_soft_seek(soft);
  }
  void go_to(long long number) { On(*this).ws.go_to(number); }
  void go_top() { On(*this).ws.go_top(); }
  void skip(long long count = 1) { On(*this).ws.skip(count); }
  bool eof() const { return On(*this).ws.eof(); }
  bool bof() const { return On(*this).ws.bof(); }
  bool found() const { return On(*this).ws.found(); }
  bool deleted() const { return On(*this).ws.deleted(); }
  std::uint32_t recno() const { return On(*this).ws.recno(); }
  std::uint32_t reccount() { return On(*this).ws.reccount(); }
  std::uint32_t known_reccount() const { return On(*this).ws.known_reccount(); }
  void set_order(int order) { On(*this).ws.set_order(order); }
  bool opened_exclusive() const { return On(*this).ws.opened_exclusive(); }
  std::string alias() const { return On(*this).ws.alias(); }

  // --- fields -----------------------------------------------------------------
  int field_number(std::string_view name) const { return On(*this).ws.field_number(name); }
  unsigned field_width(std::string_view name) const { return On(*this).ws.field_width(name); }
  std::string str(std::string_view field) const { return On(*this).ws.str(field); }
  Number num(std::string_view field) const { return On(*this).ws.num(field); }
  std::string_view field_view(int number) const { return On(*this).ws.field_view(number); }
  std::string_view index_key() const { return On(*this).ws.index_key(); }
  std::string_view record_view() const { return On(*this).ws.record_view(); }
  bool has_char_field(std::string_view name) const { return On(*this).ws.has_char_field(name); }
  const std::vector<FieldInfo>& fields() const { return On(*this).ws.fields(); }
  unsigned field_offset(int number) const { return On(*this).ws.field_offset(number); }
  std::size_t record_length() const { return On(*this).ws.record_length(); }
  std::uint32_t read_records(std::uint32_t first, std::uint32_t n, std::uint8_t* out) {
    return On(*this).ws.read_records(first, n, out);
  }

  // --- writes (shared mode: under this copy's record lock) --------------------
  bool rlock() { return On(*this).ws.rlock(); }
  void unlock() { On(*this).ws.unlock(); }
  void put(std::string_view field, std::string_view value) { On(*this).ws.put(field, value); }
  void put(std::string_view field, Number value) { On(*this).ws.put(field, value); }
  void put_field(int number, std::string_view value) { On(*this).ws.put_field(number, value); }
  void set_deleted(bool on) { On(*this).ws.set_deleted(on); }
  // Workspace::append_blank on this table; net_error() tells a refusal by another copy.
  bool append_blank(const std::function<void()>& under_append_lock = {}) {
    return On(*this).ws.append_blank(under_append_lock);
  }
  bool net_error() const { return ws_.net_error(); }

 private:
  Cursor(Workspace& ws, int area, int) : ws_(ws), area_(area) {}
  static int area_for(Workspace& ws, std::string_view alias) {
    const int area = ws.area_of(alias);
    if (area == 0) throw TableError("не открыта таблица " + std::string(alias), std::string(alias));
    return area;
  }

  // The handle's area selected for one call, the caller's put back after it.
  struct On {
    explicit On(const Cursor& c) : ws(c.ws_), caller(c.ws_.current_area()) {
      if (caller != c.area_) ws.select_area(c.area_);
    }
    ~On() {
      if (ws.current_area() != caller) ws.select_area(caller);
    }
    On(const On&) = delete;
    On& operator=(const On&) = delete;
    Workspace& ws;
    int caller;
  };

  Workspace& ws_;
  int area_;
};

}  // namespace vorna::table
