#pragma once
// The command line of kest-crowd.
#include <string>
#include <vector>

namespace kest::crowd {

struct BrokerAddress {
    std::string host;  // numeric, as a mission names it
    int port = 1883;
};

struct CrowdOptions {
    int phones = 100;
    std::vector<BrokerAddress> brokers;  // the phones are spread over them in turn
    std::string topic = "kest/demo/show";
    double seconds = 10;        // of show, once every phone is connected (or the wait ran out)
    double rate = 10;           // colours a second
    double texts = 1;           // addressed texts a second, each to one phone that answered
    double connectRate = 1000;  // new phones a second
    double connectWait = 120;   // seconds to wait for every phone before the show starts anyway
    int workers = 0;            // processes; 0: as few as the open-file limit allows
    int networkThreads = 2;     // per worker
    int frameThreads = 2;       // per worker
    bool show = true;           // false: connect and answer only, another driver plays the show
    std::string report;         // the JSON report's file; none when empty
};

// False, with `error`, when the arguments do not make a crowd.
bool parseOptions(int argc, char** argv, CrowdOptions& options, std::string& error);
extern const char* const kUsage;

}  // namespace kest::crowd
