/*
 * Splits a command's arguments into options and operands and does the console reading, writing and
 * message building around them. runProgramArguments handles an empty command line, help and
 * version itself; when it returns nothing, the first word is left for the caller to treat as a
 * command. The names, values and operands in a ParsedArgs are views into the caller's arguments
 * and option names, so that text must outlive the result.
 */
#include "cliargs.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "posixfile.h"

namespace core {

// Options that take a value are listed in flags too, so this answers for both kinds.
bool ParsedArgs::has(std::string_view flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

std::string_view ParsedArgs::value(std::string_view option) const {
  std::string_view found;
  // The loop runs to the end without stopping at a match, so "--zoom=3 --zoom 5" gives "5".
  // "--zoom=" gives an empty view as well; has() tells it from an option not given.
  for (const auto& [name, v] : values) {
    if (name == option) found = v;
  }
  return found;
}

Result<ParsedArgs> parseArgs(std::span<const std::string_view> args,
                             std::span<const CliOption> known) {
  ParsedArgs parsed;
  std::string problem;
  bool optionsEnded = false;
  // Keeps only the first problem; parsing goes on, but later ones are dropped.
  auto fail = [&](std::string text) {
    if (problem.empty()) problem = std::move(text);
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // The length test makes "-" and an empty argument operands.
    if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
      parsed.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Only words beginning with "--" are split at "=", so "-x=1" is looked up whole. With npos,
    // substr takes the entire word as the name.
    const size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string_view::npos;
    const std::string_view name = arg.substr(0, equals);
    const auto option = std::find_if(known.begin(), known.end(),
                                     [&](const CliOption& o) { return o.name == name; });
    if (option == known.end()) {
      fail("unknown option '" + std::string(name) + "'");
    } else if (!option->takesValue) {
      if (equals != std::string_view::npos) {
        fail("option '" + std::string(name) + "' takes no value");
      } else if (!parsed.has(name)) {
        parsed.flags.push_back(option->name);
      }
    } else if (equals != std::string_view::npos) {
      parsed.values.emplace_back(option->name, arg.substr(equals + 1));
      if (!parsed.has(name)) parsed.flags.push_back(option->name);
    } else if (i + 1 < args.size()) {
      // The next word is taken whatever it looks like, even "--" or another option, and the
      // increment keeps the loop from reading it again.
      parsed.values.emplace_back(option->name, args[++i]);
      if (!parsed.has(name)) parsed.flags.push_back(option->name);
    } else {
      fail("option '" + std::string(name) + "' needs a value");
    }
  }
  if (!problem.empty()) return Status::Error(problem);
  return parsed;
}

Result<ParsedArgs> parseArgs(std::span<const std::string_view> args,
                             std::span<const std::string_view> knownFlags) {
  std::vector<CliOption> known;
  known.reserve(knownFlags.size());
  // Only this vector is local. The names in it still view the caller's text, so the result stays
  // valid after the vector is gone.
  for (std::string_view flag : knownFlags) known.push_back({flag, false});
  return parseArgs(args, std::span<const CliOption>(known));
}

bool wantsHelp(std::span<const std::string_view> args) {
  for (std::string_view arg : args) {
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

std::string fileMessage(std::string_view program, std::string_view file, std::string_view reason) {
  std::string text;
  // The 5 covers two ": " separators and the newline.
  text.reserve(program.size() + file.size() + reason.size() + 5);
  text.append(program).append(": ").append(file).append(": ").append(reason).append("\n");
  return text;
}

Result<std::string> readStandardInput() {
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      return bytes;
    } else if (errno != EINTR) {
      // An interrupted read is retried; any other error discards the bytes collected so far.
      return Status::Error(errnoText(errno));
    }
  }
}

bool writeOutput(std::string_view program, std::string_view text) {
  // fwrite may only fill the buffer, so an error such as a full disk can first appear at the
  // flush.
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
    return true;
  // Saved at once, because building the message may change errno.
  const int error = errno;
  const std::string message =
      std::string(program) + ": cannot write the output: " + errnoText(error) + "\n";
  std::fwrite(message.data(), 1, message.size(), stderr);
  return false;
}

std::optional<int> runProgramArguments(std::span<const std::string_view> args,
                                       std::string_view program, std::string_view version,
                                       const std::function<std::string()>& overview) {
  if (args.empty()) {
    const std::string text = overview();
    std::fwrite(text.data(), 1, text.size(), stderr);
    return kExitUsage;
  }
  const std::string_view name = args.front();
  if (name == "--help" || name == "-h" || name == "help")
    return writeOutput(program, overview()) ? kExitOk : kExitFailed;
  if (name == "--version") {
    const std::string text = std::string(program) + " " + std::string(version) + "\n";
    return writeOutput(program, text) ? kExitOk : kExitFailed;
  }
  return std::nullopt;
}

}  // namespace core
