#pragma once
#include "platform/behaviour.hpp"

// A placeholder that scenes carry; it does nothing.
class ObjectSpawner : public eng::Behaviour {};
