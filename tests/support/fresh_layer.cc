// Linked into every test program: each test starts with a file-system layer that remembers
// nothing, so that no test depends on the directories, handles or working directory an earlier
// test of the same process left in the layer's memory.

#include <gtest/gtest.h>

#include "files/layer/layer_state.h"

namespace tarvek::test {
namespace {

class FreshLayer : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { dos::ResetLayer(); }
};

// Appended before main runs the tests; GoogleTest owns the listener from then on.
const bool installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshLayer);
  return true;
}();

}  // namespace
}  // namespace tarvek::test
