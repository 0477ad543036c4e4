#include "elementsearch.h"
