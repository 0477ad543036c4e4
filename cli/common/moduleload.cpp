#include "cli/common/moduleload.h"

#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "core/posixfile.h"

namespace core {
namespace {

// The folder of the running program, with a trailing '/'; empty when the
// system does not tell.
std::string programFolder() {
  std::vector<char> buffer(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
  std::string path(buffer.data(), static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Reads size bytes at offset; false when the file holds fewer.
bool readAt(int fd, uint64_t offset, void* out, size_t size) {
  auto* to = static_cast<char*>(out);
  while (size > 0) {
    const ssize_t n = ::pread(fd, to, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    to += n, offset += static_cast<uint64_t>(n), size -= static_cast<size_t>(n);
  }
  return true;
}

// Whether the ELF file of this class covers everything its header names: the
// program and section header tables and every segment's bytes. A file cut
// short would otherwise be mapped by the loader and fault (SIGBUS) when it
// touches the missing pages.
template <typename Header, typename Segment>
std::string incompleteReason(int fd, uint64_t length) {
  Header header{};
  if (!readAt(fd, 0, &header, sizeof header)) return "not a complete shared library (cut short)";
  // Count and entry size are 16-bit fields: their product cannot overflow.
  const auto table = [&](uint64_t at, uint64_t count, uint64_t entry) {
    return count == 0 || (at <= length && count * entry <= length - at);
  };
  if (!table(header.e_phoff, header.e_phnum, header.e_phentsize) ||
      !table(header.e_shoff, header.e_shnum, header.e_shentsize) ||
      header.e_phentsize != sizeof(Segment))
    return "not a complete shared library (cut short)";
  for (uint64_t i = 0; i < header.e_phnum; ++i) {
    Segment segment{};
    if (!readAt(fd, header.e_phoff + i * sizeof segment, &segment, sizeof segment))
      return "not a complete shared library (cut short)";
    if (segment.p_offset > length || segment.p_filesz > length - segment.p_offset)
      return "not a complete shared library (cut short)";
  }
  return {};
}

// Why the file at path cannot be handed to the loader, or empty: it must be
// a regular file (a FIFO would make the loader wait) and a complete ELF file.
std::string unloadableReason(const std::string& path) {
  const FileDescriptor fd = openForReading(path);
  if (!fd.valid()) return errnoText(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errnoText(errno);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  const auto length = static_cast<uint64_t>(st.st_size);
  unsigned char ident[EI_NIDENT] = {};
  if (!readAt(fd.get(), 0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
    return "not a shared library";
  if (ident[EI_CLASS] == ELFCLASS64)
    return incompleteReason<Elf64_Ehdr, Elf64_Phdr>(fd.get(), length);
  if (ident[EI_CLASS] == ELFCLASS32)
    return incompleteReason<Elf32_Ehdr, Elf32_Phdr>(fd.get(), length);
  return "not a shared library";
}

}  // namespace

Result<void*> loadModuleEntry(std::string_view file, std::string_view relativeDir,
                              const char* symbol) {
  const std::string folder = programFolder();
  const std::string candidates[] = {
      folder + std::string(file),
      folder + std::string(relativeDir) + "/" + std::string(file),
  };
  std::string reasons;
  for (const std::string& path : candidates) {
    if (::access(path.c_str(), F_OK) != 0) continue;
    if (const std::string why = unloadableReason(path); !why.empty()) {
      reasons.assign(path).append(": ").append(why);
      continue;
    }
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* why = ::dlerror();
      reasons = why != nullptr ? why : path;
      continue;
    }
    void* entry = ::dlsym(library, symbol);
    if (entry == nullptr) {
      reasons = path + ": no " + symbol;
      continue;
    }
    return entry;
  }
  if (reasons.empty()) reasons = candidates[1] + ": " + errnoText(ENOENT);
  return Status::Error(reasons);
}

}  // namespace core
