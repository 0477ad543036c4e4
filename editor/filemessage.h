// The file named in a job's error message, shared by the editor's jobs on
// files.
#pragma once

#include <string>

namespace editor {

// The message of a failed file operation always names a file; add ours when
// the cause alone came back.
inline std::string namingFile(const std::string& path, const std::string& cause,
                              const std::string& otherPath = std::string()) {
  if (cause.find(path) != std::string::npos) return cause;
  if (!otherPath.empty() && cause.find(otherPath) != std::string::npos) return cause;
  return path + ": " + cause;
}

}  // namespace editor
