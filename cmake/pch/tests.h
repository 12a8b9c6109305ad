// The test programs' common headers: the program's (qt_widgets.h) and GoogleTest's.
#pragma once
#include "qt_widgets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
