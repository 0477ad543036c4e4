#include "mathconv.h"
