#pragma once
// Every key of the saved game, in one place. Key names are case-sensitive and stored exactly so.
#include <string>
#include <string_view>

namespace keys {

// Progress and economy
inline constexpr std::string_view total_coins = "total_coins";
inline constexpr std::string_view unlock_car_prefix = "unlock_car";  // + car index, e.g. unlock_car0
inline constexpr std::string_view unlock_gun_prefix = "unlock_gun";  // + gun index, e.g. unlock_gun0
inline constexpr std::string_view Selected_Car = "Selected_Car";
inline constexpr std::string_view Selected_gun = "Selected_gun";
inline constexpr std::string_view Selected_level = "Selected_level";
inline constexpr std::string_view environmentselectvalue = "environmentselectvalue";
inline constexpr std::string_view Unlock_levels1 = "Unlock_levels1";
inline constexpr std::string_view Unlock_levels2 = "Unlock_levels2";
inline constexpr std::string_view Unlock_levels3 = "Unlock_levels3";
inline constexpr std::string_view Unlock_levels4 = "Unlock_levels4";

// Garage
inline constexpr std::string_view carsselect = "carsselect";
inline constexpr std::string_view gemsvalue = "gemsvalue";
inline constexpr std::string_view garage_car[] = {"car1", "car2", "car3", "car4", "car5", "car6"};
inline constexpr std::string_view musicvalue = "musicvalue";
inline constexpr std::string_view controlvalue = "controlvalue";

// Ads and analytics (read only)
inline constexpr std::string_view privacyvalue = "privacyvalue";
inline constexpr std::string_view agecheck = "agecheck";
inline constexpr std::string_view ConsentValue = "ConsentValue";

// Currency accumulators
inline constexpr std::string_view Coins = "Coins";
inline constexpr std::string_view Diamonds = "Diamonds";
inline constexpr std::string_view Gems = "Gems";

// The unlock key of an environment group 0..3.
inline constexpr std::string_view unlock_levels_of_group[] = {Unlock_levels1, Unlock_levels2, Unlock_levels3,
                                                              Unlock_levels4};

inline std::string unlock_car(int index) { return std::string(unlock_car_prefix) + std::to_string(index); }
inline std::string unlock_gun(int index) { return std::string(unlock_gun_prefix) + std::to_string(index); }

}  // namespace keys
