#pragma once
#include "support/code_scenes.hpp"

using test_support::CodeScenes;
