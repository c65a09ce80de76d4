#pragma once
// The full JSON type, for the few files that read a reflected field's dumped value themselves
// (a scene rule reading another type's field); registration.hpp only forward-declares it.
#include <nlohmann/json.hpp>
