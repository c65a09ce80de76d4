/*
 * Adds to and reads three currency totals in the world's store. The Set calls go through add_to,
 * which reads the old total, sums and writes it back, and the Get calls read the same keys. The
 * first object created becomes _instance, and a later one on another game object destroys its own.
 */
#include "game/state/PlayerPrefManager.hpp"

#include "game/state/prefs_keys.hpp"
#include "game/state/saved_sum.hpp"
#include "platform/class_state.hpp"
#include "platform/log.hpp"
#include "platform/registration.hpp"
#include "platform/store.hpp"
#include "platform/world.hpp"

eng::Ref<PlayerPrefManager> PlayerPrefManager::_instance;
ENG_CLASS_STATE(PlayerPrefManager, { PlayerPrefManager::_instance = {}; });

ENG_TYPE(PlayerPrefManager,
         t.op("SetGameCoins", &PlayerPrefManager::SetGameCoins);
         t.op("SetGameDiamonds", &PlayerPrefManager::SetGameDiamonds);
         t.op("SetGameGems", &PlayerPrefManager::SetGameGems);)

void PlayerPrefManager::on_created() {
    // A second component on the same game object is left alone, since destroying that object would
    // take the first one with it.
    if (!_instance) {
        _instance = this;
        return;
    }
    // A copy placed in a later scene gives way while the first one lives; it does not survive
    // scene loads by itself, so it takes over only once the earlier one is gone.
    if (&_instance->game_object() != &game_object()) world().destroy(game_object());
}

void PlayerPrefManager::start() { eng::Log::info("initialized PlayerPrefManager"); }

void PlayerPrefManager::add_to(std::string_view key, int amount) {
    auto& store = world().store();
    store.set_int(key, saved_sum(store.get_int(key), amount));
}

// Adds to the balance rather than replacing it: with 50 stored, 20 leaves 70 and -20 leaves 30.
void PlayerPrefManager::SetGameCoins(int coins) { add_to(keys::Coins, coins); }
void PlayerPrefManager::SetGameDiamonds(int diamond) { add_to(keys::Diamonds, diamond); }
void PlayerPrefManager::SetGameGems(int Gems) { add_to(keys::Gems, Gems); }

void PlayerPrefManager::SetGameReward(int coins, int diamond, int Gems) {
    SetGameCoins(coins);
    SetGameDiamonds(diamond);
    SetGameGems(Gems);
}

int PlayerPrefManager::GetGameCoins() { return world().store().get_int(keys::Coins); }
int PlayerPrefManager::GetGameDiamonds() { return world().store().get_int(keys::Diamonds); }
int PlayerPrefManager::GetGameGems() { return world().store().get_int(keys::Gems); }
