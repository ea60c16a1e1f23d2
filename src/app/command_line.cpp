/*
 * Turns the program's arguments into one CommandLine with a single action, or into an error text
 * for the user. A loop first reads each argument, splitting off its value and refusing repeats of
 * most options. Rules between options are checked only after the loop, so the order of the
 * arguments does not matter to them. The first fault found ends the parsing, and the result then
 * carries no command line at all.
 */
#include "app/command_line.h"

#include <stdexcept>
#include <string>

#include "app/utf8_path.h"

namespace vorna::app {

namespace {

ParsedCommandLine fail(std::string error) { return {std::nullopt, std::move(error)}; }

// The ending and the noun of "после --X нужн...".
std::string what_follows(const std::string& option) {
  // Each text completes "нужн" in the message, so its first letters must agree with the noun:
  // "нужен номер", "нужно имя", "нужна папка". A new option with a value that is not a folder
  // needs its own line here.
  if (option == "--since") return "ен номер фразы";
  if (option == "--export-text" || option == "--review" || option == "--accept") return "о имя файла";
  return "а папка";
}

}  // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  // These flags remember what was seen, both to refuse repeats and to choose the action once all
  // arguments are known.
  bool new_base = false, help = false, version = false, list = false, export_text = false, merge = false;
  std::optional<long> since;
  std::optional<CommandLine::Action> maintenance;  // --check or --repair
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A copy, because the value is cut off it below.
    std::string arg = args[i];
    std::optional<std::string> value;
    // Only arguments that begin with "--" are split, and at the first "=": "--base=/a=b" gives
    // "--base" and "/a=b", while a file named "a=b.zip" stays whole.
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    const bool takes_value = arg == "--base" || arg == "--new-base" || arg == "--since" || arg == "--export-text" ||
                             arg == "--review" || arg == "--accept";
    const bool optional_value = arg == "--check" || arg == "--repair";
    if (!takes_value && !optional_value && value) return fail("параметр " + arg + " не принимает значения");
    // Without "=" the value is the next argument, and the index moves on so that the loop does not
    // read it again as an option.
    if (takes_value && !value) {
      if (i + 1 >= args.size()) return fail("после " + arg + " нужн" + what_follows(arg));
      value = args[++i];
    }
    // Catches both "--base=" and an empty next argument, so the branches below can use *value
    // without checking it.
    if (takes_value && value->empty()) return fail("после " + arg + " нужн" + what_follows(arg));

    if (arg == "--check" || arg == "--repair") {
      // One variable holds both options, so a repeated --check is refused as well as --check with
      // --repair.
      if (maintenance) return fail("можно указать только одно из --check и --repair");
      maintenance = arg == "--check" ? CommandLine::Action::kCheck : CommandLine::Action::kRepair;
      if (value) {
        if (value->empty()) return fail("после " + arg + "= нужна папка");
        line.check_folder = utf8_path(*value);
      } else if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
        // The folder is optional, so the next argument is taken only when it does not begin with
        // "--": in "--check --base X" the check gets no folder of its own.
        line.check_folder = utf8_path(args[++i]);
      }
      continue;
    }

    if (arg == "--list") {
      if (list) return fail("--list указан дважды");
      list = true;
    } else if (arg == "--since") {
      if (since) return fail("--since указан дважды");
      // stol stops quietly at the first character that is not part of the number. The count it
      // leaves here exposes that: "12x" uses 2 of 3 characters and is refused.
      std::size_t used = 0;
      long n = 0;
      try {
        n = std::stol(*value, &used);
      } catch (const std::exception&) {
        // No digits or a number out of range for long throws. A count of 0 cannot equal the size
        // of a non-empty value, so the test below reports these too.
        used = 0;
      }
      if (used != value->size() || n < 1) return fail("после --since нужен номер фразы (целое число от 1), а не «" + *value + "»");
      since = n;
    } else if (arg == "--export-text") {
      if (export_text) return fail("--export-text указан дважды");
      export_text = true;
      line.export_file = utf8_path(*value);
    } else if (arg == "--merge") {
      if (merge) return fail("--merge указан дважды");
      merge = true;
    } else if (arg == "--review" || arg == "--accept") {
      // The reference lets both options share one check for repeats and one assignment.
      auto& file = arg == "--review" ? line.review_file : line.accept_file;
      if (file) return fail(arg + " указан дважды");
      file = utf8_path(*value);
    } else if (arg == "--accept-all") {
      line.accept_all = true;
    } else if (arg.rfind("-", 0) != 0) {
      line.archives.emplace_back(utf8_path(arg));  // an archive of --merge, wherever it stands
    } else if (arg == "--console") line.console = true;
    else if (arg == "--help" || arg == "-h") help = true;
    else if (arg == "--version") version = true;
    else if (arg == "--base") {
      if (line.base) return fail("--base указан дважды");
      line.base = utf8_path(*value);
    } else if (arg == "--new-base") {
      if (new_base) return fail("--new-base указан дважды");
      new_base = true;
      line.new_base = utf8_path(*value);
    } else {
      // Arguments with a single dash, other than -h, also end here, since only those without a
      // dash are taken as archives.
      return fail("неизвестный параметр " + arg);
    }
  }
  // Checked after the loop so that --since may stand before --list.
  if (since && !list) return fail("--since указывается только с --list");
  // Names without a dash are collected first and judged here, because --merge may come after them.
  // Without it the first such name is reported as an unknown parameter.
  if (!merge && !line.archives.empty()) return fail("неизвестный параметр " + line.archives.front().string());
  if (!merge && (line.review_file || line.accept_file || line.accept_all))
    return fail("--review, --accept и --accept-all указываются только с --merge");
  // Help comes before version, and both before the other actions, whose own conflict checks are
  // then skipped. The three checks above still apply: "--help --since 5" is an error.
  if (help) line.action = CommandLine::Action::kHelp;
  else if (version) line.action = CommandLine::Action::kVersion;
  else if (merge) {
    if (list || export_text || new_base || line.console || maintenance)
      return fail("--merge нельзя сочетать с --list, --export-text, --new-base, --console, --check и --repair");
    // With none of the three, --merge is still valid as long as archives are given.
    const int ways = (line.review_file ? 1 : 0) + (line.accept_file ? 1 : 0) + (line.accept_all ? 1 : 0);
    if (ways > 1) return fail("можно указать только одно из --review, --accept и --accept-all");
    // --accept takes its phrases from the edited file, so archives are refused with it; every
    // other form of --merge needs at least one.
    if (line.accept_file && !line.archives.empty())
      return fail("--merge --accept ФАЙЛ учит строки файла: архивы здесь не указываются");
    if (!line.accept_file && line.archives.empty()) return fail("после --merge нужны архивы SENDME*.ZIP");
    line.action = CommandLine::Action::kMerge;
  }
  else if (list || export_text) {
    if (list && export_text) return fail("можно указать только одно из --list и --export-text");
    if (new_base || line.console || maintenance)
      return fail(std::string(list ? "--list" : "--export-text") +
                  " нельзя сочетать с --new-base, --console, --check и --repair");
    line.action = list ? CommandLine::Action::kList : CommandLine::Action::kExportText;
    // Here only --list can carry a number, since --since without --list was refused above;
    // --export-text therefore gets 1.
    line.since = since.value_or(1);
  }
  else if (maintenance) {
    if (new_base || line.console) return fail(std::string(*maintenance == CommandLine::Action::kCheck ? "--check" : "--repair") +
                                              " нельзя сочетать с --new-base и --console");
    // --check and --repair may get their folder from their own value or from --base, but not from
    // both, even if the two are the same.
    if (line.check_folder && line.base) return fail("папка базы указана дважды");
    line.action = *maintenance;
  } else if (new_base) {
    // --new-base brings its own folder, so a second one from --base would leave two candidates.
    if (line.base || line.console) return fail("--new-base нельзя сочетать с --base и --console");
    line.action = CommandLine::Action::kNewBase;
  }
  // When no option chose an action, `line` keeps the one CommandLine starts with; --console alone
  // changes only its own flag.
  return {line, {}};
}

// The adjacent literals join into one string. Nothing ties this text to the parser, so a new
// option or a changed rule about combining options has to be written here by hand as well.
std::string usage_text() {
  return "Запуск: vorna [--console] [--base ПАПКА]\n"
         "        vorna --new-base ПАПКА\n"
         "        vorna --check [ПАПКА] | --repair [ПАПКА]\n"
         "        vorna --list [--since N] [--base ПАПКА]\n"
         "        vorna --export-text ФАЙЛ [--base ПАПКА]\n"
         "        vorna --merge [--base ПАПКА] АРХИВ... [--review ФАЙЛ | --accept-all]\n"
         "        vorna --merge [--base ПАПКА] --accept ФАЙЛ\n"
         "        vorna --help | --version\n"
         "\n"
         "VORNA ведёт диалог с человеком на русском языке по базе знаний.\n"
         "\n"
         "  --console         разговор в этом терминале, а не в окне\n"
         "  --base ПАПКА      взять базу знаний из ПАПКИ\n"
         "  --new-base ПАПКА  записать в ПАПКУ новую начальную базу знаний и закончить\n"
         "                    (в папку, где уже есть CONST.DIA, не пишет)\n"
         "  --check [ПАПКА]   проверить базу знаний, ничего не меняя (код 0: исправна)\n"
         "  --repair [ПАПКА]  исправить базу: сначала её копия в ZIP в папке базы, затем\n"
         "                    исправления и отчёт о них; базу не должна держать другая копия\n"
         "  --list            напечатать фразы базы в UTF-8, по одной на строке, с номерами;\n"
         "                    у забытых вместо текста стоит [забыта]\n"
         "  --since N         с --list: начать с фразы номер N\n"
         "  --export-text ФАЙЛ\n"
         "                    записать незабытые фразы базы в новый ФАЙЛ (UTF-8, по\n"
         "                    одной на строке), который читает импорт текста;\n"
         "                    существующий файл не перезаписывается\n"
         "  --merge АРХИВ...  слияние экспортов других копий (SENDME*.ZIP или папки с\n"
         "                    распакованной парой): таблица, сколько в каждом архиве\n"
         "                    новых фраз, уже известных базе, повторов, фраз со словами\n"
         "                    из стоп-списка и невыучиваемых; код 0, если прочитаны все\n"
         "  --review ФАЙЛ     с --merge: записать новые фразы в новый ФАЙЛ (UTF-8, по\n"
         "                    одной на строке) для правки в любом редакторе\n"
         "  --accept ФАЙЛ     с --merge: выучить строки ФАЙЛА, оставшиеся после правки\n"
         "  --accept-all      с --merge: выучить все новые фразы архивов\n"
         "  --help            показать эту справку\n"
         "  --version         показать версию\n"
         "\n"
         "Без --base база берётся из $VORNA_BASE; иначе из текущей папки, если в ней\n"
         "есть CONST.DIA; иначе из $XDG_DATA_HOME/vorna (обычно ~/.local/share/vorna),\n"
         "куда первый запуск записывает начальную базу.\n"
         "\n"
         "В терминале строка, начинающаяся с «:», это команда; :help (или :помощь)\n"
         "перечисляет их: среди них :forget (забыть последнюю фразу, которой вы\n"
         "научили VORNA) и :forget-answer (забыть её последний ответ). Конец ввода\n"
         "(Ctrl+D) или :quit — прощание и выход.\n";
}

}  // namespace vorna::app
