#include "elementtable.h"
