// The JSON format: render_json in output/render.h.
#pragma once

#include "output/render.h"
