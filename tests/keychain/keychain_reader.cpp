#include "await_task.h"
#include "plugins/keychain_secure_store.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

// The launcher's keychain as another start of the launcher reaches it: a program of its own, with
// its own connection to the bus. keychain_reader SERVICE KEY LIMIT_MS reads KEY of SERVICE's
// entries at every line "read" on its standard input and answers with one line: "value", a tab and
// the text; "absent"; or "failure", a tab and the failure's text.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 4)
        return 2;
    KeychainSecureStore store(QString::fromLocal8Bit(argv[1]),
                              std::chrono::milliseconds(std::stoll(argv[3])));
    const QString key = QString::fromLocal8Bit(argv[2]);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line != "read")
            continue;
        try {
            const std::optional<QString> value = awaitTask(store.read(key));
            if (value)
                std::printf("value\t%s\n", qPrintable(*value));
            else
                std::printf("absent\n");
        } catch (const std::exception &failure) {
            std::printf("failure\t%s\n", failure.what());
        }
        std::fflush(stdout);
    }
    return 0;
}
