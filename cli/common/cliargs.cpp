#include "cli/common/cliargs.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>

#include "core/labeltext.h"
#include "core/posixfile.h"

namespace core {

bool ParsedArgs::has(std::string_view flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

std::string_view ParsedArgs::value(std::string_view option) const {
  std::string_view found;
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
  auto fail = [&](std::string text) {
    if (problem.empty()) problem = std::move(text);
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
      parsed.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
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
  text.reserve(program.size() + file.size() + reason.size() + 5);
  text.append(program).append(": ").append(terminalText(file)).append(": ");
  text.append(terminalText(reason)).append("\n");
  return text;
}

namespace {

void appendHexByte(std::string& out, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out.push_back(kDigits[byte >> 4]);
  out.push_back(kDigits[byte & 15]);
}

}  // namespace

std::string terminalText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const size_t length = utf8SequenceAt(bytes, 0);
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    if (length == 0) {
      appendHexByte(out, b0);
      bytes.remove_prefix(1);
      continue;
    }
    if (length == 1) {
      if (!appendBackslashEscape(out, static_cast<char>(b0))) {
        if (b0 < 0x20 || b0 == 0x7F) {
          appendHexByte(out, b0);
        } else {
          out.push_back(static_cast<char>(b0));
        }
      }
    } else if (length == 2 && b0 == 0xC2 && static_cast<unsigned char>(bytes[1]) < 0xA0) {
      // U+0080 to U+009F, the C1 controls: some terminals act on them.
      appendHexByte(out, b0);
      appendHexByte(out, static_cast<unsigned char>(bytes[1]));
    } else {
      out.append(bytes.substr(0, length));
    }
    bytes.remove_prefix(length);
  }
  return out;
}

Result<std::string> readStandardInput(uint64_t limit) {
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      if (bytes.size() + static_cast<uint64_t>(n) > limit) {
        bytes.clear();
        bytes.shrink_to_fit();
        return Status::Error(tooLargeText(limit));
      }
      bytes.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      return bytes;
    } else if (errno != EINTR) {
      return Status::Error(errnoText(errno));
    }
  }
}

std::optional<uint64_t> readNumber(std::string_view text, int base, uint64_t least, uint64_t most) {
  if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  if (text.empty()) return std::nullopt;
  // from_chars takes a leading '-' for signed types only; the type here is
  // unsigned, so every character must be a digit of the base.
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value, base);
  if (error != std::errc() || at != end) return std::nullopt;
  if (value < least || value > most) return std::nullopt;
  return value;
}

std::string helpHint(std::string_view program, std::string_view command) {
  std::string text = "Try '";
  text.append(program);
  if (!command.empty()) text.append(" ").append(command);
  return text + " --help'.\n";
}

int printUsageError(std::string_view program, std::string_view command, std::string_view message) {
  const std::string text =
      std::string(program) + ": " + terminalText(message) + "\n" + helpHint(program, command);
  std::fwrite(text.data(), 1, text.size(), stderr);
  return kExitUsage;
}

bool writeOutput(std::string_view program, std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
    return true;
  const int error = errno;
  const std::string message =
      std::string(program) + ": cannot write the output: " + errnoText(error) + "\n";
  std::fwrite(message.data(), 1, message.size(), stderr);
  return false;
}

bool moveCommandFirst(int argc, char** argv, std::span<const std::string_view> commands) {
  if (argc < 1) return true;
  const std::string_view first = argv[0];
  if (first.size() < 2 || first.front() != '-' || first == "--help" || first == "-h" ||
      first == "--version")
    return true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") return false;
    if (std::find(commands.begin(), commands.end(), arg) == commands.end()) continue;
    std::rotate(argv, argv + i, argv + i + 1);
    return true;
  }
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
