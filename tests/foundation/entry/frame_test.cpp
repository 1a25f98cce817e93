/*
 * Runs small filter objects through RunFilterFrame, which constructs the object, calls Run and
 * turns whatever escapes into a 16-bit result code. The allocation and heap switches are global,
 * so each test that sets one restores it before checking its result.
 */
#include "foundation/entry/frame.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/entry/exports.h"

namespace {

int g_alive = 0;

// A filter object whose Run throws what the test asks for.
class Thrower {
 public:
  explicit Thrower(int kind) : kind_(kind) { ++g_alive; }
  ~Thrower() { --g_alive; }
  void Run() {
    // No case breaks: the throwing helpers must not return, or control would run into the next
    // case.
    switch (kind_) {
      case 0: return;
      case 1: ThrowFilterError(10);
      case 2: throw std::bad_alloc();
      case 3: throw platform::ComError(E_OUTOFMEMORY);
      case 4: throw platform::ComError(E_FAIL);
      case 5: throw std::runtime_error("other");
      case 6: throw 42;
      case 7: ThrowForHResult(STG_E_INSUFFICIENTMEMORY, 9);
      case 8: ThrowForHResult(STG_E_FILEALREADYEXISTS, 9);
      case 9: ThrowForHResult(E_INVALIDARG, 5);
    }
  }

 private:
  int kind_;
};

class ThrowingConstructor {
 public:
  ThrowingConstructor() { ThrowFilterError(4); }
  void Run() {}
};

TEST(Frame, MapsEveryExceptionKindToItsCode) {
  // Indexed by kind. Kinds 7 to 9 show that the second argument of ThrowForHResult is a fallback:
  // E_INVALIDARG yields its 5, while the two storage errors yield 3 and 1 instead of 9.
  const int expected[] = {0, 10, 3, 3, 9, 9, 9, 3, 1, 5};
  for (int kind = 0; kind < 10; ++kind) {
    EXPECT_EQ(RunFilterFrame<Thrower>(kind), expected[kind]) << kind;
    EXPECT_EQ(g_alive, 0) << "the filter object must be destroyed, kind " << kind;
  }
}

TEST(Frame, ConstructorFailureIsReported) { EXPECT_EQ(RunFilterFrame<ThrowingConstructor>(), 4); }

TEST(Frame, AllocationFailureOfTheObjectGivesThree) {
  SetAllocationFailureForTesting(0);
  const std::uint16_t result = RunFilterFrame<Thrower>(0);
  SetAllocationFailureForTesting(-1);
  EXPECT_EQ(result, 3);
}

TEST(Frame, NoHeapGivesNine) {
  SetHeapAvailableForTesting(false);
  const std::uint16_t result = RunFilterFrame<Thrower>(0);
  SetHeapAvailableForTesting(true);
  EXPECT_EQ(result, 9);
  EXPECT_EQ(g_alive, 0);
}

TEST(Frame, ObjectsStartZeroFilled) {
  struct Probe {
    int untouched;
    // Probe has no initializer, so a zero here depends on how the frame creates the object.
    void Run() {
      if (untouched != 0) ThrowFilterError(9);
    }
  };
  EXPECT_EQ(RunFilterFrame<Probe>(), 0);
}

}  // namespace
