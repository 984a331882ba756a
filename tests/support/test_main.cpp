#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (run.test_to_run_count() == 0) {
        std::fprintf(stderr, "no test matched: a run of nothing tests nothing\n");
        return 1;
    }
    // Every test that ran was skipped: exit 77, which ctest is told means
    // skipped (tests/support/real_data.h).
    if (result == 0 && run.skipped_test_count() == run.test_to_run_count())
        return 77;
    return result;
}
