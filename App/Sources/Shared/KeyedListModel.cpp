#include "Shared/KeyedListModel.hpp"
