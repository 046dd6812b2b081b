/*
 * Drives a file-backed log of numbered frames, and the byte format of the batches such frames
 * carry. The log tests write a run through one RedoLog, let it go out of scope and read the run
 * back through a new one, since a second log cannot open a file that is still held. Damage, a
 * reset, a full file and a second opener are each tried on a log of 4096 bytes. The batch tests
 * touch no disk: they encode records into a string and walk it with PrefBatch::ForEach.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sqlite/PrefBatch.h"
#include "platform/sqlite/RedoLog.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class RedoLogTest : public ::testing::Test {
 protected:
  RedoLogTest() {
    // mkdtemp fills in the X's in place, so it needs a writable buffer and not a literal.
    std::string pattern = (fs::temp_directory_path() / "paddock-redo-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    file = dir + "/prefs.db-redo";
  }
  ~RedoLogTest() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Opens the file afresh and returns the sequence numbers it recovers, in order. Any other
  // RedoLog on the file has to be gone first, or Open fails.
  std::vector<uint64_t> Reopened() {
    RedoLog log;
    std::string problem;
    EXPECT_TRUE(log.Open(file, 4096, problem)) << problem;
    std::vector<uint64_t> seqs;
    for (const auto& f : log.Recover()) seqs.push_back(f.seq);
    return seqs;
  }

  std::string dir, file;
};

TEST_F(RedoLogTest, ARunSurvivesAReopenAndEndsAtATornRecord) {
  {
    RedoLog log;
    std::string problem;
    ASSERT_TRUE(log.Open(file, 4096, problem)) << problem;
    EXPECT_TRUE(log.Recover().empty());
    for (uint64_t seq = 7; seq < 10; ++seq) ASSERT_TRUE(log.Append(seq, "frame " + std::to_string(seq)));
  }
  EXPECT_EQ(Reopened(), (std::vector<uint64_t>{7, 8, 9}));
  {
    RedoLog log;
    std::string problem;
    ASSERT_TRUE(log.Open(file, 4096, problem));
    auto frames = log.Recover();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1].batch, "frame 8");
    ASSERT_TRUE(log.Append(10, "frame 10")) << "appends continue the run";
  }
  EXPECT_EQ(Reopened(), (std::vector<uint64_t>{7, 8, 9, 10}));
  {
    // A bit flipped in the third record's batch, as a power cut may leave it.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes(4096, '\0');
    f.read(bytes.data(), 4096);
    // The batch text stands in the file as it was given, so it can be searched for. 'f' and 'F'
    // differ in the single bit 0x20.
    const size_t at = bytes.find("frame 9");
    ASSERT_NE(at, std::string::npos);
    f.seekp(static_cast<std::streamoff>(at));
    f.put('F');
  }
  EXPECT_EQ(Reopened(), (std::vector<uint64_t>{7, 8})) << "nothing after a damaged record counts";
}

TEST_F(RedoLogTest, AResetRunNeverPicksUpWhatTheOldRunLeft) {
  {
    RedoLog log;
    std::string problem;
    ASSERT_TRUE(log.Open(file, 4096, problem));
    for (uint64_t seq = 1; seq <= 5; ++seq) ASSERT_TRUE(log.Append(seq, std::string(100, 'a')));
    log.Reset();
    // Same sizes: the new run's records end exactly where old ones begin.
    ASSERT_TRUE(log.Append(6, std::string(100, 'b')));
    ASSERT_TRUE(log.Append(7, std::string(100, 'b')));
  }
  EXPECT_EQ(Reopened(), (std::vector<uint64_t>{6, 7}));
}

TEST_F(RedoLogTest, AFullLogRefusesAndAFrameLargerThanTheLogNeverFits) {
  RedoLog log;
  std::string problem;
  ASSERT_TRUE(log.Open(file, 4096, problem));
  int appended = 0;
  while (log.Append(static_cast<uint64_t>(appended + 1), std::string(1000, 'x'))) ++appended;
  // Four batches take 4000 of the 4096 bytes; a fifth would need 5000, before anything the records
  // themselves add.
  EXPECT_EQ(appended, 4);
  // Fits goes by the size of the whole log and not by the room left: it says yes to 1000 bytes
  // although the log has just refused them.
  EXPECT_TRUE(log.Fits(1000));
  EXPECT_FALSE(log.Fits(5000));
  log.Reset();
  EXPECT_TRUE(log.Append(9, std::string(1000, 'x')));
}

TEST_F(RedoLogTest, OneGameAtATime) {
  RedoLog first, second;
  std::string problem;
  ASSERT_TRUE(first.Open(file, 4096, problem));
  // Both logs belong to one process, so the lock has to hold between two opens and not just
  // between two processes.
  EXPECT_FALSE(second.Open(file, 4096, problem));
  EXPECT_NE(problem.find("in use"), std::string::npos);
}

TEST(PrefBatchTest, RecordsReadBackAsWritten) {
  std::string batch;
  PrefBatch::AppendClear(batch);
  PrefBatch::AppendSet(batch, "LevelNo", int32_t{-7});
  PrefBatch::AppendSet(batch, "LevelPrograss", 33.25f);
  // The explicit length of 4 keeps the zero byte inside the key; without it the string would end
  // after "k".
  PrefBatch::AppendSet(batch, std::string("k\0ey", 4), std::string(300, 'z'));
  PrefBatch::AppendDelete(batch, "gone");
  std::vector<std::string> seen;
  ASSERT_TRUE(PrefBatch::ForEach(batch, [&](const PrefBatch::Record& r) {
    std::string line = std::to_string(static_cast<int>(r.op)) + ":" + std::string(r.key);
    if (r.op == PrefBatch::Op::SetInt) line += "=" + std::to_string(std::get<int32_t>(*r.value));
    if (r.op == PrefBatch::Op::SetFloat) line += "=" + std::to_string(std::get<float>(*r.value));
    if (r.op == PrefBatch::Op::SetString) line += "=" + std::to_string(std::get<std::string>(*r.value).size());
    seen.push_back(line);
  }));
  EXPECT_EQ(seen, (std::vector<std::string>{"4:", "0:LevelNo=-7", "1:LevelPrograss=33.250000",
                                            "2:" + std::string("k\0ey", 4) + "=300", "3:gone"}));
}

TEST(PrefBatchTest, AMalformedBatchIsRefusedWhole) {
  std::string batch;
  PrefBatch::AppendSet(batch, "a", int32_t{1});
  const size_t firstRecord = batch.size();
  PrefBatch::AppendSet(batch, "b", std::string("text"));
  // A batch cut short anywhere but between records (the log's length and checksum guard
  // those) is refused before anything is applied.
  for (size_t cut = 1; cut < batch.size(); ++cut) {
    // A cut right after the first record leaves one whole record, which is a valid batch.
    if (cut == firstRecord) continue;
    int calls = 0;
    EXPECT_FALSE(PrefBatch::ForEach(std::string_view(batch).substr(0, cut), [&](const auto&) { ++calls; })) << cut;
    // Holds for cuts inside the second record too, so ForEach has to check the whole batch before
    // its first callback.
    EXPECT_EQ(calls, 0);
  }
  EXPECT_FALSE(PrefBatch::ForEach("\x09", [](const auto&) {})) << "an unknown op";
}

}  // namespace
