#include "flashfile.h"
