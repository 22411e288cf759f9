// SPDX-License-Identifier: GPL-3.0-or-later
// A save cut short: the process killed before or after each of its system calls, and a power
// cut that keeps only what was synced. The learner's file is always the old or the new one,
// whole, never missing; the temporary file a crash leaves is never read and is removed by the
// next save.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "app/files.h"
#include "data/user_record.h"
#include "kit/kit.h"
#include "support/file_faults.h"
#include "support/robust_replay.h"

namespace {

using fixtures::Bytes;

// ---- killed at a step ----

int killAt = 0;  // the call (from 1, before it when odd, after it when even) that kills
int calls = 0;
void step() {
  if (++calls == killAt) raise(SIGKILL);
}
int kOpen(const char* p, int f, mode_t m) {
  step();
  int rc = systemFileOps.open(p, f, m);
  step();
  return rc;
}
ssize_t kWrite(int fd, const void* b, size_t n) {
  step();
  // Half at a time, so that a kill can fall between two writes of one save.
  ssize_t rc = systemFileOps.write(fd, b, n > 1 ? n / 2 : n);
  step();
  return rc;
}
int kFsync(int fd) {
  step();
  int rc = systemFileOps.fsync(fd);
  step();
  return rc;
}
int kClose(int fd) {
  step();
  int rc = systemFileOps.close(fd);
  step();
  return rc;
}
int kRename(const char* a, const char* b) {
  step();
  int rc = systemFileOps.rename(a, b);
  step();
  return rc;
}
int kUnlink(const char* p) {
  step();
  int rc = systemFileOps.unlink(p);
  step();
  return rc;
}
int kFsyncDir(const char* d) {
  step();
  int rc = systemFileOps.fsyncDir(d);
  step();
  return rc;
}

Bytes recordBytes(uint32_t keys) {
  userRecord = UserRecord {};
  std::memcpy(userRecord.tag, "USR", 4);  // as every save tags it
  userRecord.aimWpm = 20;
  userRecord.totalKeys = keys;
  uint8_t b[userRecordFileSize];
  encodeUserRecord(userRecord, b);
  return Bytes(b, b + sizeof b);
}

}  // namespace

TEST(RobustCrash, KilledBeforeOrAfterEveryCallOfASave) {
  setGraphicsMode(0);
  const Bytes oldBytes = recordBytes(111), newBytes = recordBytes(222);
  int points = 0, oldKept = 0, newWhole = 0;
  for (int at = 1;; ++at) {
    SCOPED_TRACE(at);
    fixtures::TempDir dir;
    fixtures::writeFile(dir.file("USER.DAT"), oldBytes);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      killAt = at;
      fileOps = {kOpen, kWrite, kFsync, kClose, kRename, kUnlink, kFsyncDir};
      recordBytes(222);
      _exit(writeUserRecord(dir.file("USER.DAT").c_str()) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const Bytes now = datatest::readBytes(dir.file("USER.DAT"));
    EXPECT_TRUE(now == oldBytes || now == newBytes) << now.size() << " bytes";
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(now, newBytes);
      break;  // the save ran past its last call
    }
    ++points;
    oldKept += now == oldBytes;
    newWhole += now == newBytes;
    // What the crash left is never read, and the next save clears it away.
    ASSERT_EQ(readUserRecord(dir.file("USER.DAT").c_str()), 0);
    EXPECT_EQ(userRecord.totalKeys, now == oldBytes ? 111u : 222u);
    recordBytes(333);
    ASSERT_EQ(writeUserRecord(dir.file("USER.DAT").c_str()), 0);
    EXPECT_EQ(datatest::listFolder(dir.path), std::vector<std::string>{"USER.DAT"});
  }
  EXPECT_GT(oldKept, 0);
  EXPECT_GT(newWhole, 0);
  std::printf("crash-kill: %d kill points | old file whole at %d | new file whole at %d | "
              "missing or partial at 0\n", points, oldKept, newWhole);
}

// A temporary file of a save that died is never taken for the learner's file, and the next
// save removes it; one of a save still running in another process is left alone.
TEST(RobustCrash, StaleTemporaryFilesAreRemovedAndNeverRead) {
  setGraphicsMode(0);
  fixtures::TempDir dir;
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string stale = ".USER.DAT." + std::to_string(dead) + ".0.tmp";
  const std::string live = ".USER.DAT." + std::to_string(getppid()) + ".3.tmp";
  const std::string other = ".KEYRIX.DAT." + std::to_string(dead) + ".0.tmp";
  for (const std::string& name : {stale, live, other})
    fixtures::writeFile(dir.file(name), recordBytes(999));

  ASSERT_EQ(readUserRecord(dir.file("USER.DAT").c_str()), 0);
  EXPECT_EQ(userRecord.totalKeys, 0u);  // no file yet: the defaults, not the temporary one
  recordBytes(5);
  ASSERT_EQ(writeUserRecord(dir.file("USER.DAT").c_str()), 0);
  std::vector<std::string> expected = {other, live, "USER.DAT"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(datatest::listFolder(dir.path), expected);
  ASSERT_EQ(readUserRecord(dir.file("USER.DAT").c_str()), 0);
  EXPECT_EQ(userRecord.totalKeys, 5u);
}

namespace {

// ---- power cut ----

// The calls of one save as the file system saw them.
struct Op {
  enum Kind { open, write, fsync, close, rename, unlink, fsyncDir } kind;
  std::string a, b;  // names (base names) or the written bytes in a
  int fd = -1;
};
std::vector<Op> oplog;
std::map<int, std::string> fdName;

std::string base(const char* p) { return baseNameOf(p); }
int pOpen(const char* p, int f, mode_t m) {
  int fd = systemFileOps.open(p, f, m);
  if (fd >= 0) {
    fdName[fd] = base(p);
    oplog.push_back({Op::open, base(p), "", fd});
  }
  return fd;
}
ssize_t pWrite(int fd, const void* b, size_t n) {
  ssize_t rc = systemFileOps.write(fd, b, n);
  if (rc > 0) oplog.push_back({Op::write, std::string(static_cast<const char*>(b), rc), "", fd});
  return rc;
}
int pFsync(int fd) {
  oplog.push_back({Op::fsync, "", "", fd});
  return systemFileOps.fsync(fd);
}
int pClose(int fd) {
  oplog.push_back({Op::close, "", "", fd});
  return systemFileOps.close(fd);
}
int pRename(const char* a, const char* b) {
  oplog.push_back({Op::rename, base(a), base(b)});
  return systemFileOps.rename(a, b);
}
int pUnlink(const char* p) {
  oplog.push_back({Op::unlink, base(p), ""});
  return systemFileOps.unlink(p);
}
int pFsyncDir(const char* d) {
  oplog.push_back({Op::fsyncDir, "", ""});
  return systemFileOps.fsyncDir(d);
}

// After a power cut the folder may hold any prefix of the name changes made since its last
// sync (a journal keeps their order), and each file only what was synced of it: for every
// cut and every such prefix, `target` must name a file whose synced bytes are `oldBytes` or
// `newBytes`. The number of states looked at, or -1 at the first bad one.
int checkPowerCuts(const std::vector<Op>& ops, const std::string& target, const std::string& oldBytes,
                   const std::string& newBytes, std::string* bad) {
  int states = 0;
  for (size_t cut = 0; cut <= ops.size(); ++cut) {
    // Inode 0 is the old file, synced long ago.
    std::vector<std::string> written = {oldBytes}, synced = {oldBytes};
    std::map<std::string, int> durable = {{target, 0}};
    std::vector<std::pair<int, std::pair<std::string, std::string>>> pending;  // unsynced name changes
    std::map<int, int> inodeOf;
    for (size_t i = 0; i < cut; ++i) {
      const Op& o = ops[i];
      switch (o.kind) {
        case Op::open:
          written.push_back("");
          synced.push_back("");
          inodeOf[o.fd] = static_cast<int>(written.size()) - 1;
          pending.push_back({inodeOf[o.fd], {"", o.a}});  // a new name
          break;
        case Op::write: written[inodeOf[o.fd]] += o.a; break;
        case Op::fsync: synced[inodeOf[o.fd]] = written[inodeOf[o.fd]]; break;
        case Op::close: break;
        case Op::rename: pending.push_back({-1, {o.a, o.b}}); break;
        case Op::unlink: pending.push_back({-2, {o.a, ""}}); break;
        case Op::fsyncDir:
          for (auto& p : pending) {
            if (p.first >= 0) durable[p.second.second] = p.first;
            else if (p.first == -1) { durable[p.second.second] = durable[p.second.first]; durable.erase(p.second.first); }
            else durable.erase(p.second.first);
          }
          pending.clear();
          break;
      }
    }
    for (size_t kept = 0; kept <= pending.size(); ++kept) {
      std::map<std::string, int> names = durable;
      for (size_t j = 0; j < kept; ++j) {
        const auto& p = pending[j];
        if (p.first >= 0) names[p.second.second] = p.first;
        else if (p.first == -1) {
          if (names.count(p.second.first)) names[p.second.second] = names[p.second.first];
          names.erase(p.second.first);
        } else names.erase(p.second.first);
      }
      ++states;
      auto it = names.find(target);
      if (it == names.end() || (synced[it->second] != oldBytes && synced[it->second] != newBytes)) {
        *bad = "cut after " + std::to_string(cut) + " calls, " + std::to_string(kept) +
               " name changes kept: " + (it == names.end() ? "no file" : std::to_string(synced[it->second].size()) + " bytes");
        return -1;
      }
    }
  }
  return states;
}

}  // namespace

TEST(RobustCrash, APowerCutKeepsTheOldOrTheNewFileWhole) {
  setGraphicsMode(0);
  const Bytes oldB = recordBytes(111), newB = recordBytes(222);
  const std::string oldBytes(oldB.begin(), oldB.end()), newBytes(newB.begin(), newB.end());
  fixtures::TempDir dir;
  fixtures::writeFile(dir.file("USER.DAT"), oldB);
  oplog.clear();
  fileOps = {pOpen, pWrite, pFsync, pClose, pRename, pUnlink, pFsyncDir};
  recordBytes(222);
  const int16_t rc = writeUserRecord(dir.file("USER.DAT").c_str());
  fileOps = systemFileOps;
  ASSERT_EQ(rc, 0);
  std::string bad;
  const int states = checkPowerCuts(oplog, "USER.DAT", oldBytes, newBytes, &bad);
  EXPECT_GT(states, 0) << bad;
  std::printf("crash-power: %zu calls | %d post-cut states | all old or new, whole\n",
              oplog.size(), states);

  // The check itself catches a save that renames before it syncs.
  std::vector<Op> unsynced;
  for (const Op& o : oplog)
    if (o.kind != Op::fsync) unsynced.push_back(o);
  EXPECT_EQ(checkPowerCuts(unsynced, "USER.DAT", oldBytes, newBytes, &bad), -1);
}
