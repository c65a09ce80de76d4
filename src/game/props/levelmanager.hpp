#pragma once
#include "platform/behaviour.hpp"

// A placeholder that scenes carry; it does nothing.
class levelmanager : public eng::Behaviour {};
