/*
 * Runs one test case in a forked child, under a fault such as a full disk or a failing write, and
 * brings what the case saw back to the test process. runCase forks; in the child, childMain sets
 * up disk, files, user and Qt application and then calls the body, and the resulting Seen returns
 * through a pipe as a byte stream. Within the body, Child::strike has to come before the action
 * under test and Child::finish after it, because they take the two folder snapshots that are
 * compared later. The pwrite replacement and these two methods share one countdown, which strike
 * sets and finish clears.
 */
#include "testing/faultsupport.h"
#include "testing/scriptedprompter.h"

#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Counts down the positioned writes of the process; the one that reaches
// zero fails with EIO. Only the element bytes of a save are written with
// pwrite (the copy of the fullflash is appended with write), so the n-th
// call is the n-th element.
std::atomic<int> pwriteCountdown{0};

// Files are handed to the same ids that the process later takes on, so after the change of user
// the case owns what it works on.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

}  // namespace

// Replaces the C library's pwrite for the whole test program: a fault that no
// file system offers on demand, a write failing in the middle of a save's
// elements. Everything else passes straight to the kernel.
extern "C" ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  // Zero means no fault is pending. Set to 2, the first call finds 2, leaves 1 and writes
  // normally; the second finds 1, leaves 0 and fails with EIO; later calls find 0 and write
  // normally again.
  const int left = pwriteCountdown.load();
  if (left > 0) {
    pwriteCountdown.store(left - 1);
    if (left == 1) {
      errno = EIO;
      return -1;
    }
  }
  // The raw system call is needed because calling pwrite by name here would enter this same
  // function again.
  return static_cast<ssize_t>(::syscall(SYS_pwrite64, fd, buf, count, offset));
}

namespace faults {

namespace {

// Only the files map crosses the pipe, and both operators have to agree on that.
QDataStream& operator<<(QDataStream& out, const FolderState& state) { return out << state.files; }
QDataStream& operator>>(QDataStream& in, FolderState& state) { return in >> state.files; }

// The order and the integer widths must match deserialize exactly, since the stream carries no
// field names. Enums and the box count travel as qint32.
QByteArray serialize(const Seen& seen) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out << seen.skipped << seen.skipReason << seen.problems << qint32(seen.boxes.size());
  for (const Box& box : seen.boxes) out << box.text << qint32(box.icon) << qint32(box.buttons);
  out << seen.status << seen.changed << seen.before << seen.after;
  return bytes;
}

bool deserialize(const QByteArray& bytes, Seen& seen) {
  QDataStream in(bytes);
  qint32 count = 0;
  in >> seen.skipped >> seen.skipReason >> seen.problems >> count;
  // The status test ends the loop when the data runs out, so a count larger than the boxes that
  // follow cannot keep it running. An empty report leaves count at 0 and is rejected by the final
  // status check.
  for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
    Box box;
    qint32 icon = 0, buttons = 0;
    in >> box.text >> icon >> buttons;
    box.icon = static_cast<ui::Icon>(icon);
    box.buttons = static_cast<ui::Buttons>(buttons);
    seen.boxes.push_back(box);
  }
  in >> seen.status >> seen.changed >> seen.before >> seen.after;
  return in.status() == QDataStream::Ok;
}

// A pipe may take fewer bytes than offered, so the rest is offered again from where the last write
// stopped. An interrupted call is repeated; any other failure gives false, which runCase turns
// into exit code 2.
bool writeAllTo(int fd, const QByteArray& bytes) {
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    left -= n;
  }
  return true;
}

// Reads until end of file, which comes only once every copy of the pipe's write end is closed; the
// caller must close its own first or this waits forever. A read error also ends the loop, with
// what has arrived so far.
QByteArray readAllFrom(int fd) {
  QByteArray bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, n);
  }
  return bytes;
}

// Uses errno as it stands, so call it before anything else can change it.
QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// lchown changes a symbolic link itself and not the file it leads to. A nonzero result stops the
// nftw walk and becomes its return value.
int chownEntry(const char* path, const struct stat*, int, struct FTW*) {
  return ::lchown(path, kNobody, kNoGroup) == 0 ? 0 : -1;
}

// The mount lives in a namespace of the child's own, so the test machine's
// mounts are never touched and the tmpfs vanishes with the child.
bool mountSmallDisk(const QString& folder, QString& why) {
  if (::unshare(CLONE_NEWNS) != 0) {
    why = "no mount namespace: " + errnoText();
    return false;
  }
  // A new namespace can still share mount events with the one it was copied from. Without this
  // step the tmpfs could show up outside the child.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    why = "cannot make the mounts private: " + errnoText();
    return false;
  }
  const QByteArray where = QFile::encodeName(folder);
  // The mount hides whatever the folder held before, so the case's files have to be made after it.
  if (::mount("faults", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8m,mode=0755") !=
      0) {
    why = "cannot mount a tmpfs: " + errnoText();
    return false;
  }
  return true;
}

// Fills the disk, then gives back exactly headroom bytes.
bool fillDisk(const QString& folder, qint64 headroom, QString& why) {
  const QByteArray path = QFile::encodeName(folder + "/filler");
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = "cannot create the filler: " + errnoText();
    return false;
  }
  std::vector<char> chunk(1 << 20, '\xAA');
  off_t size = 0;
  for (;;) {
    // Near the end a write may store only part of the chunk; that part is counted and the next
    // write reports the failure.
    const ssize_t n = ::write(fd, chunk.data(), chunk.size());
    if (n > 0) {
      size += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  // ENOSPC shows that the loop ended because the disk was full, and size must exceed headroom for
  // the cut to leave a valid length. With 5242880 bytes written and a headroom of 4096, the filler
  // is cut to 5238784.
  const bool ok = errno == ENOSPC && size > headroom && ::ftruncate(fd, size - headroom) == 0;
  if (!ok) why = "cannot fill the disk: " + errnoText();
  ::close(fd);
  return ok;
}

bool dropToNobody(const Plan& plan, QString& why) {
  if (::geteuid() != 0) return true;  // already an ordinary user
  // The user owns the files of the case, as on a real desktop.
  const QByteArray root = QFile::encodeName(plan.root);
  // The handover needs root, so it precedes the change of user. FTW_PHYS keeps the walk from
  // following symbolic links out of the folder.
  if (::nftw(root.constData(), chownEntry, 16, FTW_PHYS) != 0) {
    why = "cannot hand the files to nobody: " + errnoText();
    return false;
  }
  // The order matters: once setuid has given up root, the process may no longer change its groups.
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0) {
    why = "cannot become nobody: " + errnoText();
    return false;
  }
  // This call has to fail. If it succeeded, root would ignore the permission bits and the
  // read-only faults would have no effect.
  if (::setuid(0) == 0) {
    why = "still able to become root";
    return false;
  }
  // Owning the folder is not enough, since each folder above it must also let this user pass.
  if (::access(root.constData(), R_OK | W_OK | X_OK) != 0) {
    why = "nobody cannot reach " + plan.root +
          " (a temporary folder below a private one?): " + errnoText();
    return false;
  }
  // Changing the user clears the death signal: a killed test must not leave
  // a window running.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  return true;
}

// The steps depend on their order: mount, prepare the files, fill the disk, change the user, set
// the read-only modes, start Qt. A refused mount marks the case as skipped, while later set-up
// failures are recorded as problems.
void childMain(const Plan& plan, const std::function<void(const Plan&)>& prepare,
               const std::function<void(Child&)>& body, Seen& seen) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  QString why;
  if (plan.fault == Fault::FullDisk && !mountSmallDisk(plan.folder, why)) {
    seen.skipped = true;
    seen.skipReason = why;
    return;
  }
  prepare(plan);
  if (plan.fault == Fault::FullDisk && !fillDisk(plan.folder, plan.headroom, why)) {
    seen.problems << why;
    return;
  }
  // Made before the change of user so that the handover of the files includes it.
  const QString runtime = plan.root + "/.runtime";
  if (!QDir().mkpath(runtime)) seen.problems << "cannot make " + runtime;
  if (!dropToNobody(plan, why)) {
    seen.problems << why;
    return;
  }
  ::chmod(QFile::encodeName(runtime).constData(), 0700);
  const QByteArray folder = QFile::encodeName(plan.folder);
  const QByteArray target = QFile::encodeName(plan.target);
  // Mode 0555 stops an ordinary user from creating, renaming or removing entries in the folder,
  // while those in it can still be listed and opened.
  if (plan.fault == Fault::ReadOnlyFolder && ::chmod(folder.constData(), 0555) != 0)
    seen.problems << "cannot make the folder read-only: " + errnoText();
  if (plan.fault == Fault::ReadOnlyFile && ::chmod(target.constData(), 0444) != 0)
    seen.problems << "cannot make the target read-only: " + errnoText();
  // Qt keeps its caches and runtime files under the user's own folders.
  ::setenv("HOME", QFile::encodeName(plan.root).constData(), 1);
  ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime).constData(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

  // QApplication keeps referring to argc and argv for as long as it lives, hence the static
  // storage.
  static int argc = 1;
  static char name[] = "fault_case";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QStandardPaths::setTestModeEnabled(true);
  QApplication::setQuitOnLastWindowClosed(false);
  Child child(plan, seen);
  body(child);
}

}  // namespace

std::string faultName(Fault fault) {
  switch (fault) {
    case Fault::ReadOnlyFolder:
      return "ReadOnlyFolder";
    case Fault::ReadOnlyFile:
      return "ReadOnlyFile";
    case Fault::FileSizeLimit:
      return "FileSizeLimit";
    case Fault::FullDisk:
      return "FullDisk";
    case Fault::FlashDeleted:
      return "FlashDeleted";
    case Fault::FlashShortened:
      return "FlashShortened";
    case Fault::ElementWriteFails:
      return "ElementWriteFails";
  }
  return "?";
}

// Gives the system's own text for the error that the fault leads to. An empty text means that
// there is no fixed cause, and expectReported then leaves that check out.
QString causeOf(Fault fault) {
  switch (fault) {
    case Fault::ReadOnlyFolder:
    case Fault::ReadOnlyFile:
      return QString::fromLocal8Bit(std::strerror(EACCES));
    case Fault::FileSizeLimit:
      return QString::fromLocal8Bit(std::strerror(EFBIG));
    case Fault::FullDisk:
      return QString::fromLocal8Bit(std::strerror(ENOSPC));
    case Fault::FlashDeleted:
      return QString::fromLocal8Bit(std::strerror(ENOENT));
    case Fault::ElementWriteFails:
      return QString::fromLocal8Bit(std::strerror(EIO));
    case Fault::FlashShortened:
      return QString();
  }
  return QString();
}

// An empty result means that the file could not be read. A readable file of zero bytes still has a
// hash of 64 hex digits, so the two stay distinct.
QByteArray hashOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return QByteArray();
  return hash.result().toHex();
}

FolderState folderState(const QString& folder) {
  FolderState state;
  // Hidden and System bring in dot files and broken links, so a leftover temporary file is noticed
  // whatever its name. Subfolders are listed by name with an empty value and are not searched.
  const QFileInfoList entries = QDir(folder).entryInfoList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& entry : entries)
    state.files.insert(entry.fileName(), entry.isFile() ? hashOf(entry.filePath()) : QByteArray());
  return state;
}

// Twelve hex digits are enough for a failure message; expectFolderUnchanged compares the full
// values.
QString FolderState::describe() const {
  QStringList lines;
  for (auto it = files.cbegin(); it != files.cend(); ++it)
    lines << it.key() + " " + QString::fromLatin1(it.value().left(12));
  return "{" + lines.join(", ") + "}";
}

QString Seen::describe() const {
  QStringList lines;
  if (!problems.isEmpty()) lines << "problems: " + problems.join("; ");
  for (const Box& box : boxes)
    lines << QString("box (icon %1, buttons %2): %3")
                 .arg(int(box.icon))
                 .arg(int(box.buttons))
                 .arg(box.text);
  lines << "status: " + status;
  lines << "before: " + before.describe();
  lines << "after:  " + after.describe();
  return lines.join("\n");
}

// Faults that need the files intact at first are applied here; the others are already in place.
// The snapshot is taken last, so that the fault's own changes to the folder do not count as the
// editor's.
void Child::strike() {
  switch (plan_.fault) {
    case Fault::FlashDeleted:
      check(QFile::remove(plan_.flash), "cannot delete the fullflash");
      break;
    case Fault::FlashShortened: {
      // A tool that rewrites a file writes a new one and renames it over the
      // old: the editor's open file name now leads to other, fewer bytes.
      QFile old(plan_.flash);
      QByteArray bytes;
      if (check(old.open(QIODevice::ReadOnly), "cannot read the fullflash"))
        bytes = old.read(plan_.shortenedSize);
      old.close();
      const QString temporary = plan_.flash + ".new";
      // Each step runs only if the one before succeeded. A fullflash smaller than shortenedSize
      // gives too few bytes and so is never replaced.
      check(bytes.size() == plan_.shortenedSize && writeBytes(temporary, bytes) &&
                ::rename(QFile::encodeName(temporary).constData(),
                         QFile::encodeName(plan_.flash).constData()) == 0,
            "cannot replace the fullflash by a shorter file");
      break;
    }
    // By default SIGXFSZ would kill the process at the first write beyond the limit. With the
    // signal ignored, that write fails with EFBIG, the cause that causeOf names.
    case Fault::FileSizeLimit: {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlim_t limit = static_cast<rlim_t>(plan_.sizeLimit);
      // The hard limit is lowered too, so an ordinary user cannot raise it again. It applies to
      // this child alone, and the report is not affected because the limit does not cover pipes.
      const rlimit lowered{limit, limit};
      check(::setrlimit(RLIMIT_FSIZE, &lowered) == 0, "cannot lower the file size limit");
      break;
    }
    case Fault::ElementWriteFails:
      pwriteCountdown.store(2);
      break;
    case Fault::ReadOnlyFolder:
    case Fault::ReadOnlyFile:
    case Fault::FullDisk:
      break;  // in place since the start
  }
  seen_.before = folderState(plan_.folder);
}

void Child::finish(const ui::ScriptedPrompter& prompter, const QString& status, bool changed) {
  // The exchange disarms the fault and tests it in one step: a remaining 2 means that no counted
  // write happened, a remaining 1 that only the first did.
  if (plan_.fault == Fault::ElementWriteFails)
    check(pwriteCountdown.exchange(0) == 0, "the save never reached its second element write");
  seen_.after = folderState(plan_.folder);
  for (const ui::ScriptedPrompter::Shown& shown : prompter.messages())
    seen_.boxes.push_back({shown.text, shown.icon, shown.buttons});
  seen_.status = status;
  seen_.changed = changed;
}

Seen runCase(const Plan& plan, const std::function<void(const Plan&)>& prepare,
             const std::function<void(Child&)>& body) {
  Seen seen;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    seen.problems << "pipe: " + errnoText();
    return seen;
  }
  // Text still buffered at the fork would exist in both processes and could be printed twice.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    seen.problems << "fork: " + errnoText();
    ::close(fds[0]);
    ::close(fds[1]);
    return seen;
  }
  if (pid == 0) {
    ::close(fds[0]);
    // The child works on a copy of the parent's memory, so filling the outer seen here would not
    // reach the parent.
    Seen mine;
    childMain(plan, prepare, body, mine);
    const bool sent = writeAllTo(fds[1], serialize(mine));
    // _exit: the parent's test framework must not run its exit handlers here.
    ::_exit(sent ? 0 : 2);
  }
  ::close(fds[1]);
  // Read before waiting: a report larger than the pipe's buffer would block the child in write
  // while the parent waited for it to exit.
  const QByteArray bytes = readAllFrom(fds[0]);
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Read-only bits set by the case would keep the test's temporary folder
  // from being removed (for a user other than root).
  ::chmod(QFile::encodeName(plan.folder).constData(), 0755);
  if (plan.fault == Fault::ReadOnlyFile) ::chmod(QFile::encodeName(plan.target).constData(), 0644);
  // Exit code 2 means that the report was not sent completely, so bytes is not decoded after any
  // abnormal end.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    seen.problems << (WIFSIGNALED(status)
                          ? QString("the case died of signal %1").arg(WTERMSIG(status))
                          : QString("the case ended with %1").arg(WEXITSTATUS(status)));
    return seen;
  }
  // The problem is added after decoding, because deserialize replaces the list of problems.
  if (!deserialize(bytes, seen)) seen.problems << "the case's report is unreadable";
  return seen;
}

// Replaces any earlier content. The flush makes a write error that buffering would hide show up in
// the result.
bool writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(bytes) == bytes.size() && file.flush();
}

}  // namespace faults
