#pragma once
// Helpers of the toolkit tests: the log.
#include "support/TestLog.h"

namespace kittest {

using testlog::openLog;
using testlog::readLog;

}  // namespace kittest
