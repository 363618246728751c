#pragma once
// Saves: files replaced whole or not at all, and updates (read, change, save)
// that the other writers of the same file, in this process or in others,
// never undo.
//
// What a save promises. The file is replaced whole or not at all: the bytes
// go to a temporary file beside it, which is renamed over it once they are
// all on disk; until then the file is as it was. In place (where the folder
// takes no new file, or where the caller asks for it) the bytes go into the
// file itself, cut to nothing at the first write, under the file's own lock;
// the file keeps its owner, group and hard links, and a failure after the
// first write leaves it incomplete. An update reads the file, changes it and
// saves it with no other writer's save in between, so that a key one writer
// was told was saved is never lost to another's. One link rule holds for
// every way of saving: a link to a file is written through (the file it
// points to is saved, the link stays), and nothing is ever made where a link
// that leads nowhere points.
//
// The locks a save takes (each a lock of the open file, which the process's
// other threads, other processes and other machines see; see AtomicFile):
// - the temporary file's own, from its creation to its rename or removal, so
//   that no sweep takes it for what a save killed on the way left;
// - in place, the file's own, taken before anything is cut away (and, in an
//   update, before the file is read);
// - in an update, the lock of the lock file "NAME.lock" beside the file (or
//   beside the file a link points to), for the whole update;
// - in an update under the lock file, a read lock on the file it replaces,
//   from before it is read until the rename, which keeps out the writers
//   that save it in place under its own lock.
// The locks other writers hold are waited for at most LockWaitBound in all:
// every lock wait of one save ends by one deadline, set by the first of them.
//
// "Not saved": the call returns false (AtomicFile::IsGood, Write and Commit;
// WriteFileAtomic; UpdateFileAtomic), a line on the debug output says why,
// the file stays as it was (but for a save in place failing after its first
// write), and LastSaveFailure tells the reason in words for the user.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace platform::paths {

// Writes through a temporary file beside the target and a rename, or in place
// where the folder takes no new file (AtomicFile).
bool WriteFileAtomic(const std::string& path, const std::string& contents);

// What an update makes of a file's contents (nothing when there is no file;
// empty where the update made the file to hold its lock): the new contents,
// or nothing to leave the file as it is. It may be asked twice: once before
// the update takes its locks, and again under them.
using FileChange = std::function<std::optional<std::string>(const std::optional<std::string>& contents)>;

// Reads the file, changes its contents and saves them (as WriteFileAtomic),
// all under the lock of a lock file beside it ("NAME.lock", beside the file
// a link points to; made when missing and never removed): updates of one
// file by several threads or processes follow each other, and each reads
// what the one before saved. A change that leaves nothing to save (the file
// read before any lock is taken) asks nothing more of the file: no lock
// file, no temporary file, no wait.
//
// The lock file is opened as the leftover sweep opens files: never through a
// link, never waiting for the reader of a FIFO, and only a regular file.
// Where none can be had (the folder takes no new file; the name is another
// account's file this user may not open, a link, a folder, a FIFO...), the
// file is saved in place (AtomicFile::Mode::InPlace) under its own lock,
// taken before it is read. A save through the lock file holds a read lock
// on the file it replaces from before it reads it until the rename, so that
// the two kinds of writer keep each other out too. A file that is a link
// leading nowhere is replaced by the saved file under the lock file's lock
// alone; saved in place, it is not saved: there is no file whose lock every
// writer takes (until a save through the lock file has replaced the link).
//
// True when the change was saved or left nothing to save. False, with a
// debug line, and nothing changed, when: the file is present but cannot be
// read; another writer holds the lock file or the file's lock until the
// update's deadline (LockWaitBound after its first lock wait, which all its
// lock waits share); no lock at all can be had (a file system that keeps
// none); the lock file cannot be made (a folder that is gone, a read-only or
// full file system); the file cannot be saved. A wait for a lock that gives
// up is not waited again for LockWaitBound: the saves of that file that
// follow try its lock once and fail at once while it is still held.
// LastSaveFailure tells the reason.
bool UpdateFileAtomic(const std::string& path, const FileChange& change);

// Why the calling thread's last save that failed (AtomicFile,
// WriteFileAtomic, UpdateFileAtomic) was not saved, in words for the user:
// could not write "/home/ana/korvanth.ini" (No space left on device). Like
// errno it is set by failures only: a caller that needs to tell whether a
// call of its own set it clears it first.
std::string LastSaveFailure();
// Whether other programs stood in the way of that save: one held a lock it
// needs, or replaced the file each time it was to be written (the user may
// close them and try again).
bool LastSaveFailureWasAnotherProgram();
void ClearSaveFailure();

// A file replaced whole or not at all. The bytes go to a fresh temporary file
// beside the target (the same folder, so the rename stays on one file
// system), named "NAME.tmpPID_N"; Commit flushes it to disk and renames it
// over the target. Until then the target is as it was. A failed write, a
// failed Commit and a writer destroyed without Commit remove the temporary
// file.
//
// A save holds a lock on its temporary file from its creation to its end (a
// lock of the open file, which other threads of the process, other pid
// namespaces and, on a shared folder whose server keeps locks, other machines
// see). What a save killed on the way left beside the same target is removed
// by a later save of it: only regular files of exactly that name pattern whose
// lock no save holds, and whose process, where the number names a process
// here, is gone or is this one.
//
// A save replaces the file with a new one: another hard link to the old file
// keeps the old contents, and the new file belongs to the saving user and
// their group (the folder's group in a folder with the set-group-ID bit); it
// gets the old file's mode. A link to a file stays a link: the file it
// points to is the one replaced. A link that leads nowhere is replaced by the
// saved file, and nothing is made where it points: in place it is not saved,
// with a debug line.
//
// A file the saver may not write is not saved (the debug output says so):
// a read-only file stays as it is.
//
// Where the folder refuses a new file while the file itself may be written
// (no permission to add files to the folder, or a name too long for the
// suffix), and where the caller asks for it (Mode::InPlace), the file is
// written in place instead; it then keeps its owner, group and hard links.
// It is truncated at the first write, so a write or Commit failing there, or
// a writer destroyed without Commit after a write, leaves it incomplete. A
// save in place holds the same lock on the file itself, taken before
// anything is cut away: a second save of the file in place waits until the
// first has ended, so their bytes never mix. Once the lock is held, a name
// that now names another file (another user's save put it there) is opened
// and locked again. It waits at most LockWaitBound for a lock held elsewhere
// (another program, a stale lock on a network folder), and not at all within
// LockWaitBound after such a wait for the same file gave up; then it is not
// saved, with a debug line, and the file stays byte for byte as it was.
// Asked for in place, it is not saved either where no lock can be had (a
// file system that keeps none), with a debug line. Any other failure to make
// the temporary file (a full file system, a folder that is gone) fails the
// save with a debug line and leaves the file byte for byte as it was. Every
// failure leaves its reason for LastSaveFailure.
class AtomicFile {
public:
    // Replace: through a temporary file where the folder takes one. InPlace:
    // into the file itself, only under its lock (for writers kept apart by
    // that lock).
    enum class Mode { Replace, InPlace };

    explicit AtomicFile(const std::string& path, Mode mode = Mode::Replace);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // A file to write into is open and nothing failed so far.
    bool IsGood() const { return m_fd >= 0; }
    // The bytes go into the file itself.
    bool IsInPlace() const { return m_fd >= 0 && m_temporary.empty(); }
    // All of the bytes, or false (a temporary file is then removed).
    bool Write(const void* data, std::size_t size);
    bool Commit();

private:
    friend bool UpdateFileAtomic(const std::string& path, const FileChange& change);
    using Deadline = std::optional<std::chrono::steady_clock::time_point>;

    // A save that is part of an update: its lock waits end by the update's
    // deadline (none yet: set by the first of them).
    AtomicFile(const std::string& path, Mode mode, Deadline deadline);
    // Opens the file to be written in place under its lock; `why` says why
    // there is no temporary file (empty: Mode::InPlace).
    void OpenInPlace(const std::string& why);
    bool Truncate();
    void Abandon();

    std::string m_target;
    std::string m_temporary; // empty while writing in place
    int m_fd = -1;
    bool m_truncated = false; // in place: emptied before the first byte
    Deadline m_deadline; // of the save's lock waits, set by the first
};

// For tests: while `error` is not 0, making a save's temporary file fails with
// it as if the file system had said so.
void SetTemporaryFileFailureForTests(int error);

// How long a save waits for the locks that other writers hold before it gives
// up (the user's thread may be the one waiting): one bound for all the lock
// waits of one save, counted from the first.
inline constexpr std::chrono::seconds LockWaitBound{5};
// For tests: saves wait `bound` instead (LockWaitBound restores it), and
// every file's lock is waited for again.
void SetLockWaitForTests(std::chrono::milliseconds bound);

} // namespace platform::paths
