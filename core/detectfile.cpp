#include "detectfile.h"
