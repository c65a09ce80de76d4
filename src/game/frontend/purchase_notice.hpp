#pragma once
// What the garage and the coin shops show beside a Buy button (or the video gems) whose change
// the store refused: the player's balance and items are as they were.
inline constexpr const char* unsaved_purchase_notice = "The purchase could not be saved";
