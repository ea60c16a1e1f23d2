// Helpers shared by the knowledge-base tests: a fresh base in a temporary
// folder, opened the way start-up opens it by copies whose scripted front end
// records what they were shown.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/knowledge_base.h"
#include "base/new_base.h"
#include "base/program_state.h"
#include "base/schema.h"
#include "table/posix_env.h"
#include "table/tests/temp_folder.h"
#include "table/workspace.h"
#include "text/codepage.h"
#include "ui/scripted/scripted_front_end.h"

namespace vorna::testing {

using text::operator""_866;
using text::operator""_1251;

// One copy of the program on a folder: its own workspace, state and port.
struct Copy {
  Copy(table::Env& env, const std::filesystem::path& folder)
      : env(env), ws(env, folder), c{ws, st, ui, env} {}
  table::Env& env;
  table::Workspace ws;
  ProgramState st;
  ui::ScriptedFrontEnd ui;  // answers No once its queue is empty
  Context c;
};

// A fresh empty base in a temporary folder, with its settings adjusted before
// any copy opens it.
struct BaseFolder {
  table::testing::TempFolder dir;
  table::PosixEnv env;

  explicit BaseFolder(const std::vector<Setting>& settings = {}) {
    create_empty_base(env, dir.path());
    if (!settings.empty()) set(settings);
  }
  const std::filesystem::path& path() const { return dir.path(); }
  std::filesystem::path file(std::string_view name) const { return dir.path() / name; }
  bool exists(std::string_view name) const { return std::filesystem::exists(file(name)); }

  void set(const std::vector<Setting>& settings) {
    table::Workspace ws(env, dir.path());
    write_const_settings(ws, settings);
  }
  std::unique_ptr<Copy> copy() { return std::make_unique<Copy>(env, dir.path()); }
  // A copy with the base opened by OPENALL.
  std::unique_ptr<Copy> opened() {
    auto cp = copy();
    OPENALL(cp->c);
    return cp;
  }

  // Appends records (field -> value) to a table, outside any conversation.
  // Numeric fields take decimal text.
  void append(std::string_view table_file,
              const std::vector<std::vector<std::pair<std::string, std::string>>>& records) {
    table::Workspace ws(env, dir.path());
    ws.set_exclusive(true);
    ws.open_table(table_file);
    for (const auto& rec : records) {
      ws.append_blank();
      for (const auto& [field, value] : rec) {
        bool numeric = false;
        for (const auto& f : ws.fields())
          if (f.name == field) numeric = f.type == 'N';
        if (numeric)
          ws.put(field, static_cast<table::Number>(std::stoll(value)));
        else
          ws.put(field, value);
      }
    }
  }

  void write_file(std::string_view name, std::string_view bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

}  // namespace vorna::testing
