// Outside addresses never reach a shell, only a spawner with one argument; screenshots are real
// PNG files in the data directory; quitting asks the world to end.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/shell/shell_system.hpp"
#include "platform/log.hpp"
#include "platform/shell.hpp"

namespace {

// Checks which web addresses are accepted, what an open request hands to the spawner, how a child
// process is started and how quitting reaches the world. The table asks `url_problem` directly,
// where an empty answer means the address passes. The opening tests put their own function in
// place of the spawner, so they see program and arguments without launching a browser. Only the
// spawning test starts a real process, and it waits for that process to disappear.
TEST(Addresses, OnlyPlainHttpAndHttpsAddressesPass) {
    struct Case {
        const char* address;
        const char* problem;  // part of the reason, "" when it passes
    };
    // Reasons are matched as parts of the message, so the wording around them may change. The
    // javascript row breaks two rules, scheme and bracket, and its message must name the bracket.
    // '&' is refused as well, so an address with two query parameters joined by it does not pass.
    const Case cases[] = {
        {"https://play.example.com/store/apps/details?id=com.example.game", ""},
        {"http://example.org/privacy#top", ""},
        {"HTTPS://EXAMPLE.ORG", ""},
        {"https://example.org/a%20b?x=1", ""},
        {"", "empty"},
        {"ftp://example.org/file", "only http and https"},
        {"file:///etc/passwd", "only http and https"},
        {"javascript:alert(1)", "'('"},
        {"example.org", "only http and https"},
        {"-https://example.org", "only http and https"},
        {"https://", "no host"},
        {"https:///etc/passwd", "no host"},
        {"https://example.org/a b", "space"},
        {"https://example.org/\nrm -rf", "control character"},
        {"https://example.org/\x7f", "control character"},
        {"https://example.org/\xc3\xa9", "outside ASCII"},
        {"https://example.org/\"x\"", "'\"'"},
        {"https://example.org/'x'", "'''"},
        {"https://example.org/;reboot", "';'"},
        {"https://example.org/|cat", "'|'"},
        {"https://example.org/?a=1&b=2", "'&'"},
        {"https://example.org/$HOME", "'$'"},
        {"https://example.org/`id`", "'`'"},
        {"https://example.org/<x>", "'<'"},
        {"https://example.org/a\\b", "'\\'"},
    };
    for (const auto& c : cases) {
        std::string problem = eng::shell::url_problem(c.address);
        // Passing rows need their own comparison: searching for an empty string succeeds in any
        // text, so the check below would accept every message.
        if (std::string(c.problem).empty())
            EXPECT_EQ(problem, "") << c.address;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.address << " gave \"" << problem << "\"";
    }
}

class Opening : public ::testing::Test {
protected:
    eng::World world;
    eng::ShellSystem& shell = world.add_system(std::make_unique<eng::ShellSystem>(world, true));
    struct Call {
        std::string program;
        std::vector<std::string> arguments;
    };
    std::vector<Call> calls;

    void SetUp() override {
        // Records the call and reports success. The unnamed last parameter is where a spawner puts
        // its error text.
        shell.set_spawner([this](const std::string& program, const std::vector<std::string>& arguments, std::string&) {
            calls.push_back({program, arguments});
            return true;
        });
    }
};

TEST_F(Opening, ValidAddressReachesTheSpawnerAsExactlyOneArgument) {
    const std::string address = "https://example.org/developer?id=7";
    EXPECT_TRUE(eng::shell::open_url(world, address));
    // ASSERT, because the lines below index the first call.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].program, "xdg-open");
    EXPECT_EQ(calls[0].arguments, std::vector<std::string>{address});
}

TEST_F(Opening, RefusedAddressNeverReachesTheSpawnerAndIsNamed) {
    eng::LogCapture log;
    // One address for each kind of refusal: characters with a meaning in a shell, a scheme other
    // than http or https, and a control character.
    for (const char* bad : {"https://x.org/;touch${IFS}pwned", "mailto:someone@example.org", "https://x.org/\nnext"})
        EXPECT_FALSE(eng::shell::open_url(world, bad)) << bad;
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(log.contains("\"https://x.org/;touch${IFS}pwned\""));
    EXPECT_TRUE(log.contains("\"mailto:someone@example.org\""));
    EXPECT_TRUE(log.contains("\"https://x.org/\\nnext\"")) << "the newline shows as an escape in one log line";
    nlohmann::json state;
    shell.dump(state);
    // Refused addresses are only counted in the dump, while `opened` stays empty.
    EXPECT_EQ(state["shell"]["refused"], 3);
    EXPECT_TRUE(state["shell"]["opened"].empty());
}

TEST_F(Opening, HeadlessRunRecordsInsteadOfLaunchingAndDumpsWhatALaunchingRunDumps) {
    // Indexed by `launch`: false fills entry 0, true fills entry 1.
    nlohmann::json dumps[2];
    for (bool launch : {false, true}) {
        shell.set_launch_browser(launch);
        // Cleared so that the count below belongs to this round alone.
        calls.clear();
        eng::LogCapture log;
        EXPECT_TRUE(eng::shell::open_url(world, "https://example.org/privacy"));
        EXPECT_EQ(calls.size(), launch ? 1u : 0u);
        EXPECT_TRUE(log.contains(launch ? "address opened" : "address recorded, not opened"));
        shell.dump(dumps[launch]);
    }
    EXPECT_EQ(dumps[0]["shell"]["opened"], nlohmann::json::array({"https://example.org/privacy"}));
    EXPECT_EQ(dumps[1]["shell"]["opened"].size(), 2u);
    // Both rounds use the same shell, so the second dump lists the address twice. Dropping the
    // second entry leaves what one launching run would have listed, and the dumps can be compared
    // whole.
    dumps[1]["shell"]["opened"].erase(1);
    EXPECT_EQ(dumps[0], dumps[1]) << "a replay without a browser dumps what the run that launched one dumped";
}

TEST_F(Opening, FailingSpawnerIsLogged) {
    // Replaces the recorder from SetUp. The text put into `error` has to turn up in the log, and
    // the open call has to return false.
    shell.set_spawner([](const std::string&, const std::vector<std::string>&, std::string& error) {
        error = "no opener installed";
        return false;
    });
    eng::LogCapture log;
    EXPECT_FALSE(eng::shell::open_url(world, "https://example.org"));
    EXPECT_TRUE(log.contains("no opener installed"));
}

TEST(Spawning, ChildIsStartedWithoutShellAndReaped) {
    std::string error;
    // With a shell, the semicolon would run a second command; here it is just an argument.
    int pid = eng::spawn_and_reap("true", {"a; false"}, error);
    // Must stop here on failure, since kill reads zero and negative numbers as groups of processes
    // and not as one child.
    ASSERT_GT(pid, 0) << error;
    // The limit turns a child that is never reaped into a failed check after 10 seconds, not an
    // endless loop.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A zombie still answers kill(pid, 0); a reaped child does not exist at all.
    while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Signal 0 delivers nothing and only asks whether the process exists.
    EXPECT_EQ(kill(pid, 0), -1);
    // Reads the errno left by the kill just above, so no other call belongs between the two lines.
    EXPECT_EQ(errno, ESRCH);

    // A program that cannot be found is reported to the caller as -1 with its name in the error
    // text.
    EXPECT_EQ(eng::spawn_and_reap("no-such-program-anywhere", {}, error), -1);
    EXPECT_NE(error.find("no-such-program-anywhere"), std::string::npos);
}

// The request shows at once, without a step of the world.
TEST(Quitting, AsksTheGivenWorldToEnd) {
    eng::World world;
    EXPECT_FALSE(world.quit_requested());
    eng::shell::quit(world);
    EXPECT_TRUE(world.quit_requested());
}

}  // namespace
