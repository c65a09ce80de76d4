/*
 * Declares a component that holds no balance itself: the totals live in its world's store, while
 * the static _instance is shared by every world in the process.
 */
#pragma once
#include "platform/behaviour.hpp"

// Single-instance holder of the three currency accumulators.
class PlayerPrefManager : public eng::Behaviour {
public:
    static eng::Ref<PlayerPrefManager> _instance;

    void on_created() override;
    void start() override;

    void SetGameCoins(int coins);
    void SetGameDiamonds(int diamond);
    void SetGameGems(int Gems);
    void SetGameReward(int coins, int diamond, int Gems);
    int GetGameCoins();
    int GetGameDiamonds();
    int GetGameGems();

private:
    void add_to(std::string_view key, int amount);
};
