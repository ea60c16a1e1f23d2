// vorna: the conversation program. Picks the base folder and the front end
// from the command line and the environment, then hands over to
// run_conversation, which reports any fatal error.
#ifdef _WIN32
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/base_folder.h"
#include "app/command_line.h"
#include "app/exchange_wiring.h"
#include "app/merge_command.h"
#include "app/repair.h"
#include "app/run_conversation.h"
#include "app/sentence_listing.h"
#include "base/base_check.h"
#include "base/program_state.h"
#include "contact_settings.h"
#include "table/posix_env.h"
#include "table/workspace.h"
#include "starter/starter_base.h"
#include "ui/console/console_front_end.h"
#ifdef VORNA_WIN32_WINDOW
#include "ui/win32/window_front_end.h"
#elif defined(VORNA_WINDOW_LINKED)
#include "ui/wx/window_front_end.h"
#elif defined(VORNA_HAVE_WX)
#include "ui/window_module.h"
#endif
#if defined(VORNA_HAVE_WX) || defined(VORNA_WIN32_WINDOW)
// Set for either kind of window build, so the functions below need to test only one name.
#define VORNA_HAS_WINDOW 1
#endif
#ifdef _WIN32
#include "ui/win32/console_streams.h"
#endif

namespace {

using vorna::app::CommandLine;

#ifdef _WIN32
using vorna::ui::win32::terminal_options;
bool input_is_terminal() { return vorna::ui::win32::input_is_console(); }
bool errors_on_terminal() { return _isatty(2) != 0; }
#else
bool input_is_terminal() { return isatty(STDIN_FILENO) != 0; }
bool errors_on_terminal() { return isatty(STDERR_FILENO) != 0; }

// Input and output are tested separately, because either can be redirected alone. The width is
// asked for only when the status is shown; if the call fails or reports 0 columns,
// terminal_columns keeps its default.
vorna::ui::ConsoleOptions terminal_options() {
  vorna::ui::ConsoleOptions options{isatty(STDOUT_FILENO) != 0, isatty(STDIN_FILENO) != 0};
  winsize size{};
  if (options.show_status && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    options.terminal_columns = size.ws_col;
  return options;
}
#endif

// Returns the exit status: 0 once the base is written, 1 after any standard exception. A refusal
// has its own message because in that case the folder is unchanged.
int write_new_base(vorna::table::Env& env, const std::filesystem::path& folder) {
  vorna::ui::ConsoleFrontEnd console(std::cin, std::cout, std::cerr, terminal_options());
  try {
    vorna::write_starter_base(env, folder, console.port());
  } catch (const vorna::NewBaseRefused& e) {
    std::cerr << "vorna: отказ: " << e.error() << " (" << e.file() << "). Новая база не записана, "
              << "в папке ничего не изменено.\n";
    // Caught ahead of the general handler so that the message can name the file as well as the
    // error.
    return 1;
  } catch (const vorna::table::TableError& e) {
    console.report_fatal(vorna::app::fatal_table_message(e.error(), e.file()));
    return 1;
  } catch (const std::exception& e) {
    console.report_fatal(e.what());
    return 1;
  }
  std::cout << "vorna: новая база знаний записана в " << folder.string() << '\n';
  return 0;
}

// --check and --repair: the report on standard output, the status of the base.
int check_or_repair(vorna::table::Env& env, CommandLine::Action action, const std::filesystem::path& folder) {
  // A repair brings its own status along with its text. For a check the status is worked out
  // below: 0 only for a sound base, 1 for findings or a check that broke off.
  if (action == CommandLine::Action::kRepair) {
    const auto outcome = vorna::app::repair_base(env, folder);
    std::cout << outcome.text;
    return outcome.status;
  }
  try {
    const auto report = vorna::check_base(env, folder);
    std::cout << vorna::check_report_text(report, folder);
    return report.sound() ? 0 : 1;
  } catch (const std::exception& e) {
    // Goes to standard output like the report itself, so a redirected report also shows that the
    // check did not finish.
    std::cout << "Проверка прервана: " << e.what() << '\n';
    return 1;
  }
}

#ifdef VORNA_HAS_WINDOW
// The window front end: from its module, or linked in (the sanitized build,
// and on Windows the system's own window).
std::unique_ptr<vorna::ui::FrontEnd> open_window(int& argc, char** argv, std::string& why_not) {
#ifdef VORNA_WIN32_WINDOW
  return vorna::ui::win32::open_window_front_end(argc, argv, why_not);
#elif defined(VORNA_WINDOW_LINKED)
  return vorna::ui::wx::open_window_front_end(argc, argv, why_not);
#else
  return vorna::ui::open_window_module(argc, argv, why_not);
#endif
}
#endif

// Returns null when no window is to be had, after giving the reason on the error stream; main()
// then falls back to the terminal.
std::unique_ptr<vorna::ui::FrontEnd> window_or_nothing([[maybe_unused]] int& argc,
                                                       [[maybe_unused]] char** argv) {
#ifdef VORNA_HAS_WINDOW
  std::string why_not;
  auto window = open_window(argc, argv, why_not);
  if (!window) std::cerr << "vorna: " << why_not << "; разговор пойдёт в терминале\n";
  return window;
#else
  std::cerr << "vorna: в этой сборке нет окна; разговор пойдёт в терминале\n";
  return nullptr;
#endif
}

// A conversation that cannot start: a desktop user who started the window
// from the menu sees no terminal, so the window shows the message in a box
// when a display opens (and the terminal gets the line as well).
int refuse_to_start(bool console, [[maybe_unused]] int& argc, [[maybe_unused]] char** argv,
                    const std::string& message) {
#ifdef VORNA_HAS_WINDOW
  if (!console) {
    std::string why_not;
    if (auto window = open_window(argc, argv, why_not)) {
      window->report_fatal(message);
      return 1;
    }
  }
#endif
  // Reached with --console, in a build without a window, and when the window does not open.
  std::cerr << "vorna: " << message << '\n';
  return 1;
}

}  // namespace

// Settles the cheap cases first: a bad command line ends with status 2, and help and version need
// neither a folder nor a base. --new-base names its own folder, so it runs before the folder is
// chosen. The commands that work on a base come next, and only a conversation gets as far as
// opening a front end. Past the command line, the status is that of the action chosen.
int main(int argc, char** argv) {
#ifdef _WIN32
  vorna::ui::win32::use_unicode_console();
  const std::vector<std::string> arguments = vorna::ui::win32::utf8_arguments();
  // The environment in UTF-8, read once: choose_base_folder keeps pointers.
  std::vector<std::pair<std::string, std::optional<std::string>>> variables;
  for (const char* name : {"VORNA_BASE", "APPDATA", "XDG_STATE_HOME", "HOME"})
    variables.emplace_back(name, vorna::ui::win32::environment_variable(name));
  // The pointers returned lead into `variables`, which must therefore stay unchanged until main()
  // ends. A name that is not in the list above reads as unset, so a newly used variable has to be
  // added there too.
  const auto variable = [&variables](const char* name) -> const char* {
    for (const auto& [n, v] : variables)
      if (n == name) return v ? v->c_str() : nullptr;
    return nullptr;
  };
#else
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const auto variable = [](const char* name) -> const char* { return std::getenv(name); };
#endif
  const auto parsed = vorna::app::parse_command_line(arguments);
  if (!parsed.line) {
    std::cerr << "vorna: " << parsed.error << "\nСправка: vorna --help\n";
    return 2;
  }
  const CommandLine& line = *parsed.line;
  // Every action is listed and there is no default, so a compiler that checks enum switches can
  // warn when a new action is added but not handled here.
  switch (line.action) {
    case CommandLine::Action::kHelp: std::cout << vorna::app::usage_text(); return 0;
    case CommandLine::Action::kVersion: std::cout << vorna::ProgramState().VERSDIAL << '\n'; return 0;
    case CommandLine::Action::kNewBase:
    case CommandLine::Action::kCheck:
    case CommandLine::Action::kRepair:
    case CommandLine::Action::kList:
    case CommandLine::Action::kExportText:
    case CommandLine::Action::kMerge:
    case CommandLine::Action::kConverse: break;
  }

  vorna::table::PosixEnv env;
  if (line.action == CommandLine::Action::kNewBase) return write_new_base(env, line.new_base);

  // With the error_code overload a current folder that no longer exists gives an empty path
  // instead of an exception.
  std::error_code no_current;
  const std::filesystem::path current = std::filesystem::current_path(no_current);
  // A folder given with --check or --repair goes ahead of --base: for "--check A --base B" the
  // function is handed A.
  const auto choice = vorna::app::choose_base_folder(
      line.check_folder ? line.check_folder : line.base, variable, current,
      [](const std::filesystem::path& folder) {
        // A folder counts as a base when it holds CONST.DIA as a regular file. A path that cannot
        // be examined counts as having none, without throwing.
        std::error_code ignored;
        return std::filesystem::is_regular_file(folder / "CONST.DIA", ignored);
      });
  if (!choice.base) {
    // Only a conversation may have been started from a desktop, so only it tries to show the
    // refusal in a window; the other commands write to the terminal.
    if (line.action == CommandLine::Action::kConverse) return refuse_to_start(line.console, argc, argv, choice.error);
    std::cerr << "vorna: " << choice.error << '\n';
    return 1;
  }
  // write_starter is not tested here, unlike for the commands below: a check or repair is run on
  // the folder even when CONST.DIA is absent.
  if (line.action == CommandLine::Action::kCheck || line.action == CommandLine::Action::kRepair)
    return check_or_repair(env, line.action, line.check_folder.value_or(choice.base->folder));
  if (line.action == CommandLine::Action::kMerge) {
    // write_starter means the chosen folder has no base yet. A merge stops here and does not
    // create one.
    if (choice.base->write_starter) {
      std::cerr << "vorna: в " << choice.base->folder.string() << " ещё нет базы знаний (нет CONST.DIA)\n";
      return 1;
    }
    return vorna::app::run_merge(env, choice.base->folder, line, std::cout, std::cerr, errors_on_terminal());
  }
  if (line.action == CommandLine::Action::kList || line.action == CommandLine::Action::kExportText) {
    // Only a conversation writes the starter base; these read what is there.
    if (choice.base->write_starter) {
      std::cerr << "vorna: в " << choice.base->folder.string() << " ещё нет базы знаний (нет CONST.DIA)\n";
      return 1;
    }
    if (line.action == CommandLine::Action::kList)
      return vorna::app::list_sentences(env, choice.base->folder, line.since, std::cout, std::cerr);
    return vorna::app::export_text(env, choice.base->folder, line.export_file, std::cout, std::cerr);
  }

  // The line editor outlives the front end that reads from it.
  std::unique_ptr<vorna::ui::LineReader> line_editor;
  std::unique_ptr<vorna::ui::FrontEnd> front_end;
  // The front end is chosen in three steps: a window unless --console was given, then the line
  // editor if input comes from a terminal, and last a plain reader of std::cin, which serves piped
  // or redirected input.
  if (!line.console) front_end = window_or_nothing(argc, argv);
  if (!front_end && input_is_terminal()) {
    line_editor = vorna::ui::open_line_editor(vorna::ui::history_file(variable("XDG_STATE_HOME"), variable("HOME")));
    front_end = std::make_unique<vorna::ui::ConsoleFrontEnd>(*line_editor, std::cout, std::cerr, terminal_options());
  }
  if (!front_end) {
    front_end = std::make_unique<vorna::ui::ConsoleFrontEnd>(std::cin, std::cout, std::cerr, terminal_options());
  }
  // This only announces the starter base; the choice is passed on to run_conversation with
  // write_starter still set.
  if (choice.base->write_starter) {
    std::cerr << "vorna: первый запуск: начальная база знаний записывается в "
              << choice.base->folder.string() << '\n';
  }

  vorna::app::ConversationOptions options;
  options.lines.web_page = vorna::app::build::kContactWebPage;
  options.lines.e_mail = vorna::app::build::kContactEmail;
  // The lines must be filled in before this call, because the e-mail address is copied into the
  // export command here.
  options.exchange = vorna::app::exchange_commands(options.lines);
  return vorna::app::run_conversation(*front_end, env, *choice.base, std::move(options));
}
