// probe_log.cpp - scenarios that log through LogWrite.
//
// usage: zn_probe log-write TRACE CONSOLE FORCE TAG MESSAGE
//        zn_probe log-hold  TRACE CONSOLE FORCE TAG MESSAGE
// TRACE and CONSOLE replace the loaded configuration's fields through
// znSetConfig, unless TRACE is "-". log-write logs MESSAGE once and prints
// "done=1". log-hold logs it, prints "ready=1", waits for a line on standard
// input (while the test does something else), logs it again and prints
// "done=1". Echoed lines appear on standard output before those keys.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "probe.h"
#include "znutils.h"

namespace {

using zn::probe::Print;

struct LogRequest {
  bool force = false;
  const char* tag = "";
  const char* message = "";
};

bool Configure(int argc, char** argv, LogRequest* request) {
  if (argc != 5) return false;
  if (strcmp(argv[0], "-") != 0) {
    ZnConfig config;
    memcpy(&config, znGetConfig(), sizeof(config));
    config.traceLevel = atoi(argv[0]);
    config.console = static_cast<uint8_t>(atoi(argv[1]));
    znSetConfig(&config);
  }
  request->force = atoi(argv[2]) != 0;
  request->tag = argv[3];
  request->message = argv[4];
  return true;
}

void Log(const LogRequest& request) { LogWrite(request.force, request.tag, "%s", request.message); }

}  // namespace

ZN_PROBE_SCENARIO(LogOnce, "log-write") {
  LogRequest request;
  if (!Configure(argc, argv, &request)) return 2;
  Log(request);
  Print("done", 1);
  return 0;
}

ZN_PROBE_SCENARIO(LogAndHold, "log-hold") {
  LogRequest request;
  if (!Configure(argc, argv, &request)) return 2;
  Log(request);
  Print("ready", 1);
  char line[64];
  if (fgets(line, sizeof(line), stdin) == nullptr) return 3;
  Log(request);
  Print("done", 1);
  return 0;
}
