/*
 * Runs the app, unless parsing the options already yields an exit status.
 */
#include "app/app.hpp"

int main(int argc, char** argv) {
    app::Options options;
    if (auto code = app::parse_options(argc, argv, options)) return *code;
    return app::run(options);
}
