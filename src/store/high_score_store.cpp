#include "store/high_score_store.hpp"
