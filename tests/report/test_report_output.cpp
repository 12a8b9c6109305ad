#include <gtest/gtest.h>
TEST(ReportOutput, Placeholder) {}
