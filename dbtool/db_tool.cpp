// glyvanta-db's command line: the command named, its options and operands
// read by the table of commands, the help, and the failures as one line each.
// The commands themselves are in files of their own (commands.h).
#include "dbtool/db_tool.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <new>
#include <ostream>

#include "dbtool/commands.h"

#ifndef GLYVANTA_VERSION
#error "GLYVANTA_VERSION is the project's version, set by the build"
#endif

namespace glyvanta::dbtool {

namespace {

constexpr char end_of_options[] = "--";

void print_tool_help(std::ostream& out) {
    out << "Usage: glyvanta-db COMMAND [ARGUMENTS] [FILE]\n"
           "       glyvanta-db --version\n"
           "\n"
           "Shows what GLYVANTA has learned: the template records in FILE (DataBase.dat\n"
           "in the current directory when none is given), read by the program's own rules,\n"
           "twice as recognition reads it: a pipe is refused.  Only remove and restore\n"
           "change the file, each whole or not at all.\n"
           "\n"
           "Commands:\n";
    for (const Command* command : commands()) out << format("  %-28s %s\n", command->usage, command->summary);
    out << "\n"
           "\"glyvanta-db COMMAND --help\" tells more about a command.  After \"--\" every\n"
           "argument is an operand or FILE, also one that begins with \"-\"; for remove,\n"
           "what follows \"--\" is FILE, even when it is made of digits.\n"
           "Exit status: 0 on success; 1 when check has findings, or when remove or\n"
           "restore changed the file but its report or its sync to the disk failed; 2 on\n"
           "an error (of the output too), with nothing changed.  Each failure is one line\n"
           "on standard error.\n";
}

void print_command_help(const Command& command, std::ostream& out) {
    out << "Usage: glyvanta-db " << command.usage << "\n\n"
        << command.help << "\nFILE is the database, DataBase.dat in the current directory when none is given.\n";
}

bool is_help(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// An argument that names an option: "-" and more, but for a negative number.
bool looks_like_option(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-' && arg.find_first_not_of("0123456789", 1) != std::string::npos;
}

const Command* find_command(const std::string& name) {
    for (const Command* command : commands())
        if (name == command->name) return command;
    return nullptr;
}

// Reads argument k as an option of the command into `call`; an option with a
// value takes the argument after it too, and k moves past it.  Returns false
// when the argument is none of the command's options.
bool read_option(const Command& command, const std::vector<std::string>& args, std::size_t& k, Invocation& call) {
    const std::string& arg = args[k];
    for (const Option& option : command.options) {
        const std::string name = option.name;
        if (arg == name) {
            if (!option.value) {
                call.options[name] = "";
            } else if (k + 1 == args.size()) {
                throw Failure(std::string(command.name) + ": " + name + " needs " + option.value);
            } else {
                call.options[name] = args[++k];
            }
            return true;
        }
        if (option.value && arg.rfind(name + "=", 0) == 0) {
            call.options[name] = arg.substr(name.size() + 1);
            return true;
        }
    }
    return false;
}

Invocation parse(const Command& command, const std::vector<std::string>& args) {
    Invocation call;
    std::vector<std::string> operands;
    bool options_ended = false;
    // How many operands came before "--": for a command whose operands
    // repeat, what follows it is FILE.
    std::size_t before_end = args.size();
    for (std::size_t k = 1; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (options_ended) {
            operands.push_back(arg);
        } else if (arg == end_of_options) {
            options_ended = true;
            before_end = operands.size();
        } else if (read_option(command, args, k, call)) {
        } else if (looks_like_option(arg)) {
            throw Failure(std::string(command.name) + ": unknown option " + arg);
        } else {
            operands.push_back(arg);
        }
    }
    const std::string usage = std::string("; usage: glyvanta-db ") + command.usage;
    if (command.is_operand && operands.size() > before_end + 1)
        throw Failure(std::string(command.name) + ": too many arguments" + usage);
    const bool file_given = command.is_operand ? operands.size() > before_end ||
                                                     (!operands.empty() && !command.is_operand(operands.back()))
                                               : operands.size() > command.operands;
    if (file_given) {
        call.file = operands.back();
        operands.pop_back();
    }
    if (operands.size() < command.operands) throw Failure(std::string(command.name) + ": missing operand" + usage);
    if (!command.is_operand && operands.size() > command.operands)
        throw Failure(std::string(command.name) + ": too many arguments" + usage);
    std::error_code error;
    if (call.has("--png") && std::filesystem::equivalent(call.value("--png"), call.file, error))
        throw Failure(std::string(command.name) + ": the PNG file would overwrite the database " + call.file);
    call.operands = operands;
    return call;
}

// The command that `args` name, or the help or version they ask for.
int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args[0] == "--version") {
        out << "glyvanta-db " << GLYVANTA_VERSION << '\n';
        return status_ok;
    }
    if (is_help(args[0]) || args[0] == "help") {
        const Command* command = args.size() > 1 ? find_command(args[1]) : nullptr;
        if (command)
            print_command_help(*command, out);
        else
            print_tool_help(out);
        return status_ok;
    }
    const Command* command = find_command(args[0]);
    if (!command) {
        err << "glyvanta-db: unknown command \"" << args[0] << "\"; \"glyvanta-db --help\" lists the commands\n";
        return status_error;
    }
    const auto options_end = std::find(args.begin() + 1, args.end(), end_of_options);
    if (std::any_of(args.begin() + 1, options_end, is_help)) {
        print_command_help(*command, out);
        return status_ok;
    }
#if defined(SIGPIPE)
    // A reader that went away makes the report fail as any failed write
    // does, once the file has changed, instead of ending the tool.
    if (command->changes_the_file) std::signal(SIGPIPE, SIG_IGN);
#endif
    return command->run(parse(*command, args), out, err);
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << "glyvanta-db: no command given; \"glyvanta-db --help\" lists the commands\n";
        return status_error;
    }
    try {
        const int status = run_command(args, out, err);
        out.flush();
        check_output(out);
        return status;
    } catch (const ChangedButFailed& failure) {
        err << "glyvanta-db: " << failure.what() << '\n';
        return status_changed;
    } catch (const Failure& failure) {
        err << "glyvanta-db: " << failure.what() << '\n';
    } catch (const OutputFailure& failure) {
        err << "glyvanta-db: cannot write the output: "
            << (failure.error != 0 ? std::strerror(failure.error) : "an error of the output stream") << '\n';
    } catch (const std::bad_alloc&) {
        err << "glyvanta-db: out of memory\n";
    } catch (const std::exception& failure) {
        err << "glyvanta-db: " << failure.what() << '\n';
    }
    return status_error;
}

}  // namespace glyvanta::dbtool
