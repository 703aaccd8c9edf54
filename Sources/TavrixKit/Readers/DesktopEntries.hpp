#pragma once

// The installed desktop apps feed the Linux identity rule, which the process table and the readers share.
#include "TavrixKit/Platform/Policy/DesktopEntries.hpp"
