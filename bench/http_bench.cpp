// Fetches a URL with the program's HTTP client, as a user's request would,
// and prints the body size: one GET per run, so a script can time it as a
// process beside curl.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/http_cli.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s URL\n", argv[0]);
        return 2;
    }
    THttpCli client;
    client.Url = argv[1];
    if (!client.GetUrl()) {
        std::fprintf(stderr, "no answer from %s\n", argv[1]);
        return 1;
    }
    std::printf("%zu\n", client.ResponseBody.size());
    return 0;
}
