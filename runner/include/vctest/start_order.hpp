#pragma once

#include <exception>

namespace vctest {

// Makes a lock that lets one test work at a time (the suite's ENV_LOCK)
// pass in the run's start order: a test that calls this first waits until
// every test the run started before it has ended, so the tests work in
// selection order (name order, or the shuffle seed's) whatever the thread
// count. A test that ends without calling it holds up no other. Outside a
// run of this process's runner (a test process of --process-per-test, a
// thread that runs no test) it returns at once.
//
// With --fail-fast, once a test has failed, a test that waits here does not
// go on: this throws TurnRefused and the runner reports the test as cut
// short. After an interrupt every waiting test is refused the same way.
void wait_for_turn();

class TurnRefused : public std::exception {
  public:
    const char* what() const noexcept override;
};

}  // namespace vctest
