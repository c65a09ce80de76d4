// assets/settings.json as text, and the player's own settings file as the game reads it at boot.
#include <cstdint>

#include "fuzz/fuzz_support.hpp"
#include "platform/settings.hpp"
#include "platform/user_settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto settings = eng::Settings::from_text(text, "assets/settings.json");
    settings.get("rate_url");
    settings.get_or("more_games_url", "");

    // A file the reader cannot use is moved aside; the folder is emptied each time.
    static const auto dir = fuzz::scratch() / "user";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    fuzz::write(dir / "settings.json", text);
    auto user = eng::read_user_settings(dir / "settings.json");
    user.key_for("accelerate");
    return 0;
}
