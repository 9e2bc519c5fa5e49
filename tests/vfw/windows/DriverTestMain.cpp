// The driver tests' entry: the command line names the DLL and the folders.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "DriverHarness.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return zltest::SetUpFromCommandLine(argc, argv) ? RUN_ALL_TESTS() : 2;
}
