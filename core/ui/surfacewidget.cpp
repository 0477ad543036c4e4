#include "surfacewidget.h"
