#include "app/command_line.h"

namespace vorna::app {

namespace {

ParsedCommandLine fail(std::string error) { return {std::nullopt, std::move(error)}; }

}  // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  bool new_base = false, help = false, version = false;
  std::optional<CommandLine::Action> maintenance;  // --check or --repair
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> value;
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    const bool takes_value = arg == "--base" || arg == "--new-base";
    const bool optional_value = arg == "--check" || arg == "--repair";
    if (!takes_value && !optional_value && value) return fail("option " + arg + " takes no value");
    if (takes_value && !value) {
      if (i + 1 >= args.size()) return fail("option " + arg + " needs a folder");
      value = args[++i];
    }
    if (takes_value && value->empty()) return fail("option " + arg + " needs a folder");

    if (arg == "--check" || arg == "--repair") {
      if (maintenance) return fail("можно указать только одно из --check и --repair");
      maintenance = arg == "--check" ? CommandLine::Action::kCheck : CommandLine::Action::kRepair;
      if (value) {
        if (value->empty()) return fail("после " + arg + "= нужна папка");
        line.check_folder = *value;
      } else if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
        line.check_folder = args[++i];
      }
      continue;
    }

    if (arg == "--console") line.console = true;
    else if (arg == "--help" || arg == "-h") help = true;
    else if (arg == "--version") version = true;
    else if (arg == "--base") {
      if (line.base) return fail("option --base given twice");
      line.base = *value;
    } else if (arg == "--new-base") {
      if (new_base) return fail("option --new-base given twice");
      new_base = true;
      line.new_base = *value;
    } else {
      return fail("unknown argument " + arg);
    }
  }
  if (help) line.action = CommandLine::Action::kHelp;
  else if (version) line.action = CommandLine::Action::kVersion;
  else if (maintenance) {
    if (new_base || line.console) return fail(std::string(*maintenance == CommandLine::Action::kCheck ? "--check" : "--repair") +
                                              " нельзя сочетать с --new-base и --console");
    if (line.check_folder && line.base) return fail("папка базы указана дважды");
    line.action = *maintenance;
  } else if (new_base) {
    if (line.base || line.console) return fail("--new-base cannot be combined with --base or --console");
    line.action = CommandLine::Action::kNewBase;
  }
  return {line, {}};
}

std::string usage_text() {
  return "Usage: vorna [--console] [--base DIR]\n"
         "       vorna --new-base DIR\n"
         "       vorna --check [DIR] | --repair [DIR]\n"
         "       vorna --help | --version\n"
         "\n"
         "Holds a conversation in Russian with VORNA on a knowledge base.\n"
         "\n"
         "  --console       talk in this terminal instead of a window\n"
         "  --base DIR      use the knowledge base in DIR\n"
         "  --new-base DIR  write a fresh starter knowledge base into DIR and stop\n"
         "                  (refuses a DIR that already holds CONST.DIA)\n"
         "  --check [DIR]   проверить базу знаний, ничего не меняя (код 0: исправна)\n"
         "  --repair [DIR]  исправить базу: сначала её копия в ZIP в папке базы, затем\n"
         "                  исправления и отчёт о них; базу не должна держать другая копия\n"
         "  --help          show this text\n"
         "  --version       print the version\n"
         "\n"
         "Without --base the base is taken from $VORNA_BASE; else from the current\n"
         "folder when it holds CONST.DIA; else from $XDG_DATA_HOME/vorna (by default\n"
         "~/.local/share/vorna), where the first run writes a starter base.\n"
         "\n"
         "Console commands (a line starting with ':'): :import-base, :import-text,\n"
         ":export, :purpose, :author, :thanks, :quit. End of input says goodbye.\n";
}

}  // namespace vorna::app
