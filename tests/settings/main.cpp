/*
 * Makes one set-up call before any test runs, then returns GoogleTest's result.
 */
#include "TestRegistry.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    tesserine::testkit::KeepAssociationsInsideWine();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
