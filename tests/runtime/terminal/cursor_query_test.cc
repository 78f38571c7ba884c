/*
 * Drives the cursor query's stages with made-up clock values and bytes, so that no terminal and no
 * real waiting is involved. A query goes out with Sent at 1000 ms; an answer counts until 2000,
 * and once the run is ending a late one is still awaited until 3000. The table test checks the
 * stage, the answer and the keys left over, and the second test checks the time left to wait.
 */
#include "runtime/terminal/cursor_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dictumix {
namespace {

using Stage = CursorQuery::Stage;

// One thing that happens to a query sent at 1000 ms.
struct Event {
  enum Kind { kBytes, kTick, kInputEnd, kEnding } kind;
  long long at;       // the clock, for a tick or the end
  std::string bytes;  // for kBytes
};

// Received takes no time, so a case sets the moment at which bytes arrive by a Tick or an Ending
// before them; the 0 here is not read.
Event Bytes(std::string bytes) { return {Event::kBytes, 0, std::move(bytes)}; }
Event Tick(long long at) { return {Event::kTick, at, ""}; }
Event InputEnd() { return {Event::kInputEnd, 0, ""}; }
Event Ending(long long at) { return {Event::kEnding, at, ""}; }

struct QueryCase {
  const char* name;
  std::vector<Event> events;
  Stage stage;  // where the exchange stands after the events
  bool answered;
  int row, column;
  std::string keys;  // handed back, without the answer
};

TEST(CursorQueryTest, TakesTheAnswerOutOfTheKeysWithinItsBounds) {
  // Fills the room for typed keys to its last byte, so the report that follows it in the last case
  // is dropped: no answer is found and the query goes on awaiting.
  const std::string flood(CursorQuery::kMostTypedAhead, 'k');
  // Two cases differ by when the end comes. Ending(2500) lies before 3000, so the late report is
  // still cut out of "abx...y", though it gives no answer; after Ending(3000) the report stays
  // among the keys as typed input.
  const QueryCase cases[] = {
      {"an answer at once", {Bytes("\x1b[5;1R")}, Stage::kSettled, true, 5, 1, ""},
      {"keys before and after it, an arrow among them",
       {Bytes("ab\x1b[A"), Tick(1500), Bytes("\x1b[7;3Rcd")},
       Stage::kSettled,
       true,
       7,
       3,
       "ab\x1b[Acd"},
      {"an answer over three reads", {Bytes("\x1b[1"), Bytes("2;4"), Bytes("0R")}, Stage::kSettled, true, 12, 40, ""},
      {"keys after the answer are keys, a second report too",
       {Bytes("\x1b[2;2R"), Bytes("x\x1b[9;9R")},
       Stage::kSettled,
       true,
       2,
       2,
       "x\x1b[9;9R"},
      {"the last millisecond is in time", {Tick(1999), Bytes("\x1b[3;1R")}, Stage::kSettled, true, 3, 1, ""},
      {"no answer within a second: late", {Bytes("ab"), Tick(2000)}, Stage::kLate, false, 0, 0, "ab"},
      {"a hang-up at the start: late", {Bytes("ab"), InputEnd()}, Stage::kLate, false, 0, 0, "ab"},
      {"a late answer at the end leaves the keys",
       {Bytes("ab"), Tick(2000), Ending(2500), Bytes("x\x1b[3;3Ry")},
       Stage::kSettled,
       false,
       0,
       0,
       "abxy"},
      {"the end awaits until two seconds after the query",
       {Tick(2000), Ending(2100), Tick(2999)},
       Stage::kEnding,
       false,
       0,
       0,
       ""},
      {"an answer later still stays among the keys",
       {Tick(2000), Ending(3000), Bytes("\x1b[3;3R")},
       Stage::kSettled,
       false,
       0,
       0,
       "\x1b[3;3R"},
      {"a hang-up at the end", {Tick(2000), Ending(2100), InputEnd()}, Stage::kSettled, false, 0, 0, ""},
      {"the end of a query answered in time asks nothing more",
       {Bytes("\x1b[4;4R"), Ending(1500)},
       Stage::kSettled,
       true,
       4,
       4,
       ""},
      {"keys beyond the bound are dropped", {Bytes(flood), Bytes("\x1b[1;1R")}, Stage::kAwaiting, false, 0, 0, flood},
  };
  for (const QueryCase& c : cases) {
    CursorQuery query;
    EXPECT_EQ(query.CurrentStage(), Stage::kIdle) << c.name;
    query.Sent(1000);
    for (const Event& e : c.events) {
      switch (e.kind) {
        case Event::kBytes:
          query.Received(e.bytes);
          break;
        case Event::kTick:
          query.Tick(e.at);
          break;
        case Event::kInputEnd:
          query.InputEnded();
          break;
        case Event::kEnding:
          query.Ending(e.at);
          break;
      }
    }
    EXPECT_EQ(query.CurrentStage(), c.stage) << c.name;
    ASSERT_EQ(query.Answer().has_value(), c.answered) << c.name;
    if (c.answered) {
      EXPECT_EQ(query.Answer()->first, c.row) << c.name;
      EXPECT_EQ(query.Answer()->second, c.column) << c.name;
    }
    // Taking the keys also returns the query to idle, so the stage and the answer have to be
    // checked before this.
    EXPECT_EQ(testing::PrintToString(query.TakeKeys()), testing::PrintToString(c.keys)) << c.name;
    EXPECT_EQ(query.CurrentStage(), Stage::kIdle) << c.name << ": the keys taken";
  }
}

TEST(CursorQueryTest, SaysHowLongToWaitAtEachStage) {
  CursorQuery query;
  EXPECT_EQ(query.WaitLeft(0), 0) << "no query out";
  query.Sent(1000);
  EXPECT_EQ(query.WaitLeft(1000), 1000);
  EXPECT_EQ(query.WaitLeft(1600), 400);
  EXPECT_EQ(query.WaitLeft(2000), 0);
  query.Tick(2000);
  ASSERT_EQ(query.CurrentStage(), Stage::kLate);
  EXPECT_EQ(query.WaitLeft(2200), 0) << "the run draws meanwhile: nothing is read";
  query.Ending(2200);
  ASSERT_EQ(query.CurrentStage(), Stage::kEnding);
  // The limit at the end counts from the sending, not from the call of Ending: 1000 + 2000 - 2200
  // = 800.
  EXPECT_EQ(query.WaitLeft(2200), 800);
  query.Received("\x1b[1;1R");
  EXPECT_EQ(query.WaitLeft(2300), 0) << "answered: nothing more to wait for";
}

}  // namespace
}  // namespace dictumix
