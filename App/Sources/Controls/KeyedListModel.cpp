#include "Controls/KeyedListModel.hpp"
