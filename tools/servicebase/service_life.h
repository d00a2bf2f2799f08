// The life of a stand-in service program: it ends on SIGINT or SIGTERM and
// when the program that started it ends, however that ends (a parent killed
// outright cannot tell its children), so no service outlives its app.
//
//   int main(...) {
//     servicebase::watchLifetime();      // first: loading a big town may take long
//     ... parse, load, service.start(port) ...
//     return servicebase::serveUntilEnd("mapservice: ", service.port(), [&] { service.stop(); });
//   }
#pragma once
#include <functional>
#include <string>

namespace servicebase {

// Blocks SIGINT and SIGTERM in every thread and starts a watcher that takes
// them and notices the parent's end. Until serveUntilEnd (or serving()) runs,
// an end exits the program at once: nothing is held yet.
void watchLifetime();

// From here the program stops itself at the end (see waitForEnd).
void serving();
// True once a signal came or the parent ended.
bool ended();
// Blocks until ended().
void waitForEnd();

// Runs stop() and returns; when it takes longer than the budget (a request
// thread busy on a long answer), the program exits with status 0 instead.
void stopWithin(const std::function<void()>& stop, int budgetMs = 1000);

// Prints "<prefix>listening on 127.0.0.1:<port>", marks the program serving,
// waits for the end, stops within the budget and returns the exit status 0.
int serveUntilEnd(const std::string& prefix, int port, const std::function<void()>& stop);

// "--port N": a number 0..65535 (0: any free port); false otherwise.
bool parsePort(const std::string& text, int* port);

// One line of stdin without its end, waiting at most until ended(); false at
// the end of stdin or at the end of the program's life.
bool readLine(std::string* line);

}  // namespace servicebase
