#pragma once

// Whom a process counts under is a value of the process table's interface; it lives beside it.
#include "TavrixKit/Platform/AppIdentity.hpp"
