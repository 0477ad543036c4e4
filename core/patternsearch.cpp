#include "patternsearch.h"
