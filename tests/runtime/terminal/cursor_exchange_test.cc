/*
 * Runs a cursor exchange over a pseudo terminal, once with a thread that plays the answering
 * terminal and once without an input descriptor. Both tests call Ask, which yields the reported
 * place if there is one, and then Settle, after which they look at what the terminal holds.
 */
#include "runtime/terminal/cursor_exchange.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <utility>

#include "runtime/terminal/terminal_modes.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::Escaped;
using testing::kCursorQuery;
using testing::PseudoTerminal;

TEST(CursorExchangeTest, AnAnswerInTimeGivesThePlaceAndTheKeysAroundItGoBack) {
  PseudoTerminal pty(80, 25);
  TerminalModes modes(pty.Slave());
  if (!modes.CanHandBack()) GTEST_SKIP() << "this process may not put keys back into a terminal's input";
  CursorExchange exchange(pty.Slave(), pty.Slave(), modes);
  pty.Type("a");
  // Ask sends the query and takes the answer within one call, so another thread must reply.
  // Waiting for the query keeps "a" ahead of it.
  std::thread answerer([&] {
    pty.ReadUntil(kCursorQuery);
    pty.Type("b\x1b[12;34Rc");
  });
  const std::optional<std::pair<int, int>> place = exchange.Ask();
  answerer.join();
  ASSERT_TRUE(place.has_value());
  EXPECT_EQ(*place, std::make_pair(12, 34));
  exchange.Settle();
  EXPECT_TRUE(pty.Cooked());
  EXPECT_EQ(Escaped(pty.PendingInput()), "abc") << "the keys in order, the answer left out";
}

TEST(CursorExchangeTest, WithoutKeysNothingIsAsked) {
  PseudoTerminal pty(80, 25);
  TerminalModes modes(-1);
  CursorExchange exchange(-1, pty.Slave(), modes);
  EXPECT_FALSE(exchange.Ask().has_value());
  exchange.Settle();
  EXPECT_EQ(Escaped(pty.ReadFor(0.05)), "") << "no query written";
}

}  // namespace
}  // namespace dictumix
